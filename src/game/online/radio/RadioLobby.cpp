// The way into the live modes: the modes page (daily gig, own setlist, radio jam, arena), the
// radio lobby with its cover showcase, difficulty choice and start, the lobby's quiet look at
// what the radio plays now, and the home page's radio teaser line.

#include <algorithm>
#include <exception>
#include <functional>

#include "base/Json.h"
#include "base/Text.h"
#include "core/catalog/GameServer.h"
#include "core/radio/RadioStatus.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/library/TikoPreview.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::TextAnchor;

constexpr double kStatusSeconds = 6;
constexpr std::int64_t kStatusBytes = 64 * 1024;
// Two scales share this line: kExtreme and kHard are difficulty levels, kDiamond is a medal value
// as SongMedal returns it. The equal 3s have nothing to do with each other.
constexpr int kExtreme = 3, kHard = 2, kDiamond = 3;

// Indexed by difficulty, so the order must follow levels 0 to 3 and a new level needs its own line
// here.
constexpr const char* kDifficultyHints[] = {
    "Ruhiger Tiko · einzelne Anschläge",
    "Wechselnde Daumen · Halten & Wischen",
    "Dichte Akzente · Doppelnoten & Gesten",
    "Kleine Tasten · Gleitnoten · Kreuzgriffe",
};

}  // namespace

// ---- Modes page ----

