// The graphics page (the display settings as rows that step through their values, the frame-rate
// target and the last run's frame report) and the help page, whose way back depends on where it
// was opened.

#include <algorithm>
#include <array>

#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// One row of the help page: the title is both the row's name and its gold heading.
struct Gesture {
  const char* title;
  const char* explanation;
};

constexpr std::array<Gesture, 6> kGestures{{
    {"Antippen", "Die Kartenmitte trifft auf die breite goldene Zone. Du kannst auch unterhalb davon tippen."},
    {"Halten", "Tippe an und halte den Daumen liegen, bis das Band durch die Zone gelaufen ist."},
    {"Wischen", "Tippe an und wische kurz in Pfeilrichtung. Nach oben, unten oder in die benachbarte Spur."},
    {"Halten + Wischen",
     "Ein Pfeil am Ende des Bandes kündigt die Richtung an. Halte bis zum Ende, dann wische in diese Richtung. Ab "
     "Normal."},
    {"Kleine Taste",
     "Halb so lang wie eine normale Karte. Mehrere kommen dicht hintereinander auf derselben Spur: Tippe jede "
     "einzeln. Ab Schwer."},
    {"Gleitnote",
     "Tippe an und halte. Das Band schlängelt sich zwischen den beiden Spuren deines Daumens: Führe den Daumen mit, "
     "wenn die Melodie steigt oder fällt. Ab Normal."},
}};

// Indexed by the profile's graphicsQuality. A further entry also needs the clamp to 2 and the
// remainder by 3 in GraphicsSettings changed.
constexpr std::array<const char*, 3> kQualities{"Automatisch", "Stabil", "Hoch"};

std::string OneDecimal(double value) { return NumberFormat::German().Format(value, "0.0"); }

}  // namespace

// Builds a row that is a button as a whole, with its title above its current value. The value is
// plain text fixed at this moment, so an action that changes it has to build the page again to
// show the change.
void TikoGame::Setting(RectTransform& list, const std::string& title, const std::string& value,
                       std::function<void()> action) {
  RectTransform* row = Row(list, title, 150);
  auto* button = row->Owner().AddComponent<engine::Button>();
  button->SetTargetGraphic(row->Owner().GetComponent<engine::Image>());
  // The handler keeps the button as a Ref and tests it before use. MenuClick comes before the
  // action, because the action may rebuild the page this button belongs to.
  button->onClick.Subscribe([this, self = engine::Ref<engine::Button>(button), action = std::move(action)] {
    if (self) MenuClick(*self);
    action();
  });
  Copy(title, *row, 28, 0.055f, 0.56f, 0.83f, 0.3f, true, TextAnchor::MiddleLeft);
  Copy(value, *row, 28, 0.055f, 0.15f, 0.83f, 0.31f, false, TextAnchor::MiddleLeft)->SetColor(gold);
  Glyph("next", *row, muted, 0.9f, 0.37f, 0.06f, 0.26f);
}

