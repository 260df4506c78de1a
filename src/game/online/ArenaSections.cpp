// The cards of the Live-Arena page: the radio programme, the last result, the folding section
// headers, the ticker, the player's name and account, and the community mission.

#include <algorithm>
#include <array>

#include "base/NumberFormat.h"
#include "core/online/ArenaRules.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;

// Upper limit on ticker cards, however long the feed is.
constexpr std::size_t kTickerRows = 50;
constexpr double kMissionHours = 4000;
constexpr const char* kAliasRefused = "Bitte einen Gamertag ohne Leerzeichen, Kontaktdaten oder Beleidigungen wählen.";

struct SectionHeader {
  const char* name;
  const char* title;
  const char* summary;  // null: the player's name and the account line
};

// The position is the section number minus one and has to match the numbers BuildArena tests:
// entry 0 is section 1, the wishes.
constexpr std::array<SectionHeader, 4> kSections{{
    {"Arena section wishes", "Wünsche & Kopfgeld", "Song auswählen und V bewusst einsetzen."},
    {"Arena section ticker", "Live-Ticker", "Die Auftritte der Community ansehen."},
    {"Arena section identity", "Spielername & Konto", nullptr},
    {"Arena section mission", "Community-Mission", "Fortschritt zur Mission 4.000 Stunden."},
}};

// German grouping with one decimal: 1234.5 reads "1.234,5".
std::string OneDecimalGrouped(double value) { return NumberFormat::ForCulture("de-DE").Format(value, "N1"); }

}  // namespace

// Works without a state: the title then shows a loading text and the note a general line, as they
// do for empty programme fields. The stream link gets its row only when its address passes the
// check below, so no empty card is left behind.
void TikoGame::BuildArenaProgramme(RectTransform& list, const ArenaState* state) {
  RectTransform* row = ArenaCalmRow(list, "Arena radio programme", 340);
  ArenaCopy("24/7 RADIO", *row, 26, 0.045f, 0.845f, 0.91f, 0.105f, true)->SetColor(gold);
  const ArenaRadio* radio = state != nullptr ? &state->radio : nullptr;
  engine::Text* now = ArenaCopy(radio != nullptr && !radio->now.empty() ? radio->now : "Programm wird geladen …", *row,
                                36, 0.045f, 0.57f, 0.91f, 0.255f, true);
  ArenaReadable(*now, 36);
  ArenaNote(radio != nullptr && !radio->next.empty() ? "Danach: " + radio->next
                                                     : std::string("Gemeinsam Musik entdecken und im Takt spielen."),
            *row, 26, 0.045f, 0.35f, 0.91f, 0.185f);
  engine::Button* enter = ActionButton(
      "Radio-Jam spielen  ›", *row,
      [this] {
        // CloseArena restores the saved scroller and header, so it has to run before the lobby
        // builds its own screen, not after.
        CloseArena();
        RadioLobbyScreen();
      },
      0.045f, 0.06f, 0.91f, 0.225f, true);
  enter->Owner().SetName("Arena enter radio");
  ArenaReadable(*results::TextOf(*enter), 32);

  // Only the video site's own watch pages open outside the game; an unset prefix opens nothing.
  const std::string& prefix = engine::App::Current()->Settings().watchPagePrefix;
  // Copied, and captured by value below, because a refresh may replace the state object before the
  // player taps.
  std::string url = state != nullptr ? state->watchtime.streamUrl : "";
  if (prefix.empty() || url.empty() || !url.starts_with(prefix)) return;
  RectTransform* link = ArenaCalmRow(list, "Arena optional stream link", 88);
  engine::Button* watch = ActionButton(
      "Livestream auf YouTube ansehen  ↗", *link, [url] { engine::App::Current()->OpenUrl(url); }, 0.035f, 0.1f, 0.93f,
      0.8f, false);
  watch->Owner().SetName("Arena watch livestream");
  ArenaQuietButton(*watch, 28);
}

