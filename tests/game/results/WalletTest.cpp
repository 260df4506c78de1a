// The wallet page, the spend confirmation and the saving goal on the booted game: the texts the
// player reads, the sheet that answers once, and a saving goal whose save fails.

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/StudioTestSupport.h"
#include "game/results/WalletTexts.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// ---- Credit rows and goal words ----

TEST(WalletCredit, SplitsTheRunsCreditIntoRows) {
  // The reason is cut at " · ", and empty pieces from a leading or trailing separator give no row.
  // Within a piece the amount starts at the last " +", so "A +1 +2 V" becomes the label "A +1" and
  // the amount "+2 V". A piece without an amount keeps its whole text as the label.
  struct Case {
    const char* reason;
    std::vector<wallet::ReceiptPart> parts;
  } cases[] = {
      {"Level 4 +10 V · Erster Abschluss +10 V · ", {{"Level 4", "+10 V"}, {"Erster Abschluss", "+10 V"}}},
      {"Bonus", {{"Bonus", ""}}},
      {" · Gold · Medaille +5 V", {{"Gold", ""}, {"Medaille", "+5 V"}}},
      {"A +1 +2 V", {{"A +1", "+2 V"}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<wallet::ReceiptPart> parts = wallet::SplitCredit(c.reason);
    // Ends the test on a different count, because the loop below would otherwise index past the
    // end of the shorter list.
    ASSERT_EQ(parts.size(), c.parts.size()) << c.reason;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].label, c.parts[i].label) << c.reason;
      EXPECT_EQ(parts[i].amount, c.parts[i].amount) << c.reason;
    }
  }
}

// The tests need a price above zero, for the balance below it and for the fraction. If the
// catalogue has no such item, the exception fails the test with a clear reason.
const BackstageItem& PricedItem() {
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Cost > 0) return item;
  throw std::logic_error("no priced style item");
}

TEST(WalletCredit, SavingGoalWordsFollowTheBalance) {
  const BackstageItem& wish = PricedItem();
  // The balances are derived from the price, so the cases survive a price change. At a price of
  // 60, the second case has 53 V, lacks 7 and has the fraction 53 / 60. A balance of 110 stays at
  // 1, and an owned wish counts as reached even with 0 V.
  std::int32_t cost = wish.Cost;
  struct Case {
    const BackstageItem* wish;
    bool owned;
    std::int32_t balance;
    std::string line, button, caption;
    double fraction;
  } cases[] = {
      {nullptr, false, 5, "Kacheln, Pads und Licht in 3D entdecken", "Wunschstil in 3D aussuchen  ›",
       "Dein nächster Bühnen-Stil  ›", 0},
      {&wish, false, cost - 7, "Noch 7 V bis zu deinem Wunsch", "Mein Sparziel in 3D ansehen  ›",
       "Noch 7 V · " + wish.Name, double(cost - 7) / cost},
      {&wish, false, cost, "Dein neuer Stil wartet", "Jetzt im Studio freischalten  ›",
       "Jetzt freischaltbar · " + wish.Name, 1},
      {&wish, false, cost + 50, "Dein neuer Stil wartet", "Jetzt im Studio freischalten  ›",
       "Jetzt freischaltbar · " + wish.Name, 1},
      {&wish, true, 0, "Bereit für deinen nächsten Song", "Stil in 3D ansehen  ›", "✓ Wunsch erfüllt · " + wish.Name,
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wallet::WishLine(c.wish, c.owned, c.balance), c.line);
    EXPECT_EQ(wallet::WishButton(c.wish, c.owned, c.balance), c.button);
    EXPECT_EQ(wallet::WishCaption(c.wish, c.owned, c.balance), c.caption);
    // `WishFraction` takes a reference, so the case without a wish has to skip it.
    if (c.wish != nullptr) {
      EXPECT_DOUBLE_EQ(wallet::WishFraction(*c.wish, c.owned, c.balance), c.fraction);
    }
  }
  // An old or edited wish that costs nothing counts as reached.
  BackstageItem free = wish;
  // With a price of 0 a plain division would be 0 / 0. The goal must count as full instead, with
  // the same line as an owned wish.
  free.Cost = 0;
  EXPECT_DOUBLE_EQ(wallet::WishFraction(free, false, 0), 1);
  EXPECT_EQ(wallet::WishLine(&free, false, 0), "Bereit für deinen nächsten Song");
}

