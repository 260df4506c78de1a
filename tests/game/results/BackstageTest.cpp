// The backstage studio on the booted game: purchases and equips through the profile's
// transactions (a failed save changes nothing on disk or on screen), tab switches, the saving-goal
// button, the VIP rows and the soft disc sprite.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render/Texture2D.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/platform/TikoHaptics.h"
#include "game/results/StudioTestSupport.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Runs the backstage studio through the profile's transactions and compares three places after
// each: the profile in memory, its saved bytes and the texts on the page. BackstageAction ties
// them together by running an action and turning its outcome into a message: success, refusal when
// it returns false, or this text when the save fails. Tests that expect a failure must record the
// state before FailSaves, as no save succeeds after it. The remaining tests cover tab choice, page
// origin and the disc sprite.
constexpr const char* kNotSaved = "Nicht gespeichert · dein V-Guthaben bleibt erhalten.";

// Takes the first match in list order, so the tests name no particular item. It throws when there
// is none, because a reference cannot stand for nothing.
const BackstageItem& PricedItem(const std::string& group) {
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Group == group && item.Cost > 0) return item;
  throw std::logic_error("no priced item in " + group);
}

const BackstageItem& FreeItem(const std::string& group) {
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Group == group && item.Cost <= 0) return item;
  throw std::logic_error("no free item in " + group);
}

class Backstage : public test::StudioGameTest {
 protected:
  // Saves once, so there is a stored profile whose bytes can be read and compared.
  void Boot() {
    StudioGameTest::Boot();
    game->profile->Save();
  }
  // A button that was never built and one that is switched off both count as not shown.
  bool WishButtonShown() {
    engine::Object* wish = Find("Studio saving goal");
    return wish != nullptr && wish->ActiveSelf();
  }
};

TEST_F(Backstage, APurchaseThroughTheConfirmationIsSavedAndAnswered) {
  Boot();
  const BackstageItem& item = PricedItem("note");
  // Five more than the price, so the balance left over shows that exactly the cost was taken.
  game->profile->vBalance = item.Cost + 5;
  game->OpenBackstage();
  Frame(30);
  Screenshot("studio-tab-0.png");
  // This press only opens the confirmation; the V is spent by ConfirmSpend.
  Press("Buy equip " + item.Key());
  Frame(30);
  Screenshot("studio-confirm-sheet.png");
  ConfirmSpend(item.Cost);
  Frame(2);
  EXPECT_EQ(game->backstageMessage, "Freigeschaltet · jetzt auswählen.");
  EXPECT_EQ(game->celebration->LastCue, "confirm");
  EXPECT_EQ(game->haptics->LastPattern(), 2);
  EXPECT_EQ(game->profile->vBalance, 5);
  EXPECT_TRUE(game->profile->Owns(item.Key()));
  EXPECT_EQ(TextOf("Buy equip " + item.Key()), "Auswählen");
  // Read from storage, as the profile in memory would look the same if the save had not happened.
  std::string saved = ProfileBytes();
  EXPECT_NE(saved.find(item.Key()), std::string::npos);

  // Equipping is the next tap; equipping again is refused by the profile.
  Press("Buy equip " + item.Key());
  EXPECT_EQ(game->backstageMessage, "Stil ist aktiv.");
  EXPECT_TRUE(game->Equipped(item));
  EXPECT_FALSE(ButtonOf("Buy equip " + item.Key())->Interactable());
  // An action that returns false is a refusal and not a failed save, so it gets its own message
  // and the success text is dropped.
  game->BackstageAction([] { return false; }, "nie");
  EXPECT_EQ(game->backstageMessage, "Nicht möglich · bereits frei, noch nicht gemeistert oder zu wenig V.");
}

TEST_F(Backstage, APurchaseWhoseSaveFailsChangesNothing) {
  Boot();
  const BackstageItem& item = PricedItem("pad");
  const ListeningRoom* room = nullptr;
  // There is no break, so the last room with a price is taken.
  for (const ListeningRoom& r : TikoListeningRooms::All())
    if (r.Cost > 0) room = &r;
  ASSERT_NE(room, nullptr);
  game->profile->vBalance = item.Cost + 40;
  // The room is owned beforehand. Otherwise equipping it would be refused for being locked, and
  // the failed save would never be reached.
  game->profile->unlockedRooms.push_back(room->Id);
  game->profile->Save();
  // Tab 1 shows the pads; the purchase button read in the loop belongs to a pad and must be on the
  // page.
  game->backstageTab = 1;
  game->OpenBackstage();
  Frame(2);
  // Taken after the last good save and before saves start to fail, so any difference later comes
  // from the actions under test.
  std::string before = ProfileBytes();
  std::int32_t balance = game->profile->vBalance;
  std::string room0 = game->profile->equippedRoom, pad0 = game->profile->equippedPadSkin;
  FailSaves();

  struct Case {
    const char* name;
    std::function<bool()> action;
  } cases[] = {
      {"buy", [&] { return game->profile->BuyCosmetic(item.Key(), true); }},
      {"room", [&] { return game->profile->EquipRoom(room->Id, true); }},
      {"wish", [&] { return game->profile->SetWish(item.Key(), true); }},
  };
  // The cases share one profile, so something left behind by one would also show up in the checks
  // of the next.
  for (const Case& c : cases) {
    game->BackstageAction(c.action, "geschafft");
    Frame(2);
    EXPECT_EQ(game->backstageMessage, kNotSaved) << c.name;
    EXPECT_EQ(ProfileBytes(), before) << c.name;
    EXPECT_EQ(game->profile->vBalance, balance) << c.name;
    EXPECT_FALSE(game->profile->Owns(item.Key())) << c.name;
    EXPECT_EQ(game->profile->equippedRoom, room0) << c.name;
    EXPECT_EQ(game->profile->equippedPadSkin, pad0) << c.name;
    EXPECT_EQ(game->profile->vWish, "") << c.name;
    EXPECT_EQ(TextOf("Buy equip " + item.Key()), "Öffnen · " + std::to_string(item.Cost) + " V") << c.name;
    EXPECT_EQ(TextOf("Studio notice"), kNotSaved) << c.name;
  }
}

