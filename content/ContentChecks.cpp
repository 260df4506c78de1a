/*
 * Runs generated content through the game's own rules and through measurements of its own, and
 * returns what fails as readable lines; an empty list means nothing was found. Exceptions from the
 * session, lyric, medley and feed code are caught and turned into such lines, so one failure does
 * not hide the next. CheckSong joins the checks that need a single song, while medleys, covers,
 * feed and icon are checked by separate calls.
 */
#include "content/ContentChecks.h"

#include <cmath>
#include <exception>

#include "content/Artwork.h"
#include "content/ChartMaker.h"
#include "core/catalog/CatalogRules.h"
#include "core/chart/ChartAudit.h"
#include "core/chart/ChartFlowRefiner.h"
#include "core/chart/MedleyPlan.h"
#include "core/lyrics/LyricTimeline.h"
#include "core/session/RhythmSession.h"

namespace tiko::content {

void Append(Problems& to, const Problems& more) { to.insert(to.end(), more.begin(), more.end()); }

// Builds a session only to see whether its constructor accepts the chart; the session itself is
// thrown away.
Problems CheckSession(const std::string& name, const ChartData& chart) {
  try {
    RhythmSession session(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
  } catch (const std::exception& error) {
    return {name + ": no judging session: " + error.what()};
  }
  return {};
}

Problems CheckAudit(const std::string& name, const ChartData& chart) {
  Problems problems;
  for (const auto& finding : ChartAudit::Validate(chart)) problems.push_back(name + ": audit: " + finding);
  return problems;
}

// The two tests are independent, so lyrics can be reported both as unusable and as belonging to
// another recording.
Problems CheckLyrics(const std::string& name, const LyricData& lyrics, const std::string& recordingId) {
  Problems problems;
  try {
    LyricTimeline timeline(lyrics);
  } catch (const std::exception& error) {
    problems.push_back(name + ": lyrics: " + error.what());
  }
  if (lyrics.recordingId != recordingId) problems.push_back(name + ": lyrics follow another recording");
  return problems;
}

// Decodes both stems and compares real lengths, allowing 30 ms of difference. The 60 to 150 s
// range is tested on the backing alone.
Problems CheckStems(const GeneratedSong& song) {
  const Pcm backing = DecodeOgg(song.backingOgg);
  const Pcm drums = DecodeOgg(song.drumsOgg);
  Problems problems;
  if (backing.rate != drums.rate) problems.push_back(song.plan.id + ": stems differ in rate");
  if (std::abs(backing.Seconds() - drums.Seconds()) > 0.03)
    problems.push_back(song.plan.id + ": stems differ in length");
  if (std::abs(backing.Seconds() - song.facts.duration) > 0.03)
    problems.push_back(song.plan.id + ": stem length is not the song's");
  if (backing.Seconds() < 60 || backing.Seconds() > 150)
    problems.push_back(song.plan.id + ": song length outside 60..150 s");
  return problems;
}

Problems CheckRefined(const std::string& name, const ChartData& chart, bool audited) {
  // Refining changes the chart in place, so it works on a copy and the song keeps its original
  // lanes.
  ChartData refined = chart;
  ChartFlowRefiner::Refine(refined);
  Problems problems = CheckSession(name + " (re-laned)", refined);
  if (audited) Append(problems, CheckAudit(name + " (re-laned)", refined));
  return problems;
}

// Takes every run of three neighbouring songs: five songs give three runs, each at the first three
// difficulties. Fewer than three songs give none, and writing the test as first + 2 avoids an
// unsigned underflow there.
Problems CheckMedleys(const std::vector<const GeneratedSong*>& songs) {
  Problems problems;
  for (std::size_t first = 0; first + 2 < songs.size(); ++first) {
    for (int level = 0; level < 3; ++level) {
      const std::string key = std::string("full-") + kDifficultyKeys[level];
      std::vector<ChartData> sources;
      // Each song must have full charts at these levels; at() throws outside the try below, so a
      // missing one ends the whole check.
      for (std::size_t k = first; k < first + 3; ++k) sources.push_back(songs[k]->charts.at(key));
      const std::string name = "medley from " + songs[first]->plan.id + " " + kDifficultyKeys[level];
      try {
        MedleyPlan plan(sources, "2026-12-26", kDifficultyKeys[level]);
        Append(problems, CheckSession(name, plan.Chart()));
      } catch (const std::exception& error) {
        problems.push_back(name + ": " + error.what());
      }
    }
  }
  return problems;
}

Problems CheckFeed(const SongFeed& feed, const Catalog& catalog, const GameServer& server) {
  try {
    CatalogRules::Validate(feed, catalog, server);
  } catch (const std::exception& error) {
    return {std::string("feed refused: ") + error.what()};
  }
  return {};
}

// Compares each chart with the nearest easier one the song has, separately for the short and the
// full charts. More notes, a shorter thumb gap and more chords are each required strictly, so
// equal values count as a problem.
Problems CheckLevels(const GeneratedSong& song) {
  Problems problems;
  for (const char* prefix : {"", "full-"}) {
    const ChartData* easier = nullptr;
    for (const char* level : kDifficultyKeys) {
      const auto found = song.charts.find(prefix + std::string(level));
      // A missing level is skipped and easier stays as it was, so the next level is compared
      // across the gap.
      if (found == song.charts.end()) continue;
      const ChartData& chart = found->second;
      if (easier) {
        const std::string name = song.plan.id + "/" + found->first;
        if (NotesPerSecond(chart) <= NotesPerSecond(*easier))
          problems.push_back(name + ": not denser than the level below");
        if (ShortestThumbGap(chart) >= ShortestThumbGap(*easier))
          problems.push_back(name + ": shortest thumb gap not below the level below");
        if (ChordCount(chart) <= ChordCount(*easier))
          problems.push_back(name + ": not more chords than the level below");
        if (std::string(level) == "extreme" && NotesPerSecond(chart) < 1.15 * NotesPerSecond(*easier))
          problems.push_back(name + ": less than 15 % denser than hard");
      }
      easier = &chart;
    }
  }
  return problems;
}

Problems CheckPreview(const std::string& name, const Pcm& preview) {
  Problems problems;
  if (std::abs(preview.Seconds() - kPreviewSeconds) > 0.01)
    problems.push_back(name + ": preview lasts " + std::to_string(preview.Seconds()) + " s");
  // The first and last 10 ms lie inside the fades.
  const std::size_t edge = std::min(preview.samples.size(), static_cast<std::size_t>(0.01 * preview.rate) * 2);
  float loudest = 0;
  // Reads inwards from both ends at once.
  for (std::size_t i = 0; i < edge; ++i)
    loudest =
        std::max({loudest, std::abs(preview.samples[i]), std::abs(preview.samples[preview.samples.size() - 1 - i])});
  if (preview.samples.empty() || loudest > 0.02f) problems.push_back(name + ": preview does not fade in and out");
  return problems;
}

// Any pixel that is not fully clear counts, measured from its middle: in a picture 100 wide,
// column 0 lies 49.5 from the centre. An empty icon passes with distance 0.
Problems CheckIcon(const Picture& icon) {
  double farthest = 0;
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x)
      if (icon.At(x, y).a > 0)
        farthest = std::max(farthest, std::hypot(x + 0.5 - icon.Width() / 2.0, y + 0.5 - icon.Height() / 2.0));
  if (farthest > kIconSafeRadius) return {"icon reaches " + std::to_string(farthest) + " px from its centre"};
  return {};
}

// Compares each pair once. Both lists must run in the same order, and names must be at least as
// long as thumbnails.
Problems CheckCovers(const std::vector<std::string>& names, const std::vector<Picture>& thumbnails) {
  Problems problems;
  for (std::size_t i = 0; i < thumbnails.size(); ++i)
    for (std::size_t k = i + 1; k < thumbnails.size(); ++k)
      if (const double d = CoverDistance(thumbnails[i], thumbnails[k]); d < kCoverDistance)
        problems.push_back("covers of " + names[i] + " and " + names[k] + " look alike (" + std::to_string(d) + ")");
  return problems;
}

Problems CheckSong(const GeneratedSong& song, bool package) {
  Problems problems;
  for (const auto& [key, chart] : song.charts) {
    const std::string name = song.plan.id + "/" + key;
    Append(problems, CheckSession(name, chart));
    // Only these charts are held to the density range in CheckChart.
    const bool cut = !chart.FullSong() && song.arcadeDuration > 0;
    Append(problems, CheckChart(chart, cut));
    // Leaves out just the short charts of a song that is no package and has no arcade duration.
    // The re-laned copy follows the same choice.
    const bool audited = package || cut || chart.FullSong();
    if (audited) Append(problems, CheckAudit(name, chart));
    Append(problems, CheckRefined(name, chart, audited));
    if (TextOf(chart.source_sha256) != song.recordingId)
      problems.push_back(name + ": chart measured on another recording");
  }
  Append(problems, CheckLevels(song));
  Append(problems, CheckLyrics(song.plan.id, song.lyrics, song.recordingId));
  Append(problems, CheckStems(song));
  Append(problems, CheckPreview(song.plan.id, song.preview));
  return problems;
}

}  // namespace tiko::content
