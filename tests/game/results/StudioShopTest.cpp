// The studio's shop rows on the booted game: the stage list with its quick pick, boss stages and
// level road, the page "stage-rewards", the weekly offer and the listening rooms.

#include <gtest/gtest.h>

#include "base/Clock.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoTurntablePreview.h"
#include "game/results/StudioTestSupport.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

// Each test boots the game, puts the profile into a known state, opens a studio or rewards page
// and then reads the built object tree by name to check what the player would see. Pages take
// their values from the profile when they are built, so balance, tab and clock are set first and
// the page is opened or rebuilt afterwards. Clicks go through the shared press and confirm
// helpers, and their effect is checked both on the page and in the profile.
class StudioShop : public test::StudioGameTest {
 protected:
  // Walks the whole tree below the menu's owner and keeps every match, parents before their
  // children, so `back()` is the last match in tree order. The pointers belong to the page as it
  // stands; call it again after anything that rebuilds the page.
  std::vector<engine::Object*> Named(const std::string& name) {
    std::vector<engine::Object*> found;
    Collect(game->menu->Owner(), name, found);
    return found;
  }
  static void Collect(engine::Object& root, const std::string& name, std::vector<engine::Object*>& found) {
    for (engine::Object* child : root.Children()) {
      if (child->Name() == name) found.push_back(child);
      Collect(*child, name, found);
    }
  }
  // The row must carry a `LayoutElement`; there is no null check.
  static float HeightOf(engine::Object& row) { return row.GetComponent<engine::LayoutElement>()->preferredHeight; }
  static int ButtonsIn(engine::Object& row) {
    return static_cast<int>(row.GetComponentsInChildren<engine::Button>(true).size());
  }
};

TEST_F(StudioShop, StageListShowsTheOpenThemesBossStagesAndFiftyLevels) {
  Boot();
  // The tab is set before the studio opens, so the page is built on the stage list straight away.
  game->backstageTab = 4;
  game->OpenBackstage();
  Frame(2);
  std::size_t open = 0;
  // The comparison adds 0 or 1, so `open` counts the themes whose level the profile has reached.
  // The boss stages below have their own condition and are added to the same total.
  for (const StageTheme& theme : TikoStageThemes::All()) open += theme.Level <= game->profile->Level();
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All())
    open += game->profile->BossStageOpen(rule.BossTheme.Id);
  std::vector<engine::Object*> quick = Named("Bühnen-Schnellauswahl");
  // The quick pick puts two stages in a row, rounded up: 5 open stages give (5 + 1) / 2 = 3 rows
  // with one button in the last, 4 give 2 full rows.
  ASSERT_EQ(quick.size(), (open + 1) / 2);
  EXPECT_EQ(ButtonsIn(*quick.back()), open % 2 == 1 ? 1 : 2);
  EXPECT_EQ(game->OpenStageThemes().size(), open);

  for (int level = 1; level <= 50; ++level) {
    std::vector<engine::Object*> rows = Named("Level reward " + std::to_string(level));
    ASSERT_EQ(rows.size(), 1u) << level;
    bool theme = false;
    for (const StageTheme& t : TikoStageThemes::All()) theme = theme || t.Level == level;
    // A level that brings a stage theme has the taller row of 130; the other levels have 84.
    EXPECT_EQ(HeightOf(*rows[0]), theme ? 130 : 84) << level;
  }
  EXPECT_EQ(Named("Level reward 51").size(), 0u);
  EXPECT_EQ(TextOf("Level reward 1"), "✓ 1   30 V Startguthaben");

  // A locked boss stage previews only.
  const ChapterMasteryRule& rule = TikoChapterMastery::All().back();
  // The checks below hold only for a locked boss stage, so the test stops here if the profile
  // already has it open.
  ASSERT_FALSE(game->profile->BossStageOpen(rule.BossTheme.Id));
  engine::Object* bossRow = Named("Boss stage reward " + std::to_string(rule.Chapter)).at(0);
  // The one button is the preview; a second one would mean that the locked stage could be chosen.
  EXPECT_EQ(ButtonsIn(*bossRow), 1);
  EXPECT_EQ(TextOf("Preview boss stage " + rule.BossTheme.Id), "👁 3D-Vorschau");
  Press("Preview boss stage " + rule.BossTheme.Id);
  EXPECT_EQ(game->previewedStageTheme, rule.BossTheme.Id);
  EXPECT_EQ(TextOf("Preview boss stage " + rule.BossTheme.Id), "● In Vorschau");
  // Previewing changes only the game's preview state. The stage stored in the profile is still the
  // one from before the press.
  EXPECT_EQ(game->profile->stageTheme, "amber");
  EXPECT_EQ(TextOf("Studio window title"), rule.BossTheme.Name + " · Live-Vorschau");
  Frame(30);
  Screenshot("studio-tab-4-boss-preview.png");
  // The "Laden" tab ends the preview and shows no demo.
  game->SwitchStudioCategory(5);
  EXPECT_TRUE(game->previewedStageTheme.empty());
  EXPECT_FALSE(game->studioTest);
}

