/*
 * Answers time queries by scanning the phrase and word lists from the front, keeping no state
 * between calls. The constructor rejects unusable data, so the queries dereference both lists and
 * index words without checking again. A phrase index from PhraseAt or NextPhrase goes into WordAt
 * to find the word within it, while VocalDistance and SilenceFor ignore phrases and read the word
 * list directly.
 */
#include "core/lyrics/LyricTimeline.h"

#include <algorithm>
#include <limits>

#include "base/Errors.h"
#include "base/Numbers.h"

namespace tiko {

namespace {
// A line stays on screen this long after it ends.
constexpr double kLinger = 0.28;
// Keeps a phrase starting at the asked time from counting as its own successor.
constexpr double kNextMargin = 0.001;
constexpr double kLongAdlib = 3.0;

// The queries stop at the first phrase that starts after the time asked, so the order must hold.
bool Ascending(const std::vector<LyricPhrase>& phrases) {
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    // A NaN start would pass the order test below, because comparisons with NaN are false.
    if (!IsFinite(phrases[i].start)) return false;
    if (i > 0 && phrases[i].start < phrases[i - 1].start) return false;
  }
  return true;
}
}  // namespace

LyricTimeline::LyricTimeline(LyricData data) : data_(std::move(data)) {
  if (data_.schema != 1 || !data_.woerter || !data_.phrasen || !Ascending(*data_.phrasen))
    throw ArgumentError("Invalid lyric data");
  std::size_t words = data_.woerter->size();
  for (const LyricPhrase& phrase : *data_.phrasen)
    for (int index : phrase.woerter)
      if (index < 0 || static_cast<std::size_t>(index) >= words) throw ArgumentError("Invalid lyric word reference");
}

bool LyricTimeline::Counts(const LyricWord& word) { return !(word.ist_adlib && word.ende - word.start > kLongAdlib); }

int LyricTimeline::PhraseAt(double time) const {
  const auto& phrases = Phrases();
  int best = -1;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    const LyricPhrase& phrase = phrases[i];
    if (phrase.start > time) break;
    // Ends are not ordered, so a finished phrase is skipped rather than ending the scan: a longer
    // one may follow.
    if (!phrase.anzeige || !(phrase.ende + kLinger >= time)) continue;
    if (best >= 0) {
      const LyricPhrase& chosen = phrases[best];
      // A main line displaces an ad-lib, never the reverse; within a kind the later start wins.
      // With a main line from 10 to 14 and an ad-lib from 12, time 13 keeps the main line.
      bool beatsKind = chosen.ist_adlib && !phrase.ist_adlib;
      bool laterOfKind = chosen.ist_adlib == phrase.ist_adlib && phrase.start > chosen.start;
      if (!beatsKind && !laterOfKind) continue;
    }
    best = static_cast<int>(i);
  }
  return best;
}

int LyricTimeline::NextPhrase(double time) const {
  const auto& phrases = Phrases();
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    const LyricPhrase& phrase = phrases[i];
    if (phrase.anzeige && !phrase.ist_adlib && phrase.start - time > kNextMargin) return static_cast<int>(i);
  }
  return -1;
}

int LyricTimeline::WordAt(int phrase, double time) const {
  if (phrase == -1) return -1;
  if (phrase < 0 || static_cast<std::size_t>(phrase) >= Phrases().size())
    throw ArgumentOutOfRange("phrase", "The phrase index is outside the lyrics.");
  const auto& words = Words();
  int chosen = -1;
  for (int index : Phrases()[phrase].woerter) {
    const LyricWord& word = words[index];
    if (!(word.start <= time && time <= word.ende)) continue;
    if (chosen >= 0) {
      const LyricWord& current = words[chosen];
      // Unlike in PhraseAt, a later start wins here even for an ad-lib word over a main one.
      if (!(current.ist_adlib && !word.ist_adlib) && !(word.start > current.start)) continue;
    }
    chosen = index;
  }
  return chosen;
}

double LyricTimeline::VocalDistance(double time) const {
  double nearest = std::numeric_limits<double>::max();
  for (const LyricWord& word : Words()) {
    if (!Counts(word)) continue;
    double distance = time < word.start ? word.start - time : time > word.ende ? time - word.ende : 0.0;
    nearest = std::min(nearest, distance);
  }
  return nearest;
}

double LyricTimeline::SilenceFor(double time) const {
  bool ended = false;
  double lastEnd = 0;
  for (const LyricWord& word : Words()) {
    if (!Counts(word)) continue;
    if (word.start <= time && time <= word.ende) return 0;
    // Words are not checked for order, so the latest end is searched for. Ends at 4 and 6 give 1.5
    // at time 7.5.
    if (word.ende <= time && (!ended || word.ende > lastEnd)) {
      lastEnd = word.ende;
      ended = true;
    }
  }
  return ended ? time - lastEnd : std::numeric_limits<double>::infinity();
}

}  // namespace tiko
