/*
 * Turns a song plan into audio, charts, lyrics and catalog data. GenerateSong renders the two
 * stems, varies their loudness, encodes them and then fills one GeneratedSong through a chain of
 * helpers. Each helper reads what earlier steps left in that struct, so the recording id and the
 * arcade cut have to be set before the charts are made. BuiltInRecord works later, on a finished
 * song, and only copies fields and builds asset paths.
 */
#include "content/GeneratedSong.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "base/Sha256.h"
#include "content/ChartMaker.h"
#include "content/SeededRandom.h"
#include "core/radio/RadioEnvelope.h"

namespace tiko::content {
namespace {

constexpr double kArcadeLongest = 136;
// A cut shorter than this is refused, and ChooseCut then tries an earlier downbeat.
constexpr double kArcadeShortest = 120.5;
constexpr int kWaveformBars = 120;

// Cuts to whole milliseconds and never rounds up for the times used here: 12.3456 becomes 12.345.
double Millis(double seconds) { return std::floor(seconds * 1000.0) / 1000.0; }

// The arcade cut: from the end of the intro (or the latest bar before it that leaves room), as
// long as possible up to 136 s, ending on the music.
void ChooseCut(GeneratedSong& song) {
  const SongFacts& f = song.facts;
  // Leaves arcadeDuration at 0, which MakeCharts reads as "play the whole song".
  if (f.duration < 120) return;
  // With fewer than two sections there is no intro to skip, so the start of the music is the
  // limit.
  const double introEnd = f.sections.size() > 1 ? f.sections[1].start : f.musicalStart;
  // Walks backwards, so the first downbeat that fits is the latest one. With an intro end of 40 s,
  // music ending at 150 s and a duration of 152 s, a downbeat at 40 leaves only 111 s and is
  // passed over; one at 20 ends at min(156, 151, 152) = 151 and gives 131 s.
  for (auto it = f.downbeats.rbegin(); it != f.downbeats.rend(); ++it) {
    const double start = *it;
    // The small tolerance keeps a downbeat that equals the intro end but differs by rounding.
    if (start > introEnd + 1e-9) continue;
    const double end = std::min({start + kArcadeLongest, f.musicalEnd + 1.0, f.duration});
    if (end - start >= kArcadeShortest) {
      song.arcadeStart = Millis(start);
      // Measured from the start already cut to milliseconds, so that start plus duration does not
      // run past end.
      song.arcadeDuration = Millis(end - song.arcadeStart);
      return;
    }
  }
  throw InvalidOperation("no arcade cut fits the song " + song.plan.id);
}

void MakeCharts(GeneratedSong& song, bool package) {
  // The fourth level needs both a package song and a plan that asks for it; built-in songs stop at
  // three.
  const int levels = package && song.plan.extreme ? 4 : 3;
  for (int level = 0; level < levels; ++level) {
    for (bool full : {false, true}) {
      ChartRequest request;
      request.songId = song.plan.id;
      request.title = song.plan.title;
      request.difficulty = kDifficultyKeys[level];
      request.recordingId = song.recordingId;
      request.full = full;
      if (full) {
        request.revision = "full-1";
        request.windowStart = 0;
        request.windowDuration = song.facts.duration;
      } else {
        request.revision = package ? "arcade-1" : "r1";
        // Without a cut the arcade chart covers the whole recording, the same window as the full
        // chart, but under its own revision and key.
        request.windowStart = song.arcadeDuration > 0 ? song.arcadeStart : 0;
        request.windowDuration = song.arcadeDuration > 0 ? song.arcadeDuration : song.facts.duration;
      }
      // Keys come out as "hard" and "full-hard"; BuiltInRecord looks the charts up by exactly
      // these strings.
      song.charts[(full ? "full-" : "") + std::string(kDifficultyKeys[level])] = MakeChart(song.facts, request);
    }
  }
}

void MakeLyrics(GeneratedSong& song) {
  LyricData& data = song.lyrics;
  data.schema = 1;
  data.id = song.plan.id;
  data.recordingId = song.recordingId;
  data.dauer = song.facts.duration;
  std::vector<LyricWord> words;
  // One entry for each phrase in the facts; phraseTexts is read with the same index and must be at
  // least as long.
  std::vector<LyricPhrase> phrases(song.facts.phrases.size());
  for (std::size_t p = 0; p < phrases.size(); ++p) {
    phrases[p].text = song.facts.phraseTexts[p];
    phrases[p].start = song.facts.phrases[p].start;
    phrases[p].ende = song.facts.phrases[p].end;
  }
  for (const auto& w : song.facts.words) {
    // The index is taken before the word is pushed, so it is the word's place in the list. The
    // phrase number must be a valid index into phrases, as it is not checked here.
    phrases[static_cast<std::size_t>(w.phrase)].woerter.push_back(static_cast<int>(words.size()));
    words.push_back({w.text, w.start, w.end, false});
  }
  data.woerter = std::move(words);
  data.phrasen = std::move(phrases);
}

// Sums two interleaved stereo stems over a window and fades both ends. Samples are addressed as
// two per frame, so both inputs must be stereo, and the result takes its rate from a.
Pcm Mix(const Pcm& a, const Pcm& b, std::size_t from, std::size_t frames, float gain) {
  const std::size_t available = std::min(a.Frames(), b.Frames());
  // A start beyond the shorter stem gives an empty clip. The test comes first because available -
  // from is unsigned and would wrap to a huge number.
  frames = from < available ? std::min(frames, available - from) : 0;
  Pcm mix;
  mix.rate = a.rate;
  mix.channels = 2;
  mix.samples.resize(frames * 2);
  // Fade length in frames: 28800 at 48 kHz. A clip shorter than two fades has both factors applied
  // where they overlap.
  const std::size_t fade = static_cast<std::size_t>(0.6 * a.rate);
  for (std::size_t i = 0; i < frames; ++i) {
    float g = gain;
    if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
    if (frames - i < fade) g *= static_cast<float>(frames - i) / static_cast<float>(fade);
    for (std::size_t c = 0; c < 2; ++c) {
      const std::size_t k = (from + i) * 2 + c;
      // Two stems together can exceed full scale even after the gain, so the sum is clamped.
      mix.samples[i * 2 + c] = std::clamp((a.samples[k] + b.samples[k]) * g, -1.0f, 1.0f);
    }
  }
  return mix;
}

// A player's dynamics: every drum eighth and every bar of the backing a little softer or louder
// than the one before (10-ms ramps between), so repeated bars differ and the song's loudness curve
// is its own all along: the radio recognises a song by the shape of three seconds of it.
void Accent(Pcm& stem, const std::vector<double>& marks, SeededRandom& random, float softest) {
  // Leaves the stem untouched, and also guards gains[mark] below, which needs at least one entry.
  if (marks.empty()) return;
  std::vector<float> gains(marks.size());
  // Each gain lies between softest and 1. With softest at 0.35, a draw of 500 gives 0.35 + 0.65 *
  // 0.5 = 0.675.
  for (float& g : gains) g = softest + (1.0f - softest) * static_cast<float>(random.Below(1000)) / 1000.0f;
  const double ramp = 0.01;
  // Only moves forward while t grows, so marks must be in ascending order. Samples before the
  // first mark already use the first gain.
  std::size_t mark = 0;
  const auto channels = static_cast<std::size_t>(stem.channels);
  for (std::size_t i = 0; i < stem.Frames(); ++i) {
    const double t = static_cast<double>(i) / stem.rate;
    while (mark + 1 < marks.size() && marks[mark + 1] <= t) ++mark;
    float g = gains[mark];
    // Slides from the previous gain to avoid a step that would click: going from 0.4 to 0.8, the
    // gain 5 ms after the mark is 0.6. The first mark has nothing to slide from.
    if (mark > 0 && t - marks[mark] < ramp)
      g = gains[mark - 1] + (g - gains[mark - 1]) * static_cast<float>((t - marks[mark]) / ramp);
    for (std::size_t c = 0; c < channels; ++c) stem.samples[i * channels + c] *= g;
  }
}

void AddDynamics(RenderedSong& rendered, const std::string& id) {
  // Both stems draw from this one generator, drums first, so swapping the Accent calls or changing
  // the number of beats changes the backing's gains too.
  SeededRandom random(id + "/dynamics");
  std::vector<double> eighths;
  const std::vector<double>& beats = rendered.facts.beats;
  for (std::size_t b = 0; b < beats.size(); ++b) {
    eighths.push_back(beats[b]);
    // Adds the midpoint to the next beat: beats at 1.0 and 1.5 give a mark at 1.25. The last beat
    // has no next one and stands alone.
    if (b + 1 < beats.size()) eighths.push_back((beats[b] + beats[b + 1]) / 2);
  }
  Accent(rendered.drums, eighths, random, 0.35f);
  Accent(rendered.backing, rendered.facts.downbeats, random, 0.6f);
}

void MakePreview(GeneratedSong& song, const RenderedSong& rendered) {
  PreviewClip clip = MakePreviewClip(rendered);
  song.preview = std::move(clip.pcm);
  song.previewStart = clip.start;
  // Beats are stored relative to the clip: one at 45.5 s in a clip that starts at 45 s becomes
  // 0.5. A beat exactly on the clip's end is left out.
  for (double beat : song.facts.beats)
    if (beat >= clip.start && beat < clip.start + kPreviewSeconds) song.previewBeats.push_back(beat - clip.start);
}

void MakeLoudness(GeneratedSong& song, const RenderedSong& rendered) {
  const std::vector<float> rms =
      RadioEnvelope::Measure(rendered.backing.samples, 2, rendered.drums.samples, 2, rendered.backing.rate);
  song.envelope = RadioEnvelope::Encode(rms);
  // Readings per bar, rounded down: 1000 readings give 8 per bar, so the bars cover the first 960.
  // With fewer than 120 readings each bar takes one and the remaining bars are 0.
  const std::size_t per = std::max<std::size_t>(1, rms.size() / kWaveformBars);
  float loudest = 0;
  for (int bar = 0; bar < kWaveformBars; ++bar) {
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = static_cast<std::size_t>(bar) * per; i < std::min(rms.size(), (bar + 1) * per); ++i, ++count)
      sum += rms[i];
    // A bar beyond the last reading has a count of 0 and must not divide by it.
    const float value = count ? static_cast<float>(sum / static_cast<double>(count)) : 0.0f;
    song.waveform.push_back(value);
    loudest = std::max(loudest, value);
  }
  // Bars are kept to three decimals so the catalog text stays short.
  for (float& v : song.waveform)
    v = loudest > 0 ? static_cast<float>(std::round(v / loudest * 1000.0f) / 1000.0) : 0.0f;
}

}  // namespace

