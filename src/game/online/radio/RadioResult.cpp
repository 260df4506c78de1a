// The page after a radio jam: how long the player stayed in the flow, score and figures, what the
// jam paid, the way to the livestream, and the offers to jam on or to play the recognised song on
// the stage.

#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::TextAnchor;

// Whole numbers with German grouping, so 12345 reads 12.345.
std::string Grouped(std::int32_t value) { return NumberFormat::German().Format(static_cast<double>(value), "N0"); }

}  // namespace

void TikoGame::RadioResultScreen() {
  // The page lives entirely on the receipt, which BeginRadio clears. Without one there is nothing
  // to show, and the lobby opens instead.
  if (!radioReceipt) return RadioLobbyScreen();
  // Works on a copy, so all parts of the page show the same run even if the receipt is reset or
  // replaced.
  const TikoRun run = *radioReceipt;
  engine::RectTransform* page = Shell("Dein Radio-Jam", "radio-result", false);
  if (page == nullptr) return;
  ApplyRadioBackdropTexture(radioActiveCover);
  Copy("DEIN RADIO. DEIN ZELM.", *page, 25, 0, 0.845f, 1, 0.04f, true, TextAnchor::MiddleCenter)->SetColor(gold);
  Copy(Duration(run.radioSeconds) + " im Flow", *page, 50, 0, 0.773f, 1, 0.07f, true, TextAnchor::MiddleCenter);
  const std::string level = difficultyNames[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))];
  // The ending is not stored but read from the misses: a single one means the jam was knocked out,
  // none means the player ended it.
  const std::string ending = run.misses > 0 ? "K.O. beim ersten Fehler" : "selbst beendet";
  Copy(level + " · " + std::to_string(run.radioTracks) + " Titel · " + ending, *page, 24, 0, 0.727f, 1, 0.037f, false,
       TextAnchor::MiddleCenter)
      ->SetColor(muted);
  RadioResultSummary(*page, run);
  RadioResultRewards(*page, run);
  RadioResultButtons(*page, run);
}

void TikoGame::RadioResultSummary(engine::RectTransform& page, const TikoRun& run) {
  // The parts of this page are placed by fixed fractions and must be moved together. This panel
  // covers 0.485 to 0.701, the hit line below ends at 0.472, and the rewards panel ends at 0.412.
  engine::RectTransform* summary = FixedPanel("Radio performance summary", page, panelColor, 0, 0.485f, 1, 0.216f);
  FinishPanel(*summary, true);
  Copy(Grouped(run.score), *summary, 54, 0.035f, 0.57f, 0.93f, 0.35f, true, TextAnchor::MiddleCenter)->SetColor(gold);
  Copy("PUNKTE", *summary, 20, 0.035f, 0.45f, 0.93f, 0.14f, false, TextAnchor::MiddleCenter)->SetColor(muted);
  // Three columns of width 0.3 start at 0.025, 0.35 and 0.675, which leaves 0.025 between them and
  // at both edges.
  RadioStat(*summary, NumberFormat::German().Format(run.accuracy, "0.0") + " %", "Genauigkeit", 0.025f);
  RadioStat(*summary, Grouped(run.combo), "Beste Kombo", 0.35f);
  RadioStat(*summary, Grouped(run.misses), "Verpasst", 0.675f);
  Copy("Perfect+ " + std::to_string(run.perfectPlus) + "   ·   Perfect " + std::to_string(run.perfect) + "   ·   Gut " +
           std::to_string(run.good),
       page, 22, 0, 0.437f, 1, 0.035f, false, TextAnchor::MiddleCenter)
      ->SetColor(cream);
}

// Puts the value above its caption in one column. The width is fixed here, so callers choose only
// the left edge.
void TikoGame::RadioStat(engine::RectTransform& parent, const std::string& value, const std::string& caption, float x) {
  Copy(value, parent, 31, x, 0.18f, 0.3f, 0.26f, true, TextAnchor::MiddleCenter);
  Copy(caption, parent, 20, x, 0.035f, 0.3f, 0.15f, false, TextAnchor::MiddleCenter)->SetColor(muted);
}

