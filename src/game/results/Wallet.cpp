// The wallet page: the balance, the saving goal, the lounge card, the latest bookings with the last
// run's itemised credit, and the achievements still to earn.

#include <algorithm>

#include "base/Clock.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/ResultTexts.h"
#include "game/results/WalletTexts.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoAchievements.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

constexpr engine::Color kTrack{0.19f, 0.21f, 0.21f, 1};

// Lets touches pass through a decorative panel to whatever lies behind it. A panel without an
// image is left as it is.
void IgnoreTouches(RectTransform& rect) {
  if (auto* image = rect.Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
}

// An aborted run does not count, even if it carries an amount.
bool Credited(const TikoRun& run) { return !run.aborted && run.vEarned > 0; }

std::string Plain(std::int64_t value) { return std::to_string(value); }

std::string CreditTitle(const TikoRun& run) {
  // Without an earned amount the title stays neutral instead of announcing +0 V.
  return run.vEarned < 1 ? "DEINE LETZTE GUTSCHRIFT" : "SONG-GUTSCHRIFT · +" + Plain(run.vEarned) + " V";
}

// The balance right after that run, not today's. Widening before the addition keeps a sum above
// 2,147,483,647 from overflowing 32 bits.
std::int64_t CreditSum(const TikoRun& run) { return static_cast<std::int64_t>(run.vBefore) + run.vEarned; }

}  // namespace

// ---- Opening and closing ----

bool TikoGame::WalletFromResult() const { return walletOrigin == "result"; }

// Example: a wallet opened from "progress" leads to the studio and back again. The studio's origin
// is then "wallet", so walletOrigin stays "progress" and closing still goes there. If the studio
// was opened from "collection" instead, the wallet takes over "collection". Reopening while the
// wallet is already showing changes nothing.
void TikoGame::OpenWallet() {
  if (playing || preparing) return;
  // From the studio the wallet takes the studio's origin, so its back never leads into the studio;
  // a studio opened from the wallet leaves the wallet's own origin as it was.
  if (shellPage != "wallet" && !(BackstageOpen() && backstageOrigin == "wallet"))
    walletOrigin = BackstageOpen() ? backstageOrigin : shellPage;
  WalletScreen();
}

// Mirrors the origins that OpenWallet stores. An origin not named here, an empty one included,
// ends in the main menu.
void TikoGame::CloseWallet() {
  if (WalletFromResult()) return ResultScreen();
  if (walletOrigin == "collection") return Collection();
  if (walletOrigin == "progress") return ProgressScreen();
  MainMenu();
}

// ---- The page ----

void TikoGame::WalletScreen() {
  if (playing || preparing) return;
  // The wallet can be entered from the studio, so the studio's test flag and mask are put back
  // before the new page is built.
  studioTest = false;
  RestoreStudioMask();
  // Coming from a result, the stage is only hidden and StopGameplay is not called, because
  // CloseWallet goes back to that result and the credit section reads its run.
  if (WalletFromResult()) {
    if (stage != nullptr) stage->SetVisible(false);
  } else {
    StopGameplay();
  }
  RectTransform* body = Shell("Deine V. Dein Stil.", "wallet", false);
  if (body == nullptr || profile == nullptr) return;
  // Message and kicker share the same strip under the title, so only one of them may be drawn.
  if (walletMessage.empty()) {
    MenuKicker("ERSPIELT · FÜR DEINEN NÄCHSTEN STIL", *body, 0, 0.872f, 1, 0.026f);
  } else {
    Copy(walletMessage, *body, 20, 0, 0.872f, 1, 0.024f, false, TextAnchor::MiddleLeft)->SetColor(gold);
  }
  BuildWalletBalance(*body);
  BuildWalletWish(*body);
  BuildLoungeWalletCard(*body);
  RectTransform* list = Scroller(*body, 0.115f, 0.337f);
  BuildArenaEntry(*list);
  BuildArenaWalletReceipts(*list);
  BuildLoungeWalletReceipt(*list);
  BuildWalletCredit(*list);
  BuildWalletChances(*list);
  ActionButton(
      "Backstage-Studio öffnen", *body, [this] { OpenWishPreview(); }, 0, 0.04f, 0.66f, 0.064f, true)
      ->Owner()
      .SetName("Wallet studio");
  ActionButton(
      "Zurück", *body, [this] { CloseWallet(); }, 0.69f, 0.04f, 0.31f, 0.064f, false)
      ->Owner()
      .GetComponentInChildren<engine::Text>()
      ->SetFontSize(26);
}

