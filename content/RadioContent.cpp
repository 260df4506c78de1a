/*
 * Prepares four songs in parallel, alternating freshly rendered ones with built-in ones, then
 * handles them in order, because each start time is the sum of the decoded lengths before it. Each
 * mix is encoded and decoded again, so lengths and recognition are measured on the sound as it
 * comes out of the link. A failed recognition joins the problem list and the run carries on, while
 * a built-in song that can't be found throws.
 */
#include "content/RadioContent.h"

#include <cmath>
#include <cstdio>

#include "base/Json.h"
#include "content/BuiltInAssets.h"
#include "content/Parallel.h"
#include "content/SeededRandom.h"
#include "core/radio/RadioEnvelope.h"
#include "core/radio/RadioProgrammeList.h"

namespace tiko::content {
namespace {

constexpr float kLinkQuality = 0.4f;
// The recognition check counts in this rate: 441 samples make 20 ms and 66,150 make 3 s, so the
// mono ring passed to it must have it too.
constexpr int kRingRate = 22'050;
const char* const kCharted[] = {"vind-rost", "ketra-lom"};

struct RadioSong {
  std::string songId, webId, title;
  RenderedSong rendered;
  // Points into the caller's built-in list, which must stay in place meanwhile; null marks an
  // outside track.
  const GeneratedSong* charted = nullptr;
};

// A whole song of its own for an outside track: five sections of the first built-in song's form.
RenderedSong RenderOutside(const OutsideTrack& track, bool instrumental) {
  SongPlan plan = BuiltInSongs().front();
  plan.id = "radio-" + track.webId;
  plan.title = track.title;
  // The remainder is added to a floor of 90, so 7 gives 97 bpm; the root works the same way from
  // 50.
  plan.bpm = 90 + static_cast<double>(SeedOf(track.title) % 40);
  plan.root = 50 + static_cast<int>(SeedOf(track.webId) % 10);
  plan.sections.resize(std::min<std::size_t>(plan.sections.size(), 5));
  plan.lyrics = {{track.title + " im Radio", "Die Nacht ist noch jung"}, {track.title + " für dich"}, {"La la la"}};
  // Has to come before rendering, since RenderSong gets nothing but the plan.
  if (instrumental)
    for (auto& section : plan.sections) section.vocal = false;
  return RenderSong(plan);
}

// The shorter part sets the length. The result takes the bed's rate and nothing is resampled, so
// both parts need the same rate.
Pcm Mixed(const Pcm& bed, const Pcm& drums) {
  Pcm out{bed.rate, 2, {}};
  const std::size_t frames = std::min(bed.Frames(), drums.Frames());
  out.samples.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      // The modulo lets a mono part feed both sides: with one channel the index is 0 for left and
      // right.
      float b = bed.samples[i * static_cast<std::size_t>(bed.channels) + static_cast<std::size_t>(c % bed.channels)];
      float d =
          drums.samples[i * static_cast<std::size_t>(drums.channels) + static_cast<std::size_t>(c % drums.channels)];
      // Two samples of 0.7 give 0.994 and pass unchanged, while two of 1.0 give 1.42 and are cut
      // to 1.
      out.samples[i * 2 + static_cast<std::size_t>(c)] = std::clamp((b + d) * 0.71f, -1.0f, 1.0f);
    }
  return out;
}

RadioProgrammeSong Entry(const RadioSong& song, double start, double duration, const SongFacts& facts) {
  RadioProgrammeSong entry;
  entry.title = "OSTRABEL - " + song.title;
  entry.songId = song.songId;
  entry.webId = song.webId;
  entry.cover = "assets/covers/" + song.webId + ".jpg";
  entry.duration = duration;
  entry.start = start;
  // Stops at the shorter list, so a phrase without a text gets no line.
  for (std::size_t p = 0; p < facts.phrases.size() && p < facts.phraseTexts.size(); ++p)
    entry.lines.push_back({facts.phrases[p].start, facts.phrases[p].end, facts.phraseTexts[p]});
  entry.onsets.kicks = facts.kicks;
  entry.onsets.snares = facts.snares;
  entry.onsets.attacks = facts.instrumentAttacks;
  for (const WordFact& word : facts.words) entry.onsets.words.push_back(word.start);
  return entry;
}

// The charted song found in its own link at a share of its length, as the game finds it.
void CheckRecognised(const RadioSong& song, const std::vector<float>& ring, Problems& problems) {
  std::vector<double> envelope = RadioEnvelope::Decode(song.charted->envelope);
  for (double share : {0.2, 0.5, 0.8}) {
    auto end = static_cast<std::int64_t>(static_cast<double>(ring.size()) * share);
    std::vector<double> live(150);
    for (std::size_t k = 0; k < live.size(); ++k) {
      double sum = 0;
      // Each value is the loudness (RMS) of 441 samples, and the 150 values together end at the
      // chosen point. Places before the start count as silence: in a 10 s ring the 20 % point is
      // sample 44,100, the window begins at -22,050 and the first 50 values are zero.
      for (std::int64_t n = end - 66'150 + 441 * static_cast<std::int64_t>(k), last = n + 441; n < last; ++n)
        sum += n >= 0 ? static_cast<double>(ring[static_cast<std::size_t>(n)]) * ring[static_cast<std::size_t>(n)] : 0;
      live[k] = std::sqrt(sum / 441);
    }
    double seconds = static_cast<double>(end) / kRingRate;
    RadioMatch match = RadioEnvelope::Match(live, envelope, seconds);
    // The tolerance of 0.02 s is exactly one envelope step, so a match may be off by one step at
    // most.
    if (!match.Accepted() || std::abs(match.MatchedEnd() - seconds) > 0.02)
      problems.push_back("radio: " + song.songId + " is not recognised at " + std::to_string(share) + " (r " +
                         std::to_string(match.best) + ", runner-up " + std::to_string(match.runnerUp) + ")");
  }
}

}  // namespace

void WriteRadioProgramme(ContentFolder& server, const std::vector<GeneratedSong>& builtIn, Problems& problems) {
  const auto& outside = OutsideTracks();
  // Sized up front so that each parallel job fills its own slot and the list never grows
  // meanwhile.
  std::vector<RadioSong> songs(4);
  ParallelFor(4, [&](int i) {
    RadioSong& song = songs[static_cast<std::size_t>(i)];
    // Even slots take outside tracks 0 and 1, odd slots the two charted ids, so slot 3 gets
    // kCharted[1].
    if (i % 2 == 0) {
      const OutsideTrack& track = outside[static_cast<std::size_t>(i / 2)];
      song = {"", track.webId, track.title, RenderOutside(track, i == 0), nullptr};
      return;
    }
    for (const GeneratedSong& g : builtIn)
      if (g.plan.id == kCharted[i / 2]) song.charted = &g;
    if (!song.charted) throw InvalidData(std::string("radio: no built-in song ") + kCharted[i / 2]);
    song.songId = song.charted->plan.id;
    song.webId = song.charted->webId;
    song.title = song.charted->plan.title;
    song.rendered.backing = DecodeOgg(song.charted->backingOgg);
    song.rendered.drums = DecodeOgg(song.charted->drumsOgg);
    song.rendered.facts = song.charted->facts;
  });
  RadioProgrammeList list;
  double start = 0;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "links/%02zu.ogg", i + 1);
    const RadioSong& song = songs[i];
    std::vector<std::uint8_t> link =
        EncodeOgg(Mixed(song.rendered.backing, song.rendered.drums), kLinkQuality, "radio " + song.title);
    Pcm decoded = DecodeOgg(link);
    server.Write(std::string("radio/") + name, std::span<const std::uint8_t>(link));
    RadioProgrammeSong entry = Entry(song, start, decoded.Seconds(), song.rendered.facts);
    // Relative to the radio folder, where the programme file lies as well.
    entry.link = name;
    list.songs.push_back(std::move(entry));
    start += decoded.Seconds();
    // Outside tracks have no stored envelope to compare with.
    if (song.charted) CheckRecognised(song, RadioMono(decoded), problems);
  }
  server.Write("radio/programme.json", JsonWrite(list, true));
}

}  // namespace tiko::content
