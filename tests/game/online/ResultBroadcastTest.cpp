// Shouting a finished result into the livestream on the real game against the stand-in server:
// the overlay from the result page, typing the public name, the booked +10 V (once, also when an
// answer is lost and the same action is checked again), and the states that keep it from sending.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/ArenaRunFixture.h"
#include "game/results/ResultTexts.h"

namespace tiko {
namespace {

using engine::Object;

// Covers the overlay that publishes a finished result, from opening it to the booked reward. Tests
// that need a result play a whole run first, since the overlay works on game->lastRun and its id
// decides whether the result counts as shared. TypeName and Send act through taps like a player,
// so the overlay has to be open and its card in place before they are used. The outcome is read
// from the status line, the button's label and the request bodies the server received. The
// readiness test needs no run and only feeds chat states through Refresh.
class ResultBroadcastTest : public test::ArenaRunFixture {
 protected:
  void PlayKetraLom() {
    Boot();
    PlayFlawless();
    Frame(10);
  }
  // Returns null while the overlay is closed or the name is missing; callers that tap the result
  // rely on the overlay being open.
  Object* InOverlay(const std::string& name) const {
    return game->resultBroadcast != nullptr ? FindBelow(game->resultBroadcast->Owner(), name) : nullptr;
  }
  std::string Status() const { return game->broadcastStatus->GetText(); }
  std::string SendLabel() const {
    return game->broadcastSend->Owner().GetComponentInChildren<engine::Text>()->GetText();
  }
  void TypeName(const std::string& name) {
    Tap(*InOverlay("Broadcast gamertag"));
    ASSERT_TRUE(game->broadcastAlias->IsBeingEdited());
    // The old name is emptied first, since typed text would otherwise be added to it. OnSubmit
    // then ends the edit and hands the name over for checking.
    game->broadcastAlias->SetText("");
    game->broadcastAlias->OnTextInput(name);
    game->broadcastAlias->OnSubmit();
    Frame(2);
  }
  void Send() { Tap(*InOverlay("Confirm result broadcast")); }
};

TEST_F(ResultBroadcastTest, TheResultIsShoutedFromTheResultPageAndPaysTenOnce) {
  PlayKetraLom();
  // ArenaShared is asked with this id, so the mark belongs to the run and not to the name or the
  // session.
  const std::string run = game->lastRun->id;
  std::int32_t before = profile().vBalance;
  Object* entry = Find("Result Live-Arena shout");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetComponentInChildren<engine::Text>()->GetText(), "Live-Arena  ›");
  Tap(*entry);
  ASSERT_TRUE(game->ResultBroadcastOpen());
  std::vector<std::string> texts;
  for (engine::Text* text : game->resultBroadcast->Owner().GetComponentsInChildren<engine::Text>())
    texts.push_back(text->GetText());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Leicht · Arcade"), texts.end());
  // The score is built from the run because it is not fixed here, while the accuracy of a flawless
  // run is known to be 100.
  std::string score = results::Grouped(game->lastRun->score) + " Punkte · 100,0 %";
  EXPECT_NE(std::find(texts.begin(), texts.end(), score), texts.end()) << score;
  EXPECT_EQ(game->broadcastReward->GetText(), "Kostenlos · +10 V einmal pro veröffentlichtem Ergebnis");
  TypeName("Mira_7");
  EXPECT_EQ(SendLabel(), "Jetzt veröffentlichen");
  Send();
  Await([&] { return profile().ArenaShared(run); });
  Frame(2);
  EXPECT_EQ(SendLabel(), "✓ Veröffentlicht");
  EXPECT_FALSE(game->broadcastSend->IsInteractable());
  EXPECT_FALSE(game->broadcastAlias->IsInteractable());
  EXPECT_EQ(profile().arenaAlias, "Mira_7");
  EXPECT_EQ(profile().vBalance, before + 10);
  // The account figure includes the reward that was just booked, so it must equal the starting
  // balance plus 10.
  EXPECT_EQ(game->broadcastReward->GetText(),
            "+10 V bereits gutgeschrieben · Konto: " + std::to_string(before + 10) + " V");
  EXPECT_EQ(Status(), "✓ Im Livestream-Chat und Arena-Ticker veröffentlicht.");
  ExpectNoIdentityShown(game->resultBroadcast->Owner());
  Shot("result-broadcast.png");
  Send();  // shouted: nothing more goes out
  EXPECT_EQ(BodiesSentTo("/api/arena/shout").size(), 1u);
  Tap(*InOverlay("Close result broadcast"));
  EXPECT_FALSE(game->ResultBroadcastOpen());
  EXPECT_EQ(game->shellPage, "result");
  EXPECT_EQ(profile().vBalance, before + 10);
}

TEST_F(ResultBroadcastTest, ALostAnswerIsCheckedAgainWithTheSameTransaction) {
  PlayKetraLom();
  std::int32_t before = profile().vBalance;
  game->ShareArenaResult();
  Frame(30);                                                          // the card has come in
  server->SetFault("/api/arena/shout", {.status = 503, .times = 1});  // booked, answer lost
  Send();
  // Waiting for the idle client alone could end before the first request has gone out.
  Await([&] { return !client().Busy && BodiesSentTo("/api/arena/shout").size() == 1; });
  Frame(2);
  ASSERT_TRUE(game->PendingResultBroadcast());
  EXPECT_TRUE(Status().ends_with("Du kannst dieselbe Sendung erneut prüfen.")) << Status();
  EXPECT_EQ(SendLabel(), "Bestätigung erneut prüfen");
  // The name is locked while an answer is outstanding, because the repeated request has to match
  // the first one exactly.
  EXPECT_FALSE(game->broadcastAlias->IsInteractable());
  Send();
  Await([&] { return profile().ArenaShared(game->lastRun->id); });
  auto bodies = BodiesSentTo("/api/arena/shout");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], bodies[1]) << "the same action, the same tx";
  // Two requests reached the server, yet the reward was added once.
  EXPECT_EQ(profile().vBalance, before + 10);
}