// ---- On the game ----

class Wallet : public test::StudioGameTest {
 protected:
  // Asks the game each time, so the result turns null as soon as the sheet is closed. Keep the
  // pointer only for comparing, as the sheet may be gone after a tap.
  engine::Object* Sheet() { return game->spendModal != nullptr ? &game->spendModal->Owner() : nullptr; }
  engine::Object* OnSheet(const std::string& name) { return Sheet() ? FindBelow(*Sheet(), name) : nullptr; }
  std::vector<std::string> Texts(engine::Object& root) {
    std::vector<std::string> all;
    for (engine::Text* text : root.GetComponentsInChildren<engine::Text>(true)) all.push_back(text->GetText());
    return all;
  }
  bool Shows(engine::Object& root, const std::string& value) {
    std::vector<std::string> all = Texts(root);
    return std::find(all.begin(), all.end(), value) != all.end();
  }
  bool PageShows(const std::string& value) { return Shows(game->menu->Owner(), value); }
  int Count(const std::string& name) {
    int n = 0;
    Walk(game->menu->Owner(), [&](engine::Object& o) { n += o.Name() == name; });
    return n;
  }
  // Goes through the tree depth first and visits everything below `root`, but not `root` itself.
  static void Walk(engine::Object& root, const std::function<void(engine::Object&)>& visit) {
    for (engine::Object* child : root.Children()) {
      visit(*child);
      Walk(*child, visit);
    }
  }
  // A pending arena action holds back its cost: the balance stays the same, but less of it is
  // available to spend. The assertion makes sure that the profile really accepts the entry as
  // pending.
  void ReserveV(std::int32_t cost) {
    game->profile->arenaPending = {"bounty", "{}", "0123456789abcdef0123456789abcdef", cost};
    ASSERT_TRUE(game->profile->HasArenaPending());
  }
  // The callback keeps the pointer to the counter, so the counter must live as long as the sheet.
  // The callback only counts and takes no V, which leaves the balance at its starting value
  // through all the sheets of a test.
  void OpenSheet(std::int32_t cost, int* runs) {
    game->ConfirmV("Skin freischalten", "Ein neuer Stil für deine Bühne.", cost, [runs] { ++*runs; });
    Frame(30);
  }
  // Two fingers with different ids press the same spot at the same moment, so both taps are under
  // way before the first can close the sheet. The centre is taken beforehand, as the object may
  // not survive the tap.
  void TapTwiceAtOnce(engine::Object& object) {
    engine::Vector2 at = Centre(object);
    double now = engine::Time::RealTime();
    app->Script().Tap(7, at.x, at.y, now, 0.05);
    app->Script().Tap(8, at.x, at.y, now, 0.05);
    Frame(12);
  }
};

