#pragma once
// Whether a song package manifest may be trusted, whether a file on disk is the file the manifest
// promises, where a verified copy of an earlier revision can be reused, and where packages live on
// disk. No state; nothing here creates, changes or deletes a file.
//
// Layout below the app's data folder: "songs/<packageRevision>/" holds the manifest's files and,
// written last, the marker "complete" whose whole content is the song's recording id (64 bytes,
// no line end). "<revision>.partial" beside it is the staging folder; a folder being replaced is
// first moved aside to "<revision>.invalid-<UTC ticks>". "verified-audio.json" in the data folder
// records audio files already verified.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/GameServer.h"
#include "core/catalog/PackageFile.h"

namespace tiko {

// The package store's record of audio files already verified: parallel lists of paths and stamps.
struct VerifiedAudio {
  std::vector<std::string> paths;
  std::vector<std::string> stamps;

  template <class F>
  void Fields(F& f) {
    f("paths", paths);
    f("stamps", stamps);
  }
};

// The name the package store's check list goes by.
using VerifiedAudioList = VerifiedAudio;

struct SongPackage {
  // Largest single file and largest full package.
  static constexpr std::int64_t MaxBytes = 67'108'864;
  // Largest charts-only package.
  static constexpr std::int64_t MaxChartsOnlyBytes = 4'194'304;

  static constexpr std::string_view SongsFolderName = "songs";
  static constexpr std::string_view CompleteMarker = "complete";
  static constexpr std::string_view PartialSuffix = ".partial";
  static constexpr std::string_view InvalidSuffix = ".invalid-";
  static constexpr std::string_view VerifiedAudioFile = "verified-audio.json";

  // 1 to 80 characters of a-z, 0-9 and "-", not starting with "-".
  static bool SafeId(std::string_view id) noexcept;
  // A safe id followed by ".ogg" or ".json".
  static bool SafeName(std::string_view name) noexcept;

  // Returns when the manifest is acceptable; otherwise raises InvalidData with the German message
  // the player sees. An absent list of files is refused. The folder address must lie on the game
  // server below "/assets/spiel/" and end with "/".
  static void Validate(std::string_view revision, std::string_view url,
                       const std::optional<std::vector<PackageFile>>& files, bool chartsOnly, const GameServer& server);

  // True when the file exists with exactly the entry's size and digest. The size is checked first
  // so a wrong-size file costs no hashing. A read failure raises IoError.
  static bool Verify(const std::string& path, const PackageFile& file);

  // Path of a verified copy of the file in a complete package folder of the same song and
  // recording below root: the preferred revision first, then the others in ordinal order of their
  // paths. Reuse only saves a download, so a folder that cannot be read is passed over.
  static std::optional<std::string> ReusablePath(const std::string& root, std::string_view songId,
                                                 std::string_view recordingId, const PackageFile& file,
                                                 std::string_view preferredRevision);

  // Whether a folder holds an installed package of the recording: its marker holds exactly the id.
  static bool Complete(const std::string& folder, std::string_view recordingId);

  // "songs" below the data folder, and the folders of one revision in it. A revision that is not
  // a safe id raises ArgumentError: it never becomes a path.
  static std::string SongsFolder(std::string_view dataFolder);
  static std::string PackageFolder(std::string_view dataFolder, std::string_view revision);
  static std::string StagingFolder(std::string_view dataFolder, std::string_view revision);
  static std::string SetAsideFolder(std::string_view dataFolder, std::string_view revision, std::int64_t utcTicks);
  // Stamp of a verified audio file: digest, "|", length in bytes, "|", last-write time in UTC ticks.
  static std::string AudioStamp(std::string_view sha256, std::int64_t bytes, std::int64_t lastWriteTicks);
};

}  // namespace tiko