void TikoGame::BuildArenaLastResult(RectTransform& list) {
  // Has to come first: the run is dereferenced right below without another check.
  if (!ArenaResultEligible()) return;
  const TikoRun& run = *lastRun;
  RectTransform* row = ArenaCalmRow(list, "Arena result score", 230);
  // Keeps the index into the names within 0 to 3: a stored difficulty of 5 shows the last name.
  std::size_t level = static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3));
  ArenaReadable(*ArenaCopy(run.title + " · " + difficultyNames[level], *row, 30, 0.045f, 0.6f, 0.91f, 0.33f, true), 30);
  ArenaCopy(results::Grouped(run.score) + " Punkte · " + results::OneDecimal(run.accuracy) + " %", *row, 26, 0.045f,
            0.38f, 0.91f, 0.18f, false)
      ->SetColor(muted);
  engine::Button* publish = ActionButton(
      profile->ArenaShared(run.id) ? "Veröffentlicht · Status ansehen  ›" : "Letzten Auftritt teilen · Vorschau  ›",
      *row,
      [this] {
        CloseArena();
        OpenResultBroadcast();
        // The way back to the arena is noted only if the broadcast page really opened.
        if (ResultBroadcastOpen()) broadcastReturnArena = true;
      },
      0.035f, 0.055f, 0.93f, 0.25f, false);
  publish->Owner().SetName("Arena publish score");
  ArenaQuietButton(*publish, 28);
}

// Builds one folding header; n must be 1 to 4, since it indexes kSections without a check. The
// sign in the title follows arenaSection, which ToggleArenaSection changes before rebuilding the
// page.
void TikoGame::ArenaSection(RectTransform& list, std::int32_t n) {
  const SectionHeader& header = kSections[static_cast<std::size_t>(n - 1)];
  RectTransform* row = ArenaCalmRow(list, "Arena section row " + std::to_string(n), 112);
  std::string title = std::string(header.title) + (arenaSection == n ? "  −" : "  ›");
  engine::Button* button = ActionButton(
      title, *row, [this, n] { ToggleArenaSection(n); }, 0, 0, 1, 1, false);
  button->Owner().SetName(header.name);
  ArenaQuietButton(*button, 32);
  engine::Text* caption = results::TextOf(*button);
  caption->SetAlignment(engine::TextAnchor::MiddleLeft);
  // Moves the caption to the upper half so the summary note fits below it on the same button.
  Anchor(caption->GetRectTransform(), 0.045f, 0.49f, 0.955f, 0.91f);
  std::string summary =
      header.summary != nullptr ? header.summary : profile->arenaAlias + " · Chat-Status und Buchungen.";
  // The note lies on top of the button, so it must not catch touches, or taps on the summary would
  // not fold the section.
  ArenaNote(summary, *RectTransform::Of(button->Owner()), 26, 0.045f, 0.075f, 0.91f, 0.36f)->raycastTarget = false;
}

void TikoGame::BuildArenaTicker(RectTransform& list, const ArenaState* state) {
  if (state == nullptr || state->feed.empty()) {
    RectTransform* row = ArenaCalmRow(list, "Arena empty feed", 130);
    ArenaNote("Die Bühne wartet auf den nächsten Auftritt.", *row, 28, 0.045f, 0.15f, 0.91f, 0.7f);
    return;
  }
  // Takes the front of the feed: 60 events give 50 cards, 12 give 12.
  std::size_t shown = std::min(state->feed.size(), kTickerRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const ArenaEvent& event = state->feed[i];
    RectTransform* row = ArenaCalmRow(list, "Arena feed event", 230);
    // A kind other than wish or bounty is shown by its medal.
    std::string what = event.kind == "wish" ? "Wunsch" : event.kind == "bounty" ? "Kopfgeld" : event.medal;
    engine::Text* top = ArenaCopy(event.alias + " · " + what, *row, 26, 0.045f, 0.78f, 0.91f, 0.15f, false);
    top->SetColor(gold);
    ArenaReadable(*top, 26);
    ArenaReadable(*ArenaCopy(event.title, *row, 32, 0.045f, 0.36f, 0.91f, 0.36f, true), 32);
    std::string bottom = "Ein Song für die gemeinsame Bühne";
    // A wish has no performance to report and keeps the fixed line. Others start with the score,
    // radio runs add their length, and a bounty ends in a challenge where the rest show accuracy.
    if (event.kind != "wish") {
      bottom = results::Grouped(event.score) + " Punkte · ";
      if (event.mode == "radio") bottom += Duration(event.seconds) + " Jam · ";
      bottom += event.kind == "bounty" ? std::string("Wer hält dagegen?") : results::OneDecimal(event.accuracy) + " %";
    }
    ArenaNote(bottom, *row, 26, 0.045f, 0.055f, 0.91f, 0.22f);
  }
}

