// The saved feed and the installed songs' list killed at every step of their atomic write: a
// fresh start afterwards reads the old or the new content, never neither, and the next write
// completes. Each write runs in a forked child that SIGKILLs itself at step k.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "engine/assets/Resources.h"
#include "game/library/SavedCatalog.h"

namespace tiko::test {
namespace {

namespace fs = std::filesystem;

const GameServer kServer{"127.0.0.1", 8443};  // the origin the demo feeds were generated for

std::string ServerFile(const char* path) { return ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + path, 4 << 20); }

class CatalogWriteKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    embedded = JsonRead<Catalog>(ReadText((*assets / "Tiko" / "catalog.json").string(), 4 << 20));
    first = ServerFile("/assets/spiel/20261016-3d/tiko/catalog/zelm-6.json");
    second = ServerFile("/assets/spiel/20261016-3d/tiko/catalog/zelm-6-r2.json");
    data = JoinPath(folder.Path(), "data");
    pristine = JoinPath(folder.Path(), "pristine");
    CreateFolders(data);
  }

  // Kills `write` at step 1, 2, ... until it finishes; after each kill `revision` of a fresh read
  // must be one of `allowed`, and the write then completes.
  void KillAtEveryStep(const std::function<void(const std::function<void(AtomicWriteStep)>&)>& write,
                       const std::function<int()>& revision, std::vector<int> allowed, int written) {
    fs::copy(data, pristine, fs::copy_options::recursive);
    int steps = 0;
    for (int k = 1; k < 50; ++k) {
      fs::remove_all(data);
      fs::copy(pristine, data, fs::copy_options::recursive);
      const std::string finished = JoinPath(folder.Path(), "finished");
      EXPECT_EXIT(
          {
            int seen = 0;
            write([&](AtomicWriteStep) {
              if (++seen == k) ::raise(SIGKILL);
            });
            WriteText(finished, "");
            ::raise(SIGKILL);
          },
          ::testing::KilledBySignal(SIGKILL), "");
      if (FileExists(finished)) break;
      ++steps;
      const int read = revision();
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), read), allowed.end()) << "killed at step " << k;
      write({});
      EXPECT_EQ(revision(), written) << "killed at step " << k;
    }
    EXPECT_GE(steps, 3);
  }

  TempFolder folder;
  Catalog embedded;
  std::string first, second, data, pristine;
};

TEST_F(CatalogWriteKillTest, TheSavedFeedIsTheOldOrTheNewOne) {
  AtomicCatalogWrite(FeedPath(data), first);
  KillAtEveryStep([&](const auto& afterStep) { AtomicCatalogWrite(FeedPath(data), second, true, afterStep); },
                  [&] {
                    SavedCatalog loaded = LoadSavedCatalog(data, embedded, std::nullopt, kServer);
                    return loaded.feed ? loaded.feed->revision : 0;
                  },
                  {1, 2}, 2);
}

TEST_F(CatalogWriteKillTest, TheInstalledListIsTheOldOrTheNewOne) {
  const auto song = [](const std::string& text) {
    const SongFeed feed = JsonRead<SongFeed>(text);
    for (const Song& s : *feed.songs)
      if (s.id == "lumo-tares") return s;
    return Song{};
  };
  std::map<std::string, Song> before{{"lumo-tares", song(first)}};
  std::map<std::string, Song> after{{"lumo-tares", song(second)}};
  AtomicCatalogWrite(InstalledPath(data), JsonWrite(InstalledFeed(before, 1)));
  const std::string next = JsonWrite(InstalledFeed(after, 2));
  KillAtEveryStep([&](const auto& afterStep) { AtomicCatalogWrite(InstalledPath(data), next, true, afterStep); },
                  [&] {
                    auto loaded = LoadInstalledFeed(data, embedded, kServer);
                    return loaded ? loaded->revision : 0;
                  },
                  {1, 2}, 2);
}

}  // namespace
}  // namespace tiko::test
