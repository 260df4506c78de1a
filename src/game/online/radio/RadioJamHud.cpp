// The jam's part of the run HUD: the song line naming the radio's title, the minute bar, the
// source line (who makes the notes, the difficulty, the V so far), the live lamp and the glass
// card's lyric slot lowered below the source line.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/run/TikoHudGlass.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStageLyrics.h"

namespace tiko {
namespace {

constexpr float kSummaryEvery = 0.25f;
constexpr engine::Color kLamp{0.95f, 0.24f, 0.18f, 1};

// Writes into the caller's string so that its storage can be used again. V counts two for each
// full active minute: 185 s are 3 full minutes and give "+6 V", 119 s give "+2 V", and a negative
// time counts as 0.
void WriteSourceLine(std::string& out, bool charted, bool wide, const std::string& level, double engaged) {
  out.clear();
  out += charted ? "ORIGINAL-CHART" : "LIVE-ANALYSE";
  out += wide ? "\n" : " · ";
  out += level;
  out += " · +";
  out += std::to_string(2 * static_cast<long long>(std::floor(std::max(0.0, engaged) / 60)));
  out += " V";
}

// Wide begins well before landscape: a screen 1000 high counts as wide from just over 800 across.
bool WideScreen() {
  return static_cast<float>(engine::Screen::Width()) > 0.8f * static_cast<float>(engine::Screen::Height());
}

}  // namespace

std::string TikoGame::RadioSourceLine(bool charted, bool wide, const std::string& level, double engaged) {
  std::string line;
  WriteSourceLine(line, charted, wide, level, engaged);
  return line;
}

void TikoGame::UpdateRadioHud(double heard) {
  const std::string& title = liveRadio->Title();
  const char* prefix = liveRadio->Local() ? "RADIO-MIX · " : "LIVE-RADIO · ";
  // Compares prefix and title separately, so no string is built while nothing has changed. The
  // prefix test must come first: compare throws when its start lies past the end of the string, as
  // it could with a shorter hudSong.
  if (hudSongText != nullptr &&
      (!hudSong.starts_with(prefix) || hudSong.compare(std::strlen(prefix), std::string::npos, title) != 0)) {
    hudSong.assign(prefix);
    hudSong += title;
    hudSongText->SetText(hudSong);
  }
  // The label changes once per whole second: 61.2 and 61.9 both give 61, and the text is left
  // alone between them.
  if (auto seconds = static_cast<std::int32_t>(heard); seconds != shownSeconds && timeText != nullptr) {
    shownSeconds = seconds;
    timeText->SetText(Duration(heard));
  }
  const float now = engine::Time::UnscaledTime();
  // Renews the bar at most about 16 times a second. For 75 s heard the remainder is 15 and the bar
  // stands at a quarter.
  if (now >= nextProgressUpdate) {
    nextProgressUpdate = now + 0.06f;
    if (courseText != nullptr) courseText->SetText("RADIO-JAM");
    // The bar fills once per minute: a jam has no end to measure against.
    if (songProgress != nullptr) HudPlace(songProgress, 0, 0, static_cast<float>(std::fmod(heard, 60.0) / 60), 1);
  }
  UpdateRadioSource();
  UpdateRadioLamp();
}

// Creates the line on first use and keeps it afterwards; ClearRadio merely hides it, which is why
// it is switched on again here. Its place is checked each time, its text four times a second at
// most.
void TikoGame::UpdateRadioSource() {
  if (radioSource == nullptr) {
    radioSource = Copy("", *hud, 20, 0.27f, 0.914f, 0.46f, 0.023f, false, engine::TextAnchor::MiddleCenter);
    radioSource->Owner().SetName("Radio source status");
    radioSource->SetColor(gold);
  }
  radioSource->Owner().SetActive(true);
  const bool wide = WideScreen();
  // 2 is the right edge of a wide screen, 1 the HUD itself when there is no glass card, 0 the
  // glass card. Placing is done only when this number changes, for instance after the screen is
  // turned.
  const int place = wide ? 2 : hudGlass == nullptr ? 1 : 0;
  if (place != radioSourcePlace) PlaceRadioSource(wide);
  radioSourcePlace = place;
  const float now = engine::Time::UnscaledTime();
  if (now < radioNextSummary) return;
  radioNextSummary = now + kSummaryEvery;
  WriteSourceLine(radioSummaryNext, liveRadio->Charted(), wide,
                  difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))], radioEngaged);
  if (radioSummaryNext == radioSummary) return;
  // Swapping keeps the storage of both strings: radioSummary now holds what is shown, and the old
  // text's buffer takes the next line.
  std::swap(radioSummary, radioSummaryNext);
  radioSource->SetText(radioSummary);
}

// On a wide screen the line moves to the right edge; otherwise it sits in the glass card above
// the lyric slot, which then starts lower.
void TikoGame::PlaceRadioSource(bool wide) {
  engine::RectTransform* rect = engine::RectTransform::Of(radioSource->Owner());
  if (wide || hudGlass == nullptr) {
    // The parent is changed before placing, because the fractions given to HudPlace refer to the
    // HUD here and to the card in the other branch.
    if (rect->ParentRect() != hud) radioSource->Owner().SetParent(&hud->Owner(), false);
    if (wide)
      HudPlace(rect, 0.77f, 0.715f, 0.97f, 0.783f);
    else
      HudPlace(rect, 0.27f, 0.914f, 0.73f, 0.937f);
  } else {
    if (rect->ParentRect() != hudGlass->Card) radioSource->Owner().SetParent(&hudGlass->Card->Owner(), false);
    HudPlace(rect, 0.28f, 0.66f, 0.72f, 0.82f);
    HudFit(radioSource, 12, 20);
  }
  SetRadioLyricRow(!wide);
  radioSource->SetAlignment(wide ? engine::TextAnchor::MiddleRight : engine::TextAnchor::MiddleCenter);
}

void TikoGame::UpdateRadioLamp() {
  if (radioLamp == nullptr) {
    engine::RectTransform* lamp = FixedPanel("Live radio lamp", *hud, kLamp, 0.207f, 0.973f, 0.012f, 0.011f);
    radioLamp = lamp->Owner().GetComponent<engine::Image>();
    radioLamp->SetSprite(StudioDisc());
    radioLamp->SetType(engine::ImageType::Simple);
    // The lamp is mere display and must not catch touches meant for what lies beneath it.
    radioLamp->raycastTarget = false;
  }
  // Lit for a live station only; a local mix hides it. Checked at each update, so it follows a
  // change of source.
  radioLamp->Owner().SetActive(!liveRadio->Local());
}

void TikoGame::SetRadioLyricRow(bool on) {
  // Leaves before radioLyricRow is stored, so a call made without a glass card is not remembered
  // as done and a later call can still take effect.
  if (on == radioLyricRow || hudGlass == nullptr || hudGlass->LyricSlot == nullptr) return;
  radioLyricRow = on;
  // With the row on, the slot ends at 0.65, just below the source line that PlaceRadioSource
  // starts at 0.66; without it the slot reaches up to 0.83. The lyrics must then be laid out again
  // to fit the new height.
  HudPlace(hudGlass->LyricSlot, 0.275f, 0.35f, 0.725f, on ? 0.65f : 0.83f);
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Relayout();
}

}  // namespace tiko