TEST_F(Wallet, ConfirmationAnswersOnceAndOnlyWhileTheVAreThere) {
  Boot();
  game->profile->vBalance = 1234;
  game->OpenWallet();
  Frame(60);
  EXPECT_TRUE(PageShows("1.234 V"));
  Screenshot("wallet-page.png");

  int runs = 0, second = 0;
  OpenSheet(60, &runs);
  ASSERT_NE(Sheet(), nullptr);
  // The page groups thousands with a dot, while the sheet writes plain numbers: the balance of
  // 1234 and what would be left, 1234 - 60 = 1174.
  EXPECT_TRUE(Shows(*Sheet(), "1234 V"));
  EXPECT_TRUE(Shows(*Sheet(), "1174 V"));
  Screenshot("wallet-confirm-sheet.png");
  // Kept to show by address that the later steps leave this very sheet open and don't replace it
  // with a new one.
  engine::Object* sheet = Sheet();
  game->ConfirmV("Noch einer", "", 5, [&second] { ++second; });
  EXPECT_EQ(Sheet(), sheet) << "a second request while one is open is dropped";

  // A page rebuilt underneath keeps the sheet.
  game->WalletScreen();
  Frame(2);
  ASSERT_EQ(Sheet(), sheet);
  // The sheet must answer the first of the two taps and ignore the other, so the action runs once.
  TapTwiceAtOnce(*OnSheet("Confirm spend 60 V"));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(Sheet(), nullptr);

  // V reserved by an arena action after the sheet opened: confirming closes it and runs nothing.
  OpenSheet(1220, &runs);
  // The sheet was opened with 1234 V available, enough for 1220. The reserve leaves 1234 - 30 =
  // 1204, so the amount has to be checked again on confirming.
  ReserveV(30);
  Tap(*OnSheet("Confirm spend 1220 V"));
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(runs, 1);

  // Opened without enough available V, the confirm button does not react.
  OpenSheet(1210, &runs);
  // The reserve is still in place: 1204 V are available, 6 too few for 1210.
  EXPECT_FALSE(OnSheet("Confirm spend 1210 V")->GetComponent<engine::Button>()->Interactable());
  Tap(*OnSheet("Confirm spend 1210 V"));
  EXPECT_NE(Sheet(), nullptr);

  // The back key closes the sheet and leaves the page as it is.
  PressEscape();
  EXPECT_EQ(Sheet(), nullptr);
  EXPECT_EQ(game->shellPage, "wallet");
  OpenSheet(10, &runs);
  Tap(*OnSheet("Cancel V expenditure"));
  EXPECT_EQ(Sheet(), nullptr);
  // Still the one run from the double tap: neither the refused confirmation, the inert button,
  // Escape nor Cancel runs the action.
  EXPECT_EQ(runs, 1);
}

TEST_F(Wallet, ShowsTheNewestCreditRowByRow) {
  Boot();
  TikoRun older, newest, empty;
  older.vEarned = 5;
  older.vReason = "Alt +5 V";
  newest.vEarned = 20;
  newest.vBefore = 30;
  newest.vReason = "Level 4 +10 V · Erster Abschluss +10 V · ";
  empty.vEarned = 0;
  // The newest run stands first. It earned nothing, so the page passes over it and shows the next
  // one with a credit, leaving "Alt" out.
  game->profile->runs = {empty, newest, older};
  game->OpenWallet();
  Frame(2);
  EXPECT_EQ(Count("V receipt entry"), 2);
  EXPECT_TRUE(PageShows("Level 4"));
  EXPECT_TRUE(PageShows("Erster Abschluss"));
  EXPECT_TRUE(PageShows("SONG-GUTSCHRIFT · +20 V"));
  // The balance before the run plus its credit: 30 + 20 = 50.
  EXPECT_TRUE(PageShows("Damals: 30 → 50 V"));
  EXPECT_FALSE(PageShows("Alt"));
  EXPECT_EQ(Count("Lounge credit receipt"), 0);

  // From the result page: that run's credit, also when it earned nothing.
  game->lastRun = empty;
  // With this origin the page shows `lastRun` and doesn't search the list for a run that earned
  // something. `WalletScreen` then rebuilds the page with the origin just set.
  game->walletOrigin = "result";
  game->WalletScreen();
  Frame(2);
  EXPECT_TRUE(PageShows("DEINE LETZTE GUTSCHRIFT"));
  EXPECT_EQ(Count("No V credit yet"), 1);
  EXPECT_EQ(Count("V receipt entry"), 0);
}

TEST_F(Wallet, LoungeReceiptNamesARevive) {
  Boot();
  // The time of the last credit is set along with the amounts. The previous test has no lounge
  // credit and shows no such receipt.
  game->profile->loungeLastCreditUtc = 1700000000;
  game->profile->loungeLastCredit = 25;
  game->profile->loungeBalanceBefore = 40;
  game->profile->loungeLastOrigin = "Revive";
  game->OpenWallet();
  Frame(2);
  EXPECT_EQ(Count("Lounge credit receipt"), 1);
  EXPECT_TRUE(PageShows("Gratis-Wiederbelebung"));
  // 40 V before plus the credit of 25 gives 65. The origin "Revive" is turned into the German
  // wording checked above.
  EXPECT_TRUE(PageShows("40 → 65 V · bereits gutgeschrieben"));
}