void TikoGame::ModesScreen() {
  engine::RectTransform* page = Shell("Spielmodi", "modes", false);
  if (page == nullptr) return;
  Copy("DEIN NÄCHSTER AUFTRITT", *page, 28, 0, 0.81f, 1, 0.05f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  // Builds one large entry and returns its button, so the caller can still name it. Entries start
  // 0.175 apart (0.63, 0.455, 0.28) and are 0.145 high, which leaves a gap of 0.03 between them.
  auto mode = [this, page](const std::string& title, const std::string& line, int size, float y, bool primary,
                           std::function<void()> action) {
    engine::Button* button = ActionButton(title, *page, std::move(action), 0, y, 1, 0.145f, primary);
    CaptionSize(*button, size);
    // The line is a child of the button, so its position and size are relative to the button and
    // not to the page.
    Copy(line, *engine::RectTransform::Of(button->Owner()), 20, 0, 0.07f, 1, 0.22f, false, TextAnchor::MiddleCenter)
        ->SetColor(primary ? ink : gold);
    return button;
  };
  mode("Tages-Gig · Deine Setlist", "3 Songs · weltweite Setlist & Tages-Bonus", 32, 0.63f, true,
       [this] { DailyGigLobbyScreen(); });
  mode("Eigene Setlist · 3 Songs wählen", "Dein eigenes 3-Song-Konzert oder Kapitel-Show", 31, 0.455f, false,
       [this] { OpenCustomSetlistBuilder(0); })
      ->Owner()
      .SetName("Open custom setlist");
  mode("Radio-Jam · 24/7 mitspielen", "Bis zum ersten Fehler · Highscore teilen", 32, 0.28f, false,
       [this] { RadioLobbyScreen(); });
  ActionButton(
      "Live-Stream & Radio-Steuerung  ›", *page, [this] { OpenArena(); }, 0, 0.17f, 1, 0.062f, false)
      ->Owner()
      .SetName("Open Live-Arena");
  ActionButton(
      "Zurück zum Song", *page, [this] { MainMenu(); }, 0, 0.065f, 1, 0.062f, false);
}

// ---- Radio lobby ----

bool TikoGame::RadioExtremeOpen() const {
  // Without a profile extreme stays locked. One qualifying song is enough, so the search ends at
  // the first.
  if (profile == nullptr) return false;
  for (const Song& song : catalog.songs)
    if (profile->SongMedal(song.id, kHard) > kDiamond) return true;
  return false;
}

void TikoGame::RadioLobbyScreen() {
  const bool extremeOpen = RadioExtremeOpen();
  // Must come before the page is built: the hint and the marked button both read difficulty, and
  // with extreme locked there is no fourth button to mark.
  if (difficulty == kExtreme && !extremeOpen) difficulty = kHard;
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform* page = Shell("Radio-Jam", "radio-lobby", false);
  if (page == nullptr) return;
  // Here playing is a catalog index, not the run flag of the same name that StartRadioJam sets. At
  // -1 the selected song lends its cover, and if there is none either, the showcase stays without
  // an image.
  const std::int32_t playing = FindRadioPlayableSongIndex();
  const Song* coverSong = playing >= 0 ? &catalog.songs[static_cast<std::size_t>(playing)] : SelectedSong();
  MenuKicker("MUSIK LÄUFT. DU SPIELST MIT.", *page, 0, 0.856f, 1, 0.03f)->SetAlignment(TextAnchor::MiddleCenter);
  engine::RectTransform* showcase =
      FixedPanel("Radio live cover showcase", *page, TikoMenuDesign::Inset, 0, 0.505f, 1, 0.337f);
  DressMenuSurface(*showcase, true);
  MenuKicker("24/7 · OSTRABEL LIVE-RADIO", *showcase, 0.05f, 0.865f, 0.9f, 0.085f)
      ->SetAlignment(TextAnchor::MiddleCenter);
  radioLobbyCoverImage = coverSong != nullptr ? CoverArt(*showcase, *coverSong, 0.2f, 0.055f, 0.6f, 0.77f) : nullptr;
  // Comes after radioLobbyCoverImage is set for the new page and uses the last known title and
  // cover, so the lobby need not wait for the server's answer.
  UpdateRadioCover(radioLastTitle, radioLastCover);
  // Each opening of the lobby sends its own request, and so does a change of difficulty, because
  // that opens the lobby anew.
  StartRoutine(FetchRadioLobbyStatus());
  RadioLobbyTexts(*page);
  std::string hint = kDifficultyHints[std::clamp(difficulty, 0, kExtreme)];
  // The unlock note is added only on the easiest level and only while extreme is locked. On the
  // other levels the hint stands alone.
  if (difficulty == 0 && !extremeOpen) hint += " · Extrem ab Diamant auf Schwer";
  Copy(hint, *page, 23, 0.01f, 0.274f, 0.98f, 0.03f, false, TextAnchor::MiddleCenter)->SetColor(gold);
  RadioDifficultyButtons(*page, extremeOpen);
  ActionButton(
      "Radio-Jam starten", *page, [this] { BeginRadio(false); }, 0, 0.105f, 1, 0.072f, true);
  ActionButton(
      "Zurück", *page, [this] { MainMenu(); }, 0, 0.025f, 1, 0.055f, false);
}

void TikoGame::RadioLobbyTexts(engine::RectTransform& page) {
  Copy("DEIN LIVE-MOMENT", page, 46, 0, 0.441f, 1, 0.055f, true, TextAnchor::MiddleCenter)->SetColor(cream);
  Copy("Das echte OSTRABEL-Radio.\nVier Spuren. Zwei Daumen.", page, 29, 0.04f, 0.365f, 0.92f, 0.067f, false,
       TextAnchor::MiddleCenter);
  Copy("Original-Charts & Songtexte, wenn passend installiert.\nDer erste Fehler beendet den Jam · Ergebnis teilbar.",
       page, 24, 0.04f, 0.303f, 0.92f, 0.06f, false, TextAnchor::MiddleCenter)
      ->SetColor(muted);
}

// Three or four buttons share one row, so step and width change together. With four, the last
// starts at 3 × 0.248 + 0.015 = 0.759 and ends at 0.994, and 0.013 stays free between neighbours.
void TikoGame::RadioDifficultyButtons(engine::RectTransform& page, bool extremeOpen) {
  const int count = extremeOpen ? 4 : 3;
  const float step = extremeOpen ? 0.248f : 0.335f, width = extremeOpen ? 0.235f : 0.32f;
  for (int i = 0; i < count; ++i) {
    const auto level = static_cast<std::size_t>(i);
    engine::Button* button = ActionButton(
        difficultyNames[level], page,
        [this, i] {
          // Set before the lobby is rebuilt, which takes the hint and the highlighted button from
          // it. The loop index is captured by value, so each button keeps its own level.
          difficulty = i;
          RememberChoice();
          RadioLobbyScreen();
        },
        step * static_cast<float>(i) + 0.015f, 0.215f, width, 0.062f, i == difficulty);
    button->Owner().SetName("Radio difficulty " + difficultyKeys[level]);
    CaptionSize(*button, extremeOpen ? 24 : 27);
  }
}

// Quiet by design: a failed or unreadable answer leaves the lobby as it is. An answer that comes
// once the lobby is gone is dropped: a jam started meanwhile keeps its own last title, by which it
// counts the songs it played.
engine::Routine TikoGame::FetchRadioLobbyStatus() {
  engine::WebRequestOptions options;
  options.url = ConfiguredServer().Origin() + "/api/status";
  options.timeoutSeconds = kStatusSeconds;
  options.maxBytes = kStatusBytes;
  auto request = engine::App::Current()->Web().Send(std::move(options));
  co_await engine::WaitFor{request};
  // The page is compared by name, so an answer also counts when the player has left the lobby and
  // come back while the request was out.
  if (!request->Succeeded() || shellPage != "radio-lobby") co_return;
  RadioStatus status;
  try {
    status = JsonRead<RadioStatus>(request->Body());
  } catch (const std::exception&) {
    co_return;
  }
  // A missing cover and an empty one are treated alike from here on.
  const std::string cover = status.cover.value_or(std::string());
  if (status.title.empty() && cover.empty()) co_return;
  // Title and cover are replaced one by one. An answer with a title but no cover updates
  // radioLastTitle and keeps the earlier radioLastCover.
  if (!status.title.empty()) radioLastTitle = status.title;
  if (!cover.empty()) radioLastCover = cover;
  // Passes on what this answer said, not the stored fields, so one of the two may be empty.
  UpdateRadioCover(status.title, cover);
}

// ---- Home teaser ----

std::string TikoGame::RadioTeaserLine() const {
  // Reads only the state the arena client already holds and sends no request. Without a client,
  // without a state or with a blank title, the general line is used.
  const ArenaState* state = arenaClient != nullptr ? arenaClient->State.get() : nullptr;
  if (state != nullptr && !IsBlank(state->radio.now)) return "LIVE · " + std::string(Trim(state->radio.now)) + "  ›";
  return "LIVE-RADIO · zum Radio-Jam  ›";
}

}  // namespace tiko