TEST_F(Backstage, TabsSelectTheEquippedItemAndHideTheSavingGoalWhereItCannotApply) {
  Boot();
  const BackstageItem& note = PricedItem("note");
  game->OpenBackstage();
  Frame(2);
  game->PreviewBackstage(note);
  Frame(2);
  EXPECT_TRUE(WishButtonShown());
  EXPECT_EQ(game->backstageMessage, "Vorschau · " + note.Name);

  game->SwitchStudioCategory(1);
  Frame(2);
  const BackstageItem* pad = BackstageStyles::Find(game->backstageSelection);
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->Group, "pad");
  EXPECT_TRUE(game->Equipped(*pad));

  // An equipped id that names no pad falls back to the group's free item.
  game->profile->equippedPadSkin = "nirgends";
  // Moves the selection away from the pads again, so the switch has to choose by the equipped id
  // and cannot keep what was selected.
  game->backstageSelection = note.Key();
  game->SwitchStudioCategory(1);
  EXPECT_EQ(game->backstageSelection, BackstageStyles::Get("pad", "nirgends")->Key());

  game->PreviewBackstage(FreeItem("hit"));
  EXPECT_FALSE(WishButtonShown()) << "free item";
  // The note alone would show the button, as it did at the start. Selecting it before each switch
  // proves that the tab hides the button.
  for (std::int32_t tab : {4, 5}) {
    game->backstageSelection = note.Key();
    game->SwitchStudioCategory(tab);
    Frame(2);
    EXPECT_FALSE(WishButtonShown()) << "tab " << tab;
  }
}

TEST_F(Backstage, VipRowsOfOpenStepsDoNotReact) {
  Boot();
  game->OpenBackstage();
  game->SwitchStudioCategory(3);
  Frame(30);
  Screenshot("studio-tab-3.png");
  const Song* song = game->SelectedSong();
  ASSERT_NE(song, nullptr);
  ASSERT_NE(Find("VIP normal button"), nullptr);
  // The fresh profile decides whether normal is already open, so the checks follow either state
  // and the purchase runs only when there is something to buy.
  bool normalOpen = game->profile->CanPlay(song->id, 1);
  EXPECT_EQ(TextOf("VIP normal button"), normalOpen ? "Normal · bereits frei" : "VIP · Normal öffnen · 40 V");
  EXPECT_EQ(ButtonOf("VIP normal button")->Interactable(), !normalOpen);
  game->profile->vBalance = 100;
  if (!normalOpen) {
    Press("VIP normal button");
    ConfirmSpend(40);
    EXPECT_EQ(game->backstageMessage, "Normal freigeschaltet.");
    EXPECT_EQ(TextOf("VIP normal button"), "Normal · bereits frei");
    EXPECT_FALSE(ButtonOf("VIP normal button")->Interactable());
  }
}

TEST_F(Backstage, NothingOpensDuringARunAndExitsReturnToTheOrigin) {
  Boot();
  game->ProgressScreen();
  Frame(2);
  // A running song blocks the page: the call returns with the progress page still in front.
  game->playing = true;
  game->OpenBackstage();
  EXPECT_EQ(game->shellPage, "progress");
  game->playing = false;
  game->OpenBackstage();
  Frame(2);
  ASSERT_EQ(game->shellPage, "backstage");
  game->SwitchStudioCategory(2);  // re-opening inside keeps the origin
  PressEscape();
  EXPECT_EQ(game->shellPage, "progress");
  // Opens the same studio directly on the stage tab, and leaving it leads back to the page it was
  // opened from.
  game->OpenStageSettings();
  EXPECT_EQ(game->backstageTab, 4);
  PressEscape();
  EXPECT_EQ(game->shellPage, "progress");
}

TEST(StudioDisc, IsASoftWhiteDisc) {
  // The sprite is held for the whole test because the raw texture pointer below belongs to it.
  std::shared_ptr<engine::Sprite> disc = TikoGame::MakeStudioDisc();
  auto* texture = dynamic_cast<engine::Texture2D*>(disc->texture.get());
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetPixel32(32, 32).a, 255);
  // The alpha is 255 in the middle, 126 of 255 at the middle of the right edge and 0 in the
  // corners, which gives the disc its soft rim.
  EXPECT_EQ(texture->GetPixel32(63, 32).a, 126);
  for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) EXPECT_EQ(texture->GetPixel32(x, y).a, 0);
  EXPECT_EQ(texture->GetPixel32(32, 32).r, 255);
}

}  // namespace
}  // namespace tiko
