/*
 * Judges a package manifest without touching the disk, and separately finds a file from an earlier
 * download that can stand in for one in a new package. The search lists the song's folders below a
 * root, puts each through checks that end in hashing the file, and returns the first copy that
 * passes. Builders that take a revision go through the safe id check before the text becomes part
 * of a path.
 */
#include "core/catalog/SongPackage.h"

#include <algorithm>
#include <set>

#include "base/Address.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/Sha256.h"

namespace tiko {

namespace {

// A recording id has the form of a SHA-256 digest.
constexpr std::size_t kDigestLength = 64;

// The package folder address: https on the game server, no user information, query, fragment,
// backslash, percent escape or dot segment, below "/assets/spiel/" and naming a folder.
bool PackageAddress(std::string_view url, const GameServer& server) {
  auto address = CheckAddress(url, server.StrictRule());
  if (!address) return false;
  return address->path.starts_with("/assets/spiel/") && address->path.ends_with("/");
}

// The dash keeps song "abc" from claiming "abcd-1". It still accepts "abc-def-1", which may belong
// to a song "abc-def"; the recording id in the marker settles that later. The length test must
// come first, because it keeps the index inside the name.
bool FolderOfSong(std::string_view name, std::string_view songId) {
  return name.size() > songId.size() && name.starts_with(songId) && name[songId.size()] == '-';
}

std::string_view NameOf(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> Candidates(const std::string& root, std::string_view songId, std::string_view preferred) {
  std::vector<std::string> candidates;
  // The preferred folder is added without asking whether it exists; VerifiedCopy finds that out.
  if (SongPackage::SafeId(preferred) && FolderOfSong(preferred, songId))
    candidates.push_back(JoinPath(root, preferred));
  std::vector<std::string> others;
  for (const std::string& name : ListFolders(root)) {
    if (FolderOfSong(name, songId)) others.push_back(JoinPath(root, name));
  }
  // A folder listing promises no order, so sorting makes the choice repeatable.
  std::sort(others.begin(), others.end());
  for (std::string& path : others) {
    // The preferred folder normally turns up in the listing too, and without this test it could be
    // hashed twice.
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
      candidates.push_back(std::move(path));
  }
  return candidates;
}

std::optional<std::string> VerifiedCopy(const std::string& folder, std::string_view recordingId,
                                        const PackageFile& file) {
  // The safe id test also drops staging and set-aside folders: "abc-2.partial" belongs to song
  // "abc" by its prefix, but a safe id has no dot.
  if (!FolderExists(folder) || !SongPackage::SafeId(NameOf(folder)) || IsSymlink(folder)) return std::nullopt;
  if (!SongPackage::Complete(folder, recordingId)) return std::nullopt;
  std::string path = JoinPath(folder, file.name);
  // Hashing reads the whole file, so it comes after every cheaper test.
  if (!FileExists(path) || IsSymlink(path) || !SongPackage::Verify(path, file)) return std::nullopt;
  return path;
}

}  // namespace

bool SongPackage::SafeId(std::string_view id) noexcept { return IsSafeId(id); }

// The part before the extension must be a safe id, so a name holds no slash or second dot and
// cannot lead out of its folder. A bare ".ogg" leaves an empty id and is refused.
bool SongPackage::SafeName(std::string_view name) noexcept {
  for (std::string_view extension : {std::string_view(".ogg"), std::string_view(".json")}) {
    if (name.ends_with(extension) && SafeId(name.substr(0, name.size() - extension.size()))) return true;
  }
  return false;
}

void SongPackage::Validate(std::string_view revision, std::string_view url,
                           const std::optional<std::vector<PackageFile>>& files, bool chartsOnly,
                           const GameServer& server) {
  // The minimum is the three base charts, plus the two audio files in a full package.
  const std::size_t minFiles = chartsOnly ? 3 : 5;
  const std::size_t maxFiles = chartsOnly ? 8 : 16;
  if (!SafeId(revision) || !files || files->size() < minFiles || files->size() > maxFiles)
    throw InvalidData("Ungültiges Songpaket.");
  if (!PackageAddress(url, server)) throw InvalidData("Ungültige Paketadresse.");

  // The set holds views into the manifest's own names, which outlive it. A failed insert means a
  // duplicate name.
  std::set<std::string_view> names;
  std::int64_t sum = 0;
  for (const PackageFile& file : *files) {
    if (!SafeName(file.name) || !names.insert(file.name).second || file.bytes < 1 || file.bytes > MaxBytes ||
        !IsSha256Hex(file.sha256))
      throw InvalidData("Ungültige Paketdatei.");
    if (chartsOnly && file.name.ends_with(".ogg")) throw InvalidData("Notenpakete dürfen keine Musik ersetzen.");
    sum += file.bytes;  // at most 16 entries of 64 MiB: far inside 64 bits
  }
  auto has = [&](std::string_view name) { return names.count(name) > 0; };

  if (has("full-extreme.json") && !has("extreme.json")) throw InvalidData("Extrem fehlt teilweise.");
  // Each test adds 0 or 1, so only 0 (no full charts) and 3 (all of them) pass.
  int fullCharts = has("full-easy.json") + has("full-normal.json") + has("full-hard.json");
  if (fullCharts == 1 || fullCharts == 2) throw InvalidData("Die vollständigen Notenblätter fehlen teilweise.");
  bool baseCharts = has("easy.json") && has("normal.json") && has("hard.json");
  // The limit applies to the sum as well as to each file: two files of 40 MiB pass singly but make
  // 80 MiB, which a full package may not reach.
  bool complete = chartsOnly ? sum <= MaxChartsOnlyBytes : has("backing.ogg") && has("drums.ogg") && sum <= MaxBytes;
  if (!baseCharts || !complete) throw InvalidData("Das Songpaket ist unvollständig.");
}

bool SongPackage::Verify(const std::string& path, const PackageFile& file) {
  if (!FileExists(path) || FileLength(path) != file.bytes) return false;
  return Sha256FileHex(path) == file.sha256;
}

bool SongPackage::Complete(const std::string& folder, std::string_view recordingId) {
  std::string marker = JoinPath(folder, CompleteMarker);
  // Testing the length first refuses a marker with a line end (65 bytes) and keeps the read small.
  if (!FileExists(marker) || FileLength(marker) != static_cast<std::int64_t>(kDigestLength)) return false;
  return ReadText(marker, kDigestLength) == recordingId;
}

std::optional<std::string> SongPackage::ReusablePath(const std::string& root, std::string_view songId,
                                                     std::string_view recordingId, const PackageFile& file,
                                                     std::string_view preferredRevision) {
  // Ids and names are checked before they are used to build or match a path.
  if (!SafeId(songId) || !IsSha256Hex(recordingId) || !SafeName(file.name) || !FolderExists(root)) return std::nullopt;
  std::vector<std::string> candidates;
  try {
    candidates = Candidates(root, songId, preferredRevision);
  } catch (const IoError&) {
    return std::nullopt;
  }
  for (const std::string& folder : candidates) {
    // The try block sits inside the loop so that one unreadable folder does not end the search
    // through the others.
    try {
      if (auto path = VerifiedCopy(folder, recordingId, file)) return path;
    } catch (const IoError&) {
      // A folder that vanished or cannot be read is simply not reused; the download goes on.
    }
  }
  return std::nullopt;
}

std::string SongPackage::SongsFolder(std::string_view dataFolder) { return JoinPath(dataFolder, SongsFolderName); }

std::string SongPackage::PackageFolder(std::string_view dataFolder, std::string_view revision) {
  if (!SafeId(revision)) throw ArgumentError("Package revision is not a safe id");
  return JoinPath(SongsFolder(dataFolder), revision);
}

std::string SongPackage::StagingFolder(std::string_view dataFolder, std::string_view revision) {
  return PackageFolder(dataFolder, revision) + std::string(PartialSuffix);
}

std::string SongPackage::SetAsideFolder(std::string_view dataFolder, std::string_view revision, std::int64_t utcTicks) {
  return PackageFolder(dataFolder, revision) + std::string(InvalidSuffix) + std::to_string(utcTicks);
}

// A change of digest, length or write time gives a different stamp.
std::string SongPackage::AudioStamp(std::string_view sha256, std::int64_t bytes, std::int64_t lastWriteTicks) {
  return std::string(sha256) + "|" + std::to_string(bytes) + "|" + std::to_string(lastWriteTicks);
}

}  // namespace tiko
