// The store killed at every step of an install or a removal: a fresh run afterwards finds only
// folders whose every file is what the manifest promises, the song that played before still
// plays, and the next install completes. Each run is a forked child that SIGKILLs itself; the
// parent only serves the packages and keeps the pristine data folder.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "game/library/StoreFixture.h"

namespace tiko::test {
namespace {

namespace fs = std::filesystem;

class PackageStoreKillTest : public StoreFixture {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    StoreFixture::SetUp();
    // Nothing here stalls on purpose, and dozens of children install in turn: a busy machine may
    // hold a transfer for more than a second, which must not read as a stalled server.
    stallSeconds = 30;
    pristine = JoinPath(folder.Path(), "pristine");
  }

  bool FilesMatch(const Song& song) const {
    for (const auto& entry : *song.packageFiles)
      if (SystemSha256(JoinPath(Songs(song.packageRevision), entry.name)) != entry.sha256) return false;
    return true;
  }
  // In a child: every folder the store accepts is intact; the song that must play plays; the
  // action's install then completes.
  int CheckAfterKill(const std::vector<Song>& songs, const std::optional<Song>& mustPlay, const Song& next) {
    StartApp();
    bool anyPlays = !mustPlay;
    for (const auto& song : songs) {
      if (!store->Ready(song)) continue;
      if (!FilesMatch(song)) return 2;
      if (mustPlay && song.id == mustPlay->id) anyPlays = true;
    }
    if (!anyPlays) return 3;
    Install(next, mustPlay);
    return store->Ready(next) && FilesMatch(next) ? 0 : 4;
  }
  void Restore() {
    fs::remove_all(dataFolder);
    fs::copy(pristine, dataFolder, fs::copy_options::recursive);
  }
  // Runs the action in children killed at step 1, 2, ... until a child finishes it.
  void KillAtEveryStep(const std::function<void()>& action, const std::vector<Song>& songs,
                       const std::optional<Song>& mustPlay, const Song& next) {
    fs::copy(dataFolder, pristine, fs::copy_options::recursive);
    int steps = 0;
    for (int k = 1; k < 200; ++k) {
      Restore();
      const std::string finished = JoinPath(folder.Path(), "finished");
      EXPECT_EXIT(
          {
            StartApp();
            int seen = 0;
            store->afterStep = [&](StoreStep) {
              if (++seen == k) ::raise(SIGKILL);
            };
            action();
            WriteText(finished, "");  // the action ended before step k
            ::raise(SIGKILL);
          },
          ::testing::KilledBySignal(SIGKILL), "");
      if (FileExists(finished)) break;
      ++steps;
      EXPECT_EXIT(std::_Exit(CheckAfterKill(songs, mustPlay, next)), ::testing::ExitedWithCode(0), "")
          << "killed at step " << k;
    }
    EXPECT_GT(steps, 3);
  }
  // Brings the data folder to a state in a child, so the parent never starts the app itself.
  void Prepare(const std::function<void()>& action) {
    EXPECT_EXIT(
        {
          StartApp();
          action();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }

  std::string pristine;
};

TEST_F(PackageStoreKillTest, AFirstInstallKilledAnywhere) {
  const Song first = First();
  KillAtEveryStep([&] { Install(first); }, {first}, std::nullopt, first);
}

TEST_F(PackageStoreKillTest, ReinstallingTheSameRevisionKilledAnywhereKeepsItPlayable) {
  const Song first = First();
  Prepare([&] { Install(first); });
  KillAtEveryStep([&] { Install(first, first); }, {first}, first, first);
}

TEST_F(PackageStoreKillTest, ANewRevisionKilledAnywhereLeavesTheOldOrTheNewPlayable) {
  const Song first = First();
  const Song second = Second();
  Prepare([&] { Install(first); });
  KillAtEveryStep([&] { Install(second, first); }, {first, second}, first, second);
}

TEST_F(PackageStoreKillTest, ARemovalKilledAnywhereLeavesOnlyIntactFolders) {
  const Song first = First();
  const Song second = Second();
  Prepare([&] {
    Install(first);
    Install(second, first);
  });
  KillAtEveryStep([&] { store->RemoveOffline(second); }, {first, second}, std::nullopt, second);
}

}  // namespace
}  // namespace tiko::test