// The large figure is the live balance with digit grouping, whereas the receipts further down
// print their amounts without it.
void TikoGame::BuildWalletBalance(RectTransform& body) {
  RectTransform* card = FixedPanel("V wallet balance", body, TikoMenuDesign::Inset, 0, 0.72f, 1, 0.155f);
  DressMenuSurface(*card, true);
  IgnoreTouches(*card);
  AddVSeal(*card, 0.03f, 0.075f, 0.265f, 0.85f);
  Copy("DEIN ERSPIELTES GUTHABEN", *card, 23, 0.32f, 0.7f, 0.66f, 0.2f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(results::Grouped(profile->vBalance) + " V", *card, 72, 0.32f, 0.28f, 0.66f, 0.42f, true, TextAnchor::MiddleLeft)
      ->Owner()
      .SetName("Wallet balance");
  Copy("Für deinen nächsten Bühnenmoment", *card, 23, 0.32f, 0.08f, 0.66f, 0.2f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
}

// Handles three cases: no wish, a wish still being saved for, and a wish already owned. The wallet
// text helpers receive the same wish, fulfilled flag and balance, so line, bar and button cannot
// disagree about the case.
void TikoGame::BuildWalletWish(RectTransform& body) {
  const BackstageItem* wish = profile->Wish();
  // Tests for a wish first, as its key cannot be read from a null pointer.
  bool fulfilled = wish != nullptr && profile->Owns(wish->Key());
  std::int32_t balance = profile->vBalance;
  RectTransform* card = FixedPanel("V saving goal", body, TikoMenuDesign::Surface, 0, 0.352f, 1, 0.183f);
  DressMenuSurface(*card, false);
  IgnoreTouches(*card);
  std::string heading = fulfilled ? "DEIN WUNSCH IST ERFÜLLT"
                        : wish    ? "DEIN PERSÖNLICHES SPARZIEL"
                                  : "WOFÜR SPIELST DU WEITER?";
  Copy(heading, *card, 22, 0.055f, 0.83f, 0.68f, 0.13f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  // Without a wish a fixed note style fills the picture, so the card is not left with an empty
  // corner.
  const BackstageItem* shown = wish != nullptr ? wish : BackstageStyles::Find("note:obsidian");
  StylePortrait(*card, shown, 0.745f, 0.275f, 0.205f, 0.5f, "Your next studio style");
  engine::Text* name = Copy(wish ? wish->Name : "Dein nächster Bühnen-Stil", *card, 33, 0.055f, 0.6f, 0.68f, 0.22f,
                            true, TextAnchor::MiddleLeft);
  // Item names vary in length; the size may shrink from 33 down to 25 to fit the line.
  name->SetBestFit(true, 25, 33);
  name->Owner().SetName("Saving goal name");
  engine::Text* line = Copy(wallet::WishLine(wish, fulfilled, balance), *card, 23, 0.055f, 0.43f, 0.68f, 0.16f, false,
                            TextAnchor::MiddleLeft);
  line->SetColor(muted);
  line->Owner().SetName("Saving goal line");
  // A bar needs a goal, so it is left out when there is no wish.
  if (wish != nullptr) {
    RectTransform* track = FixedPanel("Saving goal track", *card, kTrack, 0.055f, 0.245f, 0.89f, 0.035f);
    IgnoreTouches(*track);
    auto fraction = static_cast<float>(wallet::WishFraction(*wish, fulfilled, balance));
    // The bar is a child of the track, so the fraction serves directly as its width: 0.4 fills 40
    // % of the track.
    IgnoreTouches(*FixedPanel("Saving goal progress", *track, gold, 0, 0, fraction, 1));
  }
  engine::Button* button = ActionButton(
      wallet::WishButton(wish, fulfilled, balance), *card, [this] { OpenWishPreview(); }, 0.055f, 0.035f, 0.89f, 0.17f,
      true);
  button->Owner().SetName("Saving goal button");
  button->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(23);
}

// ---- Lounge ----

void TikoGame::BuildLoungeWalletCard(RectTransform& body) {
  bool open = profile->LoungeAvailable(profile->TimeSource().UnixSeconds());
  // The whole card is the button, with an empty label of its own and three texts laid over it.
  // Button and caption are kept in members, which point to the latest build of this page.
  walletLoungeButton = ActionButton(
      "", body, [this] { OpenLiveLounge(false); }, 0, 0.555f, 1, 0.145f, true);
  walletLoungeButton->Owner().SetName("Wallet Live-Lounge");
  // A closed lounge stays visible but cannot be pressed, and the caption explains the wait.
  walletLoungeButton->SetInteractable(open);
  RectTransform& card = *RectTransform::Of(walletLoungeButton->Owner());
  Copy("OSTRABEL Live-Lounge · +25 Gratis-V", card, 30, 0.05f, 0.64f, 0.9f, 0.26f, true, TextAnchor::MiddleLeft)
      ->SetColor(ink);
  Copy("60 Sek. Musik · bis zu +5 Bonus-V im Takt erspielen", card, 22, 0.05f, 0.39f, 0.9f, 0.22f, false,
       TextAnchor::MiddleLeft)
      ->SetColor(ink);
  walletLoungeCaption = Copy(open ? "In die Lounge eintauchen  ›" : "Kurze Zugabe-Pause · gleich wieder verfügbar",
                             card, 24, 0.05f, 0.1f, 0.9f, 0.24f, true, TextAnchor::MiddleLeft);
  walletLoungeCaption->SetColor(ink);
}

void TikoGame::BuildLoungeWalletReceipt(RectTransform& list) {
  // No credit time means that the lounge has not paid out yet, so there is no receipt to show.
  if (profile->loungeLastCreditUtc <= 0) return;
  RectTransform* row = Row(list, "Lounge credit receipt", 140);
  AddVSeal(*row, 0.025f, 0.12f, 0.14f, 0.76f);
  Copy("Live-Lounge · +" + Plain(profile->loungeLastCredit) + " V", *row, 27, 0.2f, 0.64f, 0.77f, 0.3f, true,
       TextAnchor::MiddleLeft)
      ->SetColor(gold);
  std::string origin = profile->loungeLastOrigin == "Revive" ? "Gratis-Wiederbelebung" : "60 Sekunden Musik · +25 V";
  if (profile->loungeLastBonus > 0) origin += " · Groove +5 V";
  Copy(origin, *row, 21, 0.2f, 0.36f, 0.77f, 0.26f, false, TextAnchor::MiddleLeft)->SetColor(cream);
  // Balance after that credit, widened before adding as in CreditSum. With 120 before and a credit
  // of 25 the row reads "120 → 145 V", whatever has been spent since.
  std::int64_t after = static_cast<std::int64_t>(profile->loungeBalanceBefore) + profile->loungeLastCredit;
  Copy(Plain(profile->loungeBalanceBefore) + " → " + Plain(after) + " V · bereits gutgeschrieben", *row, 20, 0.2f,
       0.08f, 0.77f, 0.26f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
}

// ---- Last credit ----

const TikoRun* TikoGame::WalletCreditRun() const {
  // From a result the run just played is returned even if it earned nothing, so the page speaks
  // about that run. Otherwise the first credited run in the profile's order is used. The pointer
  // refers to lastRun or into the profile's list and is good only until those change.
  if (WalletFromResult()) return lastRun ? &*lastRun : nullptr;
  for (const TikoRun& run : profile->runs)
    if (Credited(run)) return &run;
  return nullptr;
}

// Three outcomes: no run at all, a run without a credit, and a credited run with its itemised
// rows. The first two end in the same placeholder under different headings.
void TikoGame::BuildWalletCredit(RectTransform& list) {
  const TikoRun* run = WalletCreditRun();
  if (run == nullptr) {
    ProgressHeading(list, "DEINE LETZTE GUTSCHRIFT", "Dein nächster abgeschlossener Song zählt.");
    return BuildNoWalletCredit(list);
  }
  ProgressHeading(list, CreditTitle(*run),
                  "Damals " + Plain(run->vBefore) + " → " + Plain(CreditSum(*run)) + " V · bereits gutgeschrieben");
  // Reached only from a result, since the search through the profile returns credited runs alone.
  if (!Credited(*run)) return BuildNoWalletCredit(list);
  BuildWalletCreditRows(list, *run);
}

void TikoGame::BuildWalletCreditRows(RectTransform& list, const TikoRun& run) {
  // Splits the stored reason text into one row per part. A part without an amount shows only its
  // label.
  for (const wallet::ReceiptPart& part : wallet::SplitCredit(run.vReason)) {
    RectTransform* row = Row(list, "V receipt entry", 82);
    Copy(part.label, *row, 23, 0.04f, 0, 0.68f, 1, false, TextAnchor::MiddleLeft);
    if (!part.amount.empty())
      Copy(part.amount, *row, 25, 0.73f, 0, 0.23f, 1, true, TextAnchor::MiddleRight)->SetColor(gold);
  }
  RectTransform* total = Row(list, "V receipt total", 95);
  Copy("GESAMT VERDIENT", *total, 25, 0.04f, 0.4f, 0.5f, 0.55f, true, TextAnchor::MiddleLeft);
  // Taken from the run itself and not added up from the rows, so it stays right even if a part has
  // no amount.
  Copy("+" + Plain(run.vEarned) + " V", *total, 34, 0.5f, 0.4f, 0.46f, 0.55f, true, TextAnchor::MiddleRight)
      ->SetColor(gold);
  Copy("Damals: " + Plain(run.vBefore) + " → " + Plain(CreditSum(run)) + " V", *total, 20, 0.04f, 0.05f, 0.92f, 0.33f,
       false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
}

// Stands in for the receipt rows and needs no run, so it works for a new player too.
void TikoGame::BuildNoWalletCredit(RectTransform& list) {
  RectTransform* row = Row(list, "No V credit yet", 125);
  Copy("Abschließen. Medaillen holen. Deinen Stil finden.", *row, 26, 0.04f, 0.5f, 0.92f, 0.4f, true,
       TextAnchor::MiddleLeft);
  Copy("Training bleibt kostenlos. Dein Guthaben bleibt erhalten.", *row, 22, 0.04f, 0.1f, 0.92f, 0.35f, false,
       TextAnchor::MiddleLeft)
      ->SetColor(muted);
}

// ---- Chances ----

void TikoGame::BuildWalletChances(RectTransform& list) {
  ProgressHeading(list, "DEINE NÄCHSTEN CHANCEN", "Die bestehenden Belohnungen · jede einmalige Prämie nur einmal");
  for (const TikoAchievement& achievement : TikoAchievements::All()) {
    // Achievements already held are left out, so the list shrinks over time; once all are earned
    // only the heading remains.
    if (std::find(profile->achievements.begin(), profile->achievements.end(), achievement.Id) !=
        profile->achievements.end())
      continue;
    RectTransform* row = Row(list, "Wallet chance " + achievement.Id, 100);
    Copy(achievement.Title, *row, 25, 0.04f, 0.48f, 0.7f, 0.45f, true, TextAnchor::MiddleLeft);
    Copy("+" + Plain(achievement.Reward) + " V", *row, 26, 0.7f, 0.48f, 0.26f, 0.45f, true, TextAnchor::MiddleRight)
        ->SetColor(gold);
    Copy(achievement.Hint, *row, 21, 0.04f, 0.06f, 0.92f, 0.4f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  }
}

}  // namespace tiko