TEST_F(Wallet, SavingGoalThatCannotBeSavedKeepsTheOldGoal) {
  Boot();
  const BackstageItem& wish = PricedItem();
  // Writes the file once while saves still work, so there is a good state to compare with after
  // the failure.
  game->profile->Save();
  std::string before = ProfileBytes();
  FailSaves();
  game->SaveWish(wish.Key());
  Frame(2);
  EXPECT_EQ(game->backstageMessage, "Sparziel nicht gespeichert · bitte erneut versuchen.");
  // A failed save must also take back the goal in memory, or the page would show one that is gone
  // after a restart.
  EXPECT_EQ(game->profile->vWish, "");
  EXPECT_EQ(ProfileBytes(), before);

  // Removes the observer that throws, so the same call can now succeed.
  game->profile->ObserveSaves(nullptr);
  game->SaveWish(wish.Key());
  EXPECT_EQ(game->backstageMessage, "Sparziel gemerkt · dein Fortschritt steht im V-Tresor.");
  EXPECT_EQ(game->profile->vWish, wish.Key());
  // Asking for the goal that is already kept gives a message of its own.
  game->SaveWish(wish.Key());
  EXPECT_EQ(game->backstageMessage, "Dieses Ziel ist bereits gemerkt oder freigeschaltet.");

  // The wallet opens the studio on the wish's item and tab.
  game->backstageSelection = "note:classic";
  // Tab 4 is none of the tabs a style item can lead to, so the check below passes only if the
  // wallet's button really sets the tab.
  game->backstageTab = 4;
  game->OpenWallet();
  Frame(2);
  EXPECT_TRUE(PageShows(wish.Name));
  Tap(*Find("Saving goal button"));
  EXPECT_EQ(game->shellPage, "backstage");
  EXPECT_EQ(game->backstageSelection, wish.Key());
  // Maps the item's group to its tab: note 0, pad 1, hit 2, and the remaining group 3.
  EXPECT_EQ(game->backstageTab, wish.Group == "note" ? 0 : wish.Group == "pad" ? 1 : wish.Group == "hit" ? 2 : 3);
}

TEST_F(Wallet, EveryExitLeadsBackWhereTheWalletWasOpened) {
  Boot();
  // Each case opens a page and names the one that Escape must return to after a visit to the
  // wallet.
  struct Case {
    std::function<void()> open;
    std::string page;
  } cases[] = {
      {[this] { game->MainMenu(); }, "home"},
      {[this] { game->ProgressScreen(); }, "progress"},
      {[this] { game->Collection(); }, "collection"},
  };
  for (const Case& c : cases) {
    c.open();
    Frame(2);
    game->OpenWallet();
    Frame(2);
    ASSERT_EQ(game->shellPage, "wallet");
    PressEscape();
    EXPECT_EQ(game->shellPage, c.page);
  }

  // Result → wallet → studio → wallet → result.
  TikoRun run;
  run.song = "ketra-lom";
  run.vEarned = 0;
  game->lastRun = run;
  game->ResultScreen();
  Frame(2);
  ASSERT_EQ(game->shellPage, "result");
  game->OpenWallet();
  Frame(2);
  // The origin must survive the trip into the studio and back. If the wallet took the studio as
  // its origin, Escape would go back and forth between the two and never reach the result.
  EXPECT_TRUE(game->WalletFromResult());
  Tap(*Find("Wallet studio"));
  ASSERT_EQ(game->shellPage, "backstage");
  game->OpenWallet();  // the wallet chip inside the studio keeps the wallet's own origin
  Frame(2);
  EXPECT_TRUE(game->WalletFromResult());
  game->OpenBackstage();
  Frame(2);
  // Each Escape goes back one step: the studio returns to the wallet it was opened from, and the
  // wallet to the result.
  PressEscape();
  EXPECT_EQ(game->shellPage, "wallet");
  PressEscape();
  EXPECT_EQ(game->shellPage, "result");
}

}  // namespace
}  // namespace tiko