TEST_F(StudioShop, AStageChosenOnTheRewardsPageOpensTheStudioWhoseCloseGoesHome) {
  Boot();
  game->StageRewardsScreen();
  Frame(30);
  Screenshot("stage-rewards.png");
  ASSERT_EQ(game->shellPage, "stage-rewards");
  std::vector<const StageTheme*> open = game->OpenStageThemes();
  // `back()` on an empty list is undefined, so the test must end here if nothing is open.
  ASSERT_FALSE(open.empty());
  const StageTheme& theme = *open.back();
  Press("Stage theme " + theme.Id);
  EXPECT_EQ(game->profile->stageTheme, theme.Id);
  EXPECT_EQ(game->profile->equippedStageTheme, theme.Id);
  EXPECT_EQ(game->shellPage, "backstage");
  EXPECT_EQ(game->backstageTab, 4);
  // The origin is remembered as the rewards page, yet Escape below is expected to lead home and
  // not back to that page.
  EXPECT_EQ(game->backstageOrigin, "stage-rewards");
  EXPECT_EQ(TextOf("Stage theme " + theme.Id), "✓ " + theme.Name);
  PressEscape();
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(StudioShop, StyleRowsOfEquippedOrUnaffordableItemsDoNotReact) {
  Boot();
  // With no V, an item that isn't owned cannot be bought. That is why the expected state below
  // needs only ownership and whether the item is equipped.
  game->profile->vBalance = 0;
  game->OpenBackstage();
  Frame(2);
  for (const BackstageItem& item : BackstageStyles::All()) {
    if (item.Group != "note") continue;
    engine::Button* button = ButtonOf("Buy equip " + item.Key());
    ASSERT_NE(button, nullptr) << item.Key();
    // Only an owned item that is not yet equipped has something to do on a click: the equipped one
    // is done, and the others cannot be paid for.
    bool reacts = !game->Equipped(item) && game->profile->Owns(item.Key());
    EXPECT_EQ(button->Interactable(), reacts) << item.Key();
    if (!game->profile->Owns(item.Key())) {
      EXPECT_EQ(TextOf("Buy equip " + item.Key()), "Öffnen · " + std::to_string(item.Cost) + " V");
    }
  }
  // Works on a copy of a catalogue item, so the group and style can be set freely without touching
  // the catalogue. The last case changes only the group and keeps style 7 from the case before.
  BackstageItem odd = BackstageStyles::All().front();
  odd.Group = "note";
  odd.Style = -1;
  EXPECT_EQ(TikoGame::StyleDetail(odd), "Facetten mit Lichtreflexen");
  odd.Group = "hit";
  odd.Style = 7;
  EXPECT_EQ(TikoGame::StyleDetail(odd), "Fließender Lichtschimmer");
  odd.Group = "finish";
  EXPECT_EQ(TikoGame::StyleDetail(odd), "Lichtakzent für Bühne & Treffer");
}

TEST_F(StudioShop, TheWeeklyOfferCountsItsDaysAndRoomsAreBoughtThenEquipped) {
  Boot();
  // 11 January 2026 is a Sunday and 5 January a Monday. The offer runs with that week and counts
  // the current day, which gives 1 day on the Sunday and 7 on the Monday, with singular and plural
  // wording. The test keeps its own pointer to the clock so that it can move the time later.
  auto clock = std::make_shared<ManualClock>(DateTime::FromParts(2026, 1, 11, 12, 0, 0, DateTimeKind::Utc));
  game->profile->UseClock(clock);
  game->backstageTab = 5;
  game->OpenBackstage();
  game->SwitchStudioCategory(5);
  Frame(30);
  Screenshot("studio-tab-5.png");
  EXPECT_EQ(game->roomPreview, game->profile->ActiveRoom());
  EXPECT_TRUE(TextOf("Weekly offer detail").ends_with("noch 1 Tag")) << TextOf("Weekly offer detail");
  clock->Set(DateTime::FromParts(2026, 1, 5, 12, 0, 0, DateTimeKind::Utc));
  // Moving the clock doesn't rewrite a text that is already built, so the page is built again
  // before it is read.
  game->BackstageScreen();
  Frame(1);
  EXPECT_TRUE(TextOf("Weekly offer detail").ends_with("noch 7 Tage")) << TextOf("Weekly offer detail");

  // Takes the first room with a price, since a free one would never go through the spend
  // confirmation.
  const ListeningRoom* room = nullptr;
  for (const ListeningRoom& r : TikoListeningRooms::All())
    if (r.Cost > 0 && room == nullptr) room = &r;
  ASSERT_NE(room, nullptr);
  // Exactly the price, the smallest balance that must still be enough. The page is then rebuilt so
  // that the room's button sees it.
  game->profile->vBalance = room->Cost;
  game->BackstageScreen();
  Frame(1);
  Press("Room action " + room->Id);
  ConfirmSpend(room->Cost);
  EXPECT_EQ(game->backstageMessage, "Freigeschaltet · jetzt auswählen.");
  EXPECT_TRUE(game->profile->OwnsRoom(room->Id));
  // Buying only unlocks the room. It takes a second press on the same button to make it active,
  // and that press asks for no confirmation.
  EXPECT_NE(game->profile->ActiveRoom(), room->Id);
  // The list is static and may hold entries from earlier page builds. Emptying it here makes the
  // comparison below see only what the second press adds.
  TikoAlbumDisplay::RoomVariants.clear();
  Press("Room action " + room->Id);
  EXPECT_EQ(game->backstageMessage, "Hörraum ist aktiv · du siehst ihn auf der Startseite.");
  EXPECT_EQ(game->profile->ActiveRoom(), room->Id);
  EXPECT_EQ(TikoAlbumDisplay::RoomVariants, std::vector<std::string>{room->Id});
  EXPECT_EQ(TextOf("Room action " + room->Id), "✓ Aktiv");
  EXPECT_FALSE(ButtonOf("Room action " + room->Id)->Interactable());
  ASSERT_NE(game->roomStudioPreview, nullptr);
  EXPECT_EQ(game->roomStudioPreview->Room(), room->Id);
}

}  // namespace
}  // namespace tiko