TEST_F(ResultBroadcastTest, WhatKeepsTheButtonFromSending) {
  PlayKetraLom();
  game->ShareArenaResult();
  Frame(30);  // the card has come in
  ASSERT_TRUE(game->ResultBroadcastOpen());
  // "A" is below the minimum of two characters. The second name has an allowed length but is
  // refused for its wording, and both get the same status line.
  for (const char* name : {"A", "Arschloch"}) {
    SCOPED_TRACE(name);
    TypeName(name);
    EXPECT_EQ(Status(), "Bitte einen Gamertag mit 2–16 Zeichen wählen.");
    EXPECT_FALSE(game->broadcastSend->IsInteractable());
    // Tapping the disabled button must have no effect, so no body may reach the server.
    Send();
    EXPECT_TRUE(BodiesSentTo("/api/arena/shout").empty());
    EXPECT_EQ(profile().arenaAlias, "Flow-Artist") << "a refused name is not kept";
  }
  TypeName("Mira_7");
  EXPECT_TRUE(game->broadcastSend->IsInteractable());

  // The back key while typing only ends the edit.
  Tap(*InOverlay("Broadcast gamertag"));
  ASSERT_TRUE(game->broadcastAlias->IsBeingEdited());
  PressEscape();
  EXPECT_TRUE(game->ResultBroadcastOpen());
  EXPECT_FALSE(game->broadcastAlias->IsBeingEdited());

  // Leaves a wish waiting for confirmation. It blocks the broadcast although the name is valid by
  // now.
  RecordWish();
  Frame(2);
  EXPECT_EQ(Status(), "Eine andere Arena-Aktion wartet auf Bestätigung.");
  EXPECT_FALSE(game->broadcastSend->IsInteractable());
  Frame(20);  // long after the edit: back closes the overlay
  PressEscape();
  EXPECT_FALSE(game->ResultBroadcastOpen());
  EXPECT_EQ(game->shellPage, "result");
}

TEST_F(ResultBroadcastTest, ChatReadinessLines) {
  Boot();
  struct Case {
    const char* state;
    int retry;
    std::string line;
  };
  // Waiting times are printed as minutes and padded seconds: 90 becomes 1:30 and 61 becomes 1:01.
  // A wait of 0 has run out, so the line announces a new check instead of showing 0:00.
  const Case cases[] = {
      {"ready", 0, "✓ Live-Chat bereit · Veröffentlichung nach Bestätigung"},
      {"cooldown", 90, "◷ Live-Chat · Sendepause noch 1:30"},
      {"cooldown", 0, "◷ Sendepause endet · Status wird erneut geprüft"},
      {"daily_limit", 61, "◷ Chat-Tageslimit · frei in 1:01"},
      {"daily_limit", 0, "◷ Chat-Tageslimit · Status wird erneut geprüft"},
      {"quota_paused", 0, "○ Live-Chat pausiert · API-Tagesbudget erreicht"},
      {"", 0, "○ Chat-Status nicht verfügbar · Arena-Ticker separat verfügbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    arena->SetChat({.state = c.state, .retryAfter = c.retry});
    // The line is built from the client's last state, so each case has to be fetched before it is
    // read.
    Run(client().Refresh());
    EXPECT_EQ(game->ChatReadiness(), c.line);
  }
  // Moving the time of the last state back makes it too old to be used, and the line says that the
  // status is being checked instead of repeating the last case's text.
  client().stateAt -= 66;
  EXPECT_EQ(game->ChatReadiness(), "○ Chat-Status wird geprüft · Arena-Ticker separat verfügbar");
}

}  // namespace
}  // namespace tiko