PreviewClip MakePreviewClip(const RenderedSong& rendered) {
  const SongFacts& facts = rendered.facts;
  // Stays the choice when no section reaches the energy limit below.
  double start = facts.musicalStart;
  for (const auto& s : facts.sections)
    if (s.energy >= 0.72f) {
      start = s.start;
      break;
    }
  // Pulls the start back so that the whole clip fits: in a 100 s song a start of 90 becomes 80. A
  // song shorter than the clip starts at 0, and Mix shortens the result.
  start = std::max(0.0, std::min(start, facts.duration - kPreviewSeconds));
  const auto from = static_cast<std::size_t>(std::llround(start * rendered.backing.rate));
  const auto frames = static_cast<std::size_t>(kPreviewSeconds * rendered.backing.rate);
  return {Mix(rendered.backing, rendered.drums, from, frames, 0.8f), start};
}

GeneratedSong GenerateSong(const SongPlan& plan, bool package) {
  GeneratedSong song;
  song.plan = plan;
  RenderedSong rendered = RenderSong(plan);
  // Has to come before the encoding and the measuring, so that the files, the preview and the
  // loudness data all describe the same sound.
  AddDynamics(rendered, plan.id);
  song.facts = rendered.facts;
  song.backingOgg = EncodeOgg(rendered.backing, 0.1f, plan.id + "/backing");
  song.drumsOgg = EncodeOgg(rendered.drums, 0.1f, plan.id + "/drums");
  // Taken from the encoded bytes, so a change in the backing file changes the id that the charts
  // and lyrics carry. It must be set before MakeCharts and MakeLyrics copy it.
  song.recordingId = Sha256Hex(std::span<const std::uint8_t>(song.backingOgg));
  // Depends on the plan's id alone, not on the audio; the first 16 hex digits are kept.
  song.webId = Sha256Hex(std::string_view("web:" + plan.id)).substr(0, 16);
  ChooseCut(song);
  // ChooseCut accepts a short song without a cut; a package song may not fall back to that.
  if (package && song.arcadeDuration <= 0) throw InvalidOperation("package song without an arcade cut: " + plan.id);
  MakeCharts(song, package);
  MakeLyrics(song);
  MakePreview(song, rendered);
  MakeLoudness(song, rendered);
  return song;
}

