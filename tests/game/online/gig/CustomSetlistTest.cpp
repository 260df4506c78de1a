// The custom setlist builder on the real headless game: slot repairs, picks and swaps, presets,
// the random trio at chosen tick counts, one save per change kept over a restart, and the lobby
// and gig of a custom trio.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/Files.h"
#include "engine/ui/Text.h"
#include "game/online/gig/GigFixture.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using Slots = std::array<std::int32_t, 3>;

class CustomSetlistTest : public test::GigFixture {
 protected:
  // Catalog indexes by id (the built-in catalog's order).
  std::int32_t At(const std::string& id) const { return game->CatalogIndexOf(id); }
  Slots Trio(const std::string& a, const std::string& b, const std::string& c) const { return {At(a), At(b), At(c)}; }
  // Counts the profile's completed saves from now on.
  void CountSaves() {
    saves = 0;
    profile().ObserveSaves([this](AtomicWriteStep step) { saves += step == AtomicWriteStep::Replaced ? 1 : 0; });
  }
  // Keeps only the named songs of the catalog, in the given order.
  void KeepOnly(const std::vector<std::string>& ids) {
    std::vector<Song> kept;
    for (const std::string& id : ids)
      for (const Song& song : game->catalog.songs)
        if (song.id == id) kept.push_back(song);
    game->catalog.songs = kept;
  }
  int saves = 0;
};

TEST_F(CustomSetlistTest, RepairsReplaceLockedRemovedAndRepeatedSlots) {
  BootGig();
  profile().openedSongs = {"orlen-vase", "treso-kalm"};
  // A saved trio with a song locked again, one the catalog lost and a repeat.
  profile().customSetlist = {"treso-kalm", "pelta-zun", "treso-kalm"};
  game->OpenCustomSetlistBuilder(0);
  EXPECT_EQ(game->customSetlistSlots, Trio("treso-kalm", "vind-rost", "ketra-lom"));
  profile().customSetlist = {"gibt-es-nicht", "orlen-vase", "samo-tirel-eng"};
  game->OpenCustomSetlistBuilder(0);
  EXPECT_EQ(game->customSetlistSlots, Trio("treso-kalm", "orlen-vase", "samo-tirel-eng"));
  // A chapter of two unlocked songs shows all unlocked songs; the show opens with its first three.
  game->OpenCustomSetlistBuilder(2);
  EXPECT_EQ(game->customSetlistSlots, Trio("ketra-lom", "vind-rost", "samo-tirel-eng"));
  EXPECT_NE(Shown("Kapitel-02-Show"), nullptr);
}

TEST_F(CustomSetlistTest, UnderThreeUnlockedSongsTheFirstCatalogSongsFillUp) {
  BootGig();
  KeepOnly({"orlen-vase", "ketra-lom", "pelta-zun", "treso-kalm"});
  profile().customSetlist.clear();
  game->customSetlistSlots = {0, 1, 2};
  game->EnsureCustomSetlistValid(0);
  EXPECT_EQ(game->customSetlistSlots, (Slots{1, 0, 2}));
}

TEST_F(CustomSetlistTest, PicksFillTheActiveSlotSwapAndCycle) {
  BootGig();
  profile().openedSongs = {"orlen-vase"};
  profile().customSetlist.clear();
  game->OpenCustomSetlistBuilder(0);
  ASSERT_EQ(game->customSetlistSlots, (Slots{0, 1, 2}));
  CountSaves();
  game->PickCustomSetlistSong(2);  // sits in slot 3: the two swap
  EXPECT_EQ(game->customSetlistSlots, (Slots{2, 1, 0}));
  EXPECT_EQ(game->activeSetlistSlot, 1);
  game->activeSetlistSlot = 2;
  game->PickCustomSetlistSong(At("orlen-vase"));
  EXPECT_EQ(game->customSetlistSlots, (Slots{2, 1, At("orlen-vase")}));
  EXPECT_EQ(game->activeSetlistSlot, 0) << "slot 3 hands on to slot 1";
  EXPECT_EQ(saves, 2) << "each change saved once";
  EXPECT_EQ(profile().customSetlist, (std::vector<std::string>{"samo-tirel-eng", "vind-rost", "orlen-vase"}));
  EXPECT_EQ(game->shellPage, "custom-setlist");
  app->SetRenderFrameInterval(1);
  Frame(120);
  Screenshot("custom-setlist.png");
  app->SetRenderFrameInterval(1 << 20);
  // The trio outlives a restart.
  GameTest::TearDown();
  BootGig();
  game->OpenCustomSetlistBuilder(0);
  EXPECT_EQ(game->customSetlistSlots, (Slots{2, 1, At("orlen-vase")}));
}

