#pragma once
// Time queries over a song's lyrics: the line and word to show at a source time, the next line,
// and how far the nearest sung word is. Immutable once built, so it may be shared and cached.

#include <vector>

#include "core/lyrics/LyricData.h"

namespace tiko {

class LyricTimeline {
 public:
  // Validates the data: schema 1, both lists present, phrases in ascending order of start
  // ("Invalid lyric data"), word indices inside the word list ("Invalid lyric word reference").
  explicit LyricTimeline(LyricData data);

  const LyricData& Data() const noexcept { return data_; }
  const std::vector<LyricWord>& Words() const noexcept { return *data_.woerter; }
  const std::vector<LyricPhrase>& Phrases() const noexcept { return *data_.phrasen; }

  // The phrase to show at a source time, or -1.
  int PhraseAt(double time) const;
  // The first shown, non-ad-lib phrase starting more than a millisecond after time, or -1.
  int NextPhrase(double time) const;
  // The word of a phrase being sung at time, or -1 (also for phrase -1).
  int WordAt(int phrase, double time) const;
  // Seconds from time to the nearest word (0 inside one); the largest double without words.
  double VocalDistance(double time) const;
  // Seconds since the last word ended (0 inside one); infinity before the first word ended.
  double SilenceFor(double time) const;

 private:
  // Long ad-lib words are background texture, not singing that keeps the band awake.
  static bool Counts(const LyricWord& word);

  LyricData data_;
};

}  // namespace tiko
