/*
 * Runs EnsureCertificates on real temporary folders and judges it by what is on disk afterwards.
 * One test lets it make the set where the folder is missing or empty, then calls it again and
 * expects the same key back. The other puts something foreign in the folder's place, takes a
 * snapshot of the whole temporary tree and expects an IoError with the tree unchanged, so a
 * refusal that first wrote or deleted something fails too.
 */
#include "server/Certificates.h"

#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/Errors.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every path below a folder with the bytes of the files, in a stable order.
std::vector<std::pair<fs::path, std::string>> Snapshot(const fs::path& folder) {
  std::vector<std::pair<fs::path, std::string>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    entries.emplace_back(entry.path(), entry.is_regular_file() ? Read(entry.path()) : "");
  // Directory iteration has no fixed order; unsorted, two snapshots of the same tree could compare
  // unequal.
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Any one group or other bit, be it read, write or execute, makes this false: mode 0600 passes,
// 0640 does not.
bool OnlyOwnerMayRead(const fs::path& file) {
  auto permissions = fs::status(file).permissions();
  return (permissions & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

TEST(Certificates, MadeInAMissingOrEmptyFolderWithAPrivateKey) {
  for (bool emptyFolderThere : {false, true}) {
    TempFolder temp;
    // The folder is one level below the temporary one, so anything left beside it raises the entry
    // count checked at the end.
    const fs::path folder = temp / "certs";
    if (emptyFolderThere) fs::create_directory(folder);
    CertificateFiles files = EnsureCertificates(folder.string());
    for (const auto& file : {files.caCertificate, files.serverCertificate, files.serverKey})
      EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_TRUE(OnlyOwnerMayRead(files.serverKey));
    EXPECT_EQ(Read(files.serverKey), Read(EnsureCertificates(folder.string()).serverKey));       // kept, not made again
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);  // no staging left
  }
}

// Whatever else stands where the folder should be belongs to someone: it is refused and kept.
TEST(Certificates, AnythingElseInThePlaceIsRefusedAndKept) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& place, const fs::path& beside)> make;
  };
  const Case cases[] = {
      {"a file", [](const fs::path& place, const fs::path&) { std::ofstream(place) << "mine"; }},
      {"a folder with other files",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         std::ofstream(place / "notes.txt") << "mine";
       }},
      {"a folder with half a set",
       [](const fs::path& place, const fs::path&) {
         fs::create_directory(place);
         std::ofstream(place / "ca.pem") << "mine";
       }},
      {"a link to a file",
       [](const fs::path& place, const fs::path& beside) {
         std::ofstream(beside / "target") << "mine";
         fs::create_symlink(beside / "target", place);
       }},
  };
  for (const auto& c : cases) {
    TempFolder temp;
    const fs::path place = temp / "certs";
    // The second argument is the temporary folder itself, so a link's target also lies inside the
    // snapshot and a change to it is noticed.
    c.make(place, temp.Path());
    const auto before = Snapshot(temp.Path());
    EXPECT_THROW(EnsureCertificates(place.string()), IoError) << c.name;
    EXPECT_EQ(Snapshot(temp.Path()), before) << c.name;
  }
}

}  // namespace
}  // namespace tiko::server