Song BuiltInRecord(const GeneratedSong& g) {
  Song song;
  song.id = g.plan.id;
  song.title = g.plan.title;
  song.genre = g.plan.genre;
  song.genreId = g.plan.genreId;
  song.accent = g.plan.accent;
  song.backing = "Tiko/Songs/" + g.plan.id + "/backing";
  song.drums = "Tiko/Songs/" + g.plan.id + "/drums";
  song.preview = "Tiko/Previews/" + g.plan.id;
  song.waveform = g.waveform;
  song.duration = g.facts.duration;
  song.practiceStart = Millis(g.previewStart);
  song.arcadeStart = g.arcadeStart;
  song.arcadeDuration = g.arcadeDuration;
  std::vector<std::string> charts, revisions, fullCharts, fullRevisions;
  // Three levels match what MakeCharts produces for a built-in song.
  for (int level = 0; level < 3; ++level) {
    const std::string key = kDifficultyKeys[level];
    charts.push_back("Tiko/Charts/" + g.plan.id + "-" + key);
    fullCharts.push_back("Tiko/Charts/" + g.plan.id + "-full-" + key);
    // A missing chart throws from at(), but the revision is dereferenced unchecked, so each chart
    // has to carry one.
    revisions.push_back(*g.charts.at(key).chart_revision);
    fullRevisions.push_back(*g.charts.at("full-" + key).chart_revision);
  }
  song.charts = charts;
  song.chartRevisions = revisions;
  song.fullCharts = fullCharts;
  song.fullChartRevisions = fullRevisions;
  song.recordingId = g.recordingId;
  song.webId = g.webId;
  song.chapter = g.plan.chapter;
  song.unlockLevel = g.plan.unlockLevel;
  return song;
}

}  // namespace tiko::content
