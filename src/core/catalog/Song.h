#pragma once
// One playable song as the built-in catalog, the feed and the installed-songs file describe it.
// Lists whose absence matters are optional: an absent key reads as none and is written as null.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/PackageFile.h"

namespace tiko {

struct Song {
  std::string id;
  std::string title;
  std::string genre;
  std::string genreId;
  std::string accent;
  std::string backing;
  std::string drums;
  std::string cover;
  std::string preview;
  std::vector<float> waveform;
  double duration = 0;
  double practiceStart = 0;
  double arcadeStart = 0;
  double arcadeDuration = 0;
  std::vector<std::string> charts;
  std::optional<std::vector<std::string>> chartRevisions;
  std::optional<std::vector<std::string>> fullCharts;
  std::optional<std::vector<std::string>> fullChartRevisions;
  std::string extremeChartRevision;
  std::string fullExtremeChartRevision;
  std::string packageRevision;
  std::string packageBase;
  std::string recordingId;
  std::string webId;
  int chapter = 0;
  int unlockLevel = 0;
  bool chartsOnly = false;
  std::string website;
  std::optional<std::vector<PackageFile>> packageFiles;

  // Length that one play of the song lasts: the arcade cut when the song has one.
  double PlayDuration() const;
  bool HasFullCharts() const;
  // Extreme charts only ever come with a package.
  bool HasExtreme() const;
  // Chart revision of a level (0 easy .. 2 hard, 3 and above extreme) in one mode; none when the
  // song has no such chart revision.
  std::optional<std::string> Revision(int level, bool arcade) const;
  // A resource keyed by the song's id ("Tiko/Covers/" + id, "Tiko/Lyrics/" + id, ...); none when
  // the id is not a safe id, so data from a feed or package never steers a resource path.
  std::optional<std::string> ResourcePath(std::string_view prefix) const;

  template <class F>
  void Fields(F& f) {
    f("id", id);
    f("title", title);
    f("genre", genre);
    f("genreId", genreId);
    f("accent", accent);
    f("backing", backing);
    f("drums", drums);
    f("cover", cover);
    f("preview", preview);
    f("waveform", waveform);
    f("duration", duration);
    f("practiceStart", practiceStart);
    f("arcadeStart", arcadeStart);
    f("arcadeDuration", arcadeDuration);
    f("charts", charts);
    f("chartRevisions", chartRevisions);
    f("fullCharts", fullCharts);
    f("fullChartRevisions", fullChartRevisions);
    f("extremeChartRevision", extremeChartRevision);
    f("fullExtremeChartRevision", fullExtremeChartRevision);
    f("packageRevision", packageRevision);
    f("packageBase", packageBase);
    f("recordingId", recordingId);
    f("webId", webId);
    f("chapter", chapter);
    f("unlockLevel", unlockLevel);
    f("chartsOnly", chartsOnly);
    f("website", website);
    f("packageFiles", packageFiles);
  }
};

}  // namespace tiko