// XP and V are what this run earned, while the balance is read from the profile as it stands when
// the page is built. The page therefore needs a profile.
void TikoGame::RadioResultRewards(engine::RectTransform& page, const TikoRun& run) {
  engine::RectTransform* rewards = FixedPanel("Radio earned rewards", page, panelColor, 0, 0.307f, 1, 0.105f);
  FinishPanel(*rewards, true);
  Copy("+" + std::to_string(run.xp) + " XP   ·   +" + std::to_string(run.vEarned) + " V", *rewards, 37, 0.04f, 0.45f,
       0.92f, 0.47f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  std::string active = Duration(run.radioActiveSeconds) + " aktiv gespielt";
  // Season points are named only when the run brought some, so no "+0 SP" appears.
  if (run.seasonPoints > 0) active += " · Season +" + std::to_string(run.seasonPoints) + " SP";
  active += " · Konto V " + std::to_string(profile->vBalance);
  Copy(active, *rewards, 22, 0.04f, 0.06f, 0.92f, 0.33f, false, TextAnchor::MiddleCenter)->SetColor(muted);
}

void TikoGame::RadioResultButtons(engine::RectTransform& page, const TikoRun& run) {
  if (ArenaResultEligible()) {
    // Sharing changes only the caption. The button opens the same broadcast page before and after,
    // and its object name stays the same too.
    const std::string caption =
        profile->ArenaShared(run.id) ? "✓ Veröffentlicht · Status ansehen" : "Im Livestream posten  ›";
    engine::Button* post = ActionButton(
        caption, page, [this] { OpenResultBroadcast(); }, 0, 0.205f, 1, 0.07f, true);
    post->Owner().SetName("Radio result livestream post");
    CaptionSize(*post, 29);
  } else {
    // Takes the place of the post button at the same height, so the buttons below do not move.
    Copy("Zum Teilen mindestens 10 Sekunden spielen und eine Note treffen.", page, 22, 0, 0.205f, 1, 0.065f, false,
         TextAnchor::MiddleCenter)
        ->SetColor(muted);
  }
  // Called without a title, the search may use the current lyric cue, the live or last title, or
  // the last playable song. It gives -1 when none of these leads to a catalog song.
  const std::int32_t index = FindRadioPlayableSongIndex();
  auto again = [this] { RadioLobbyScreen(); };
  if (index < 0) {
    ActionButton("Weiterjammen", page, again, 0, 0.111f, 1, 0.065f, false)->Owner().SetName("Radio result play again");
  } else {
    // With a recognised song the row is split: 0.45 for jamming on, a gap of 0.02 and 0.53 for the
    // song. Without one, the first button takes the full width.
    engine::Button* jam = ActionButton("Weiterjammen", page, again, 0, 0.111f, 0.45f, 0.065f, false);
    jam->Owner().SetName("Radio result play again");
    CaptionSize(*jam, 23);
    const Song& song = catalog.songs[static_cast<std::size_t>(index)];
    // The action keeps the index and not the song reference, so it relies on the catalog keeping
    // its order while the page is open.
    engine::Button* stageSong = ActionButton(
        "▶ „" + song.title + "“ ›", page, [this, index] { PlayRadioSongOnStage(index); }, 0.47f, 0.111f, 0.53f, 0.065f,
        false);
    stageSong->Owner().SetName("Radio result play stage song");
    if (auto* label = stageSong->Owner().GetComponentInChildren<engine::Text>(true)) {
      label->SetFontSize(21);
      // Song titles vary in length, so the caption may shrink from 21 down to 15 to fit its half
      // of the row.
      label->SetBestFit(true, 15, 21);
    }
  }
  ActionButton(
      "Zur Songauswahl", page, [this] { MainMenu(); }, 0, 0.025f, 1, 0.055f, false);
}

}  // namespace tiko