// Builds the whole page from the profile. The setting rows share one pattern: change the profile,
// pass the value to performance where it matters there, hand CommitSetting a way to undo it, then
// call this method again.
void TikoGame::GraphicsSettings() {
  RectTransform* page = Shell("Grafik & Bildrate", "graphics", false);
  if (page == nullptr) return;
  RectTransform& list = *Scroller(*page, 0.1f, 0.86f);
  // Keeps a stored value outside the table from indexing past it: -1 shows "Automatisch" and 7
  // shows "Hoch".
  int quality = std::clamp(profile->graphicsQuality, 0, 2);
  Setting(list, "Darstellung", kQualities[static_cast<std::size_t>(quality)], [this] {
    int before = profile->graphicsQuality;
    // Steps 0, 1, 2 and back to 0. The max comes first because a C++ remainder keeps its sign: a
    // stored -3 would otherwise become -2, but now counts as 0 and steps to 1.
    profile->graphicsQuality = (std::max(profile->graphicsQuality, 0) + 1) % 3;
    if (performance != nullptr) performance->SetQuality(profile->graphicsQuality);
    // The undo restores the profile and performance together, so the two do not drift apart. It
    // holds the local "before" by reference and is valid only while this click is still running.
    CommitSetting([&] {
      profile->graphicsQuality = before;
      if (performance != nullptr) performance->SetQuality(before);
    });
    GraphicsSettings();
  });
  Setting(list, "Bildratenziel", profile->limitTo60 ? "Bis 60 FPS" : "Automatisch · bis 120 FPS", [this] {
    profile->limitTo60 = !profile->limitTo60;
    if (performance != nullptr) performance->SetFrameLimit(profile->limitTo60);
    // Flipping a second time restores a two-valued setting, so no earlier value is kept here,
    // unlike for the quality.
    CommitSetting([&] {
      profile->limitTo60 = !profile->limitTo60;
      if (performance != nullptr) performance->SetFrameLimit(profile->limitTo60);
    });
    GraphicsSettings();
  });
  // This setting lives in the profile alone; performance is not told about it here.
  Setting(list, "Bildrate einblenden", profile->showPerformance ? "An" : "Aus", [this] {
    profile->showPerformance = !profile->showPerformance;
    CommitSetting([&] { profile->showPerformance = !profile->showPerformance; });
    GraphicsSettings();
  });
  RectTransform* frames = Row(list, "Bildzeiten", 250);
  // Without a performance object the row still appears and reads a target of 0 FPS.
  int target = performance != nullptr ? performance->Target() : 0;
  Copy("Ziel: " + std::to_string(target) + " FPS", *frames, 36, 0.055f, 0.64f, 0.89f, 0.25f, true,
       TextAnchor::MiddleLeft);
  // Null when there is no performance object or no last run. A run with zero samples is treated
  // the same way below, and the player is asked to play a song instead of seeing empty figures.
  const auto* last = performance != nullptr && performance->Last() ? &*performance->Last() : nullptr;
  std::string measured = last != nullptr && last->samples > 0
                             ? "Letzter Durchlauf: " + OneDecimal(last->fps) + " FPS\n95 % der Bilder unter " +
                                   OneDecimal(last->p95ms) + " ms"
                             : "Spiele einen Song, um deine Bildrate zu messen.";
  Copy(measured, *frames, 28, 0.055f, 0.15f, 0.89f, 0.44f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  // Unlike the rows above, this one does not rebuild the page: the click adds the report text as a
  // further row to the list already shown. Without a performance object that text is empty.
  Setting(list, "Messbericht", "In Zwischenablage kopieren", [this, &list] {
    std::string report = performance != nullptr ? performance->CopyReport() : "";
    Copy(report, *Row(list, "Bericht", 100), 25, 0.05f, 0, 0.9f, 1, false, TextAnchor::MiddleLeft);
  });
  RectTransform* status = FixedPanel("Settings status", *page, {0, 0, 0, 0}, 0, 0.87f, 1, 0.05f);
  // The message is read while the page is built, so a new one appears with the next rebuild.
  Copy(settingsMessage, *status, 24, 0, 0, 1, 1, false, TextAnchor::MiddleCenter)->SetColor(gold);
  ActionButton(
      "Zurück", *page, [this] { Settings(); }, 0, 0.025f, 1, 0.065f, true);
}

// The origin is stored before the page is built, because HowToPlay picks its button from it and
// CloseHelp later picks the way back. Calling HowToPlay directly keeps the origin of the last
// opening.
void TikoGame::OpenHelp(const std::string& origin) {
  helpOrigin = origin;
  HowToPlay();
}

void TikoGame::HowToPlay() {
  // Stopped before the page is requested, so the preview ends even when Shell returns no page.
  if (songPreview != nullptr) songPreview->Stop(false);
  RectTransform* page = Shell("So spielst du", "help", false);
  if (page == nullptr) return;
  RectTransform& list = *Scroller(*page, 0.18f, 0.86f);
  RectTransform* thumbs = Row(list, "Zwei Daumen", 150);
  Copy("Zwei Daumen. Vier Spuren.", *thumbs, 35, 0.055f, 0.52f, 0.89f, 0.34f, true, TextAnchor::MiddleLeft);
  Copy("Jeder Daumen übernimmt seine beiden Spuren.", *thumbs, 26, 0.055f, 0.12f, 0.89f, 0.32f, false,
       TextAnchor::MiddleLeft)
      ->SetColor(muted);
  for (const Gesture& gesture : kGestures) {
    RectTransform* row = Row(list, gesture.title, 240);
    Copy(gesture.title, *row, 38, 0.055f, 0.65f, 0.89f, 0.24f, true, TextAnchor::MiddleLeft)->SetColor(gold);
    Copy(gesture.explanation, *row, 29, 0.055f, 0.1f, 0.89f, 0.51f, false, TextAnchor::UpperLeft)->SetColor(muted);
  }
  // The origin alone is not enough, since it stays "pause" after the song has ended. Caption and
  // action share this one value, taken when the page is built, so they cannot disagree.
  bool backToSong = helpOrigin == "pause" && playing;
  ActionButton(
      backToSong ? "Zurück zum Song" : "30 Sekunden im Takt ankommen", *page,
      [this, backToSong] { backToSong ? CloseHelp() : StartFirstPractice(); }, 0, 0.055f, 1, 0.075f, true);
}

// Leads back to the pause screen only while a song is both playing and paused. If the origin is
// "pause" but that no longer holds, the last branch opens the studio settings, as it does for an
// origin not named here.
void TikoGame::CloseHelp() {
  if (helpOrigin == "pause" && playing && paused)
    PauseScreen("Kurze Pause.");
  else if (helpOrigin == "home")
    MainMenu();
  else
    BuildStudioSettings();
}

}  // namespace tiko