void TikoGame::BuildArenaIdentity(RectTransform& list) {
  RectTransform* row = Row(list, "Arena player name", 162);
  ArenaCopy("DEIN SPIELERNAME", *row, 23, 0.045f, 0.74f, 0.91f, 0.2f, true)->SetColor(gold);
  // Kept in a member so UpdateArena can hold back rebuilds during typing and EndArenaNameEdit can
  // put the stored name back.
  arenaName =
      PlainInput(*row, "Player gamertag", profile->arenaAlias, "Spitzname / Gamertag", 16, 0.035f, 0.3f, 0.93f, 0.4f);
  arenaName->onEndEdit.Subscribe(
      [this](const std::string& text, bool cancelled) { EndArenaNameEdit(text, cancelled); });
  ArenaCopy("2–16 Zeichen · Spitzname statt echtem Namen", *row, 20, 0.045f, 0.045f, 0.91f, 0.2f, false)
      ->SetColor(muted);

  RectTransform* chat = ArenaCalmRow(list, "Arena chat readiness", 260);
  // Set only while this section is open; UpdateArena takes a non-null pointer as the sign to keep
  // the countdown line current.
  arenaChatStatus = ArenaCopy(ChatReadiness(), *chat, 28, 0.045f, 0.63f, 0.91f, 0.32f, true);
  arenaChatStatus->SetColor(cream);
  ArenaReadable(*arenaChatStatus, 28);
  ArenaNote("Der Arena-Ticker ist unabhängig. Eine Chat-Veröffentlichung bestätigst du in der Ergebnis-Vorschau.",
            *chat, 26, 0.045f, 0.04f, 0.91f, 0.53f);
  BuildArenaWalletReceipts(list);
}

// Stores a name only when the edit was confirmed, the rules accept it and it differs from the
// stored one, so leaving the field untouched saves nothing.
void TikoGame::EndArenaNameEdit(const std::string& text, bool cancelled) {
  if (cancelled) return;
  if (ArenaRules::SafeAlias(text)) {
    if (text == profile->arenaAlias) return;
    profile->arenaAlias = text;
    SaveSettings();
    return;
  }
  // A refused name is never stored: the field shows the stored one and the status line says why.
  if (arenaName != nullptr) arenaName->SetTextWithoutNotify(profile->arenaAlias);
  arenaClient->Notice(kAliasRefused);
}

void TikoGame::BuildArenaMission(RectTransform& list, const ArenaState* state) {
  // A state whose watchtime is unavailable is treated like no state, so the card shows the loading
  // text rather than a misleading figure.
  const ArenaWatchtime* watch = state != nullptr && state->watchtime.available ? &state->watchtime : nullptr;
  RectTransform* row = ArenaCalmRow(list, "Arena Mission 4000", 360);
  ArenaCopy("MISSION 4.000 STUNDEN", *row, 26, 0.045f, 0.81f, 0.91f, 0.13f, true)->SetColor(muted);
  std::string hours =
      watch != nullptr ? OneDecimalGrouped(watch->hours) + " / 4.000 Std." : "Analytics werden geladen …";
  ArenaReadable(*ArenaCopy(hours, *row, 38, 0.045f, 0.61f, 0.91f, 0.18f, true), 38);
  RectTransform* track =
      FixedPanel("Arena watchtime track", *row, {0.16f, 0.19f, 0.2f, 1}, 0.045f, 0.55f, 0.91f, 0.025f);
  results::IgnoreTouches(*track);
  // Share of the track's width: 1000 hours fill 0.25, and 5000 stop at 1 while the text above
  // still gives the real hours.
  float fill = watch != nullptr ? static_cast<float>(std::clamp(watch->hours / kMissionHours, 0.0, 1.0)) : 0;
  // A child of the track, so its width is a fraction of the track rather than of the card.
  results::IgnoreTouches(*FixedPanel("Arena watchtime fill", *track, gold, 0, 0, fill, 1));
  std::string radio = watch != nullptr ? "Radio: " + OneDecimalGrouped(watch->radioHours) + " Std. · letzte 365 Tage" +
                                             (watch->stale ? " · letzter Stand" : "")
                                       : "Ohne Verbindung bleibt dein Konto unverändert.";
  ArenaNote(radio, *row, 26, 0.045f, 0.32f, 0.91f, 0.18f);
  ArenaNote("YouTube Analytics. Anrechenbare YPP-Stunden können abweichen.", *row, 26, 0.045f, 0.035f, 0.91f, 0.23f);
}

}  // namespace tiko