TEST_F(CustomSetlistTest, TheRandomTrioShufflesByTheTickCount) {
  BootGig();
  const std::vector<std::pair<std::int32_t, Slots>> table{{0, {0, 1, 2}}, {INT_MIN, {1, 0, 2}}, {37, {0, 2, 1}}};
  for (const auto& [ticks, slots] : table) {
    clock->SetTickCount(ticks);
    game->RandomizeCustomSetlist();
    EXPECT_EQ(game->customSetlistSlots, slots) << ticks;
  }
  KeepOnly({"orlen-vase", "ketra-lom"});
  game->RandomizeCustomSetlist();
  EXPECT_EQ(game->customSetlistSlots, (Slots{1, 1, 1})) << "one unlocked song three times";
  KeepOnly({"orlen-vase"});
  game->RandomizeCustomSetlist();
  EXPECT_EQ(game->customSetlistSlots, (Slots{1, 1, 1})) << "nothing to pick: the slots stay";
  KeepOnly({});
  game->RandomizeCustomSetlist();
  EXPECT_TRUE(profile().customSetlist.empty()) << "an empty catalog saves an empty trio";
}

TEST_F(CustomSetlistTest, PresetsPreferWhatTheirKindAsksFor) {
  BootGig();
  profile().openedSongs = {"orlen-vase", "treso-kalm"};
  profile().favourites = {"treso-kalm"};
  game->OpenCustomSetlistBuilder(0);
  game->ApplyCustomSetlistPreset("fav");
  EXPECT_EQ(game->customSetlistSlots[0], At("treso-kalm"));
  game->ApplyCustomSetlistPreset("other");
  EXPECT_EQ(game->customSetlistSlots, Trio("ketra-lom", "vind-rost", "samo-tirel-eng"));
  // Weekly: every song unplayed, so new genres decide: synthpop, indie-rock, electro, then pop.
  game->ApplyCustomSetlistPreset("weekly");
  EXPECT_EQ(game->customSetlistSlots, Trio("ketra-lom", "vind-rost", "samo-tirel-eng"));
  profile().weekly.songs = {"ketra-lom", "vind-rost"};
  game->ApplyCustomSetlistPreset("weekly");
  EXPECT_EQ(game->customSetlistSlots, Trio("samo-tirel-eng", "orlen-vase", "treso-kalm"));
}

TEST_F(CustomSetlistTest, ACustomGigHasItsOwnDayKeyAndNoServerPlan) {
  BootGig();
  ServeDaily("2026-12-27", {"ketra-lom", "vind-rost", "samo-tirel-eng"});
  profile().customSetlist.clear();
  game->OpenCustomSetlistBuilder(0);
  game->OpenCustomSetlistLobby();
  EXPECT_EQ(game->shellPage, "gig-lobby");
  EXPECT_TRUE(game->customGigActive);
  EXPECT_EQ(game->lobbyDay, "custom-ketra-lom-vind-rost-samo-tirel-eng");
  EXPECT_TRUE(game->lobbyCompetitionPlan.empty());
  EXPECT_NE(Shown("Deine 3er-Setlist"), nullptr);
  EXPECT_NE(Shown("DEIN KONZERT-TRIO · NAHTLOSER MEDLEY-MIX"), nullptr);
  EXPECT_EQ(game->lobbyInfo->GetText(), "Tages-Bonus: +100 XP & +20 V · ab Bronze (50 %)");
  profile().rewards = {"daily-gig:custom:2026-12-27"};
  game->RenderGigLobby();
  EXPECT_EQ(game->lobbyInfo->GetText(), "Tages-Bonus: +20 V · ab Bronze (50 %)");
  game->StartLobbyGig();
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_EQ(game->gigDay, "custom-ketra-lom-vind-rost-samo-tirel-eng");
  EXPECT_TRUE(game->gigCompetitionPlan.empty());
  // The way back: the modes page, or the chapter page a chapter show came from.
  game->StopGameplay();
  game->MainMenu();
  game->OpenCustomSetlistBuilder(0);
  EXPECT_TRUE(PressText("Zurück"));
  EXPECT_EQ(game->shellPage, "modes");
  game->listChapter = 1;
  game->OpenCustomSetlistBuilder(1);
  EXPECT_TRUE(PressText("Zurück"));
  EXPECT_EQ(game->shellPage, "chapter");
}

}  // namespace
}  // namespace tiko
