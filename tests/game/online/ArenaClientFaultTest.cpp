// The pending action against every fault the stand-in server can make: the first send keeps the
// action with its German status text and moves no V; the retry books it exactly once (80 V, one
// wallet entry, one effect on the server), with a byte-identical body.

#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "game/online/ArenaFixture.h"

namespace tiko {
namespace {

// Sends one pending wish at a time and compares three views of it: the client's message and flags,
// the profile's balance, history and pending action, and the effects the server counted for the
// wish's tx. The usual path is RecordWish, a first Send that meets a fault, ExpectKept, a second
// Send and ExpectBookedOnce. Refusals end differently: the action is dropped and no V is taken.
// NextDay separates cases that share one server and must come before the next RecordWish.
struct FaultRow {
  const char* name;
  std::string path;  // where the fault applies
  server::Fault fault;
  std::string text;  // the start of the first send's status text
  // Effects the server should have counted after the first send: 1 when the route ran and only its
  // answer was spoiled, 0 when the fault struck before the wish reached the route.
  int routeRunsFirst = 1;
};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ArenaClientFaultTest : public test::ArenaFixture {
 protected:
  // Each row on its own server day, so the wish queue and the daily limit start empty.
  void NextDay() {
    ++day;
    arena->SetUtcNow(kNoon + day * 86400);
    server->ClearFaults();
    server->ClearRequests();
    // Makes the next send register again; the "session 503" row needs that session request, or its
    // fault would have nothing to hit.
    client().registered = false;
  }
  void ExpectKept(const char* name, const std::string& text) {
    // Only the start is compared, so a row may give a shortened text such as "Bestätigung passt
    // nicht".
    EXPECT_TRUE(client().Message.starts_with(text)) << name << ": " << client().Message;
    EXPECT_EQ(profile().vBalance, 100) << name;
    EXPECT_TRUE(profile().HasArenaPending()) << name;
    EXPECT_FALSE(client().Busy) << name;
  }
  void ExpectBookedOnce(const char* name, const ArenaSubmission& wish) {
    // The balance of 100 less the wish's 20 V.
    EXPECT_EQ(profile().vBalance, 80) << name;
    EXPECT_EQ(profile().arenaHistory.size(), 1u) << name;
    EXPECT_FALSE(profile().HasArenaPending()) << name;
    EXPECT_EQ(arena->Effects(wish.tx), 1) << name;
    EXPECT_EQ(client().Message, "Dein Wunsch ist eingereiht.") << name;
    auto bodies = BodiesSentTo("/api/arena/wish");
    // NextDay or the test itself has cleared the request log, so the list holds this case's sends
    // only. If the first send never got as far as the wish, a single body is compared with itself.
    for (const auto& body : bodies) EXPECT_EQ(body, bodies.front()) << name;
  }

  int day = 0;
};

TEST_F(ArenaClientFaultTest, EveryFaultBooksOnceAfterItsRetry) {
  Boot();
  const std::string noReceipt = "Bestätigung fehlt · keine V abgebucht.";
  // The delay has to stay longer than the client's time-out, or the first send would simply book.
  // The two 503 rows look the same to the client and share one text; only the server's count
  // differs, 1 where the route ran and 0 where it was skipped.
  const std::vector<FaultRow> rows = {
      {"delay past the time-out", "/api/arena/wish", {.delayMs = 2500}, noReceipt},
      {"503", "/api/arena/wish", {.status = 503}, noReceipt},
      {"truncated", "/api/arena/wish", {.truncateAfter = 12}, noReceipt},
      {"redirect", "/api/arena/wish", {.redirectTo = "https://127.0.0.1:1/elsewhere"}, noReceipt},
      {"empty 2xx", "/api/arena/wish", {.body = ""}, noReceipt},
      {"503 before the route", "/api/arena/wish", {.status = 503, .skipRoute = true}, noReceipt, 0},
      {"corrupted", "/api/arena/wish", {.corrupt = true}, "Antwort nicht lesbar · keine V abgebucht."},
      {"patched tx",
       "/api/arena/wish",
       {.patch = R"({"tx":"00000000000000000000000000000000"})"},
       "Bestätigung passt nicht · keine V abgebucht."},
      {"patched cost", "/api/arena/wish", {.patch = R"({"cost":25})"}, "Bestätigung passt nicht"},
      {"patched reward", "/api/arena/wish", {.patch = R"({"reward":5})"}, "Bestätigung passt nicht"},
      {"patched ok", "/api/arena/wish", {.patch = R"({"ok":false})"}, "Bestätigung passt nicht"},
      {"session 503", "/api/arena/session", {.status = 503}, "Keine Verbindung · keine V abgebucht.", 0},
  };
  for (const auto& row : rows) {
    NextDay();
    // Each row expects 100 V again although the row before ended at 80, and NextDay touches no
    // balance, so the fresh start comes from here.
    ArenaSubmission wish = RecordWish();
    server::Fault fault = row.fault;
    // The first send uses the fault up, so the retry meets a healthy server.
    fault.times = 1;
    server->SetFault(row.path, fault);
    Run(client().Send(profile()));
    ExpectKept(row.name, row.text);
    // Where this is already 1, the retry must fetch the receipt again without a second effect,
    // since ExpectBookedOnce still wants 1.
    EXPECT_EQ(arena->Effects(wish.tx), row.routeRunsFirst) << row.name;
    Run(client().Send(profile()));
    ExpectBookedOnce(row.name, wish);
  }
  ExpectNoIdentityShown(game->canvas->Owner());
}

TEST_F(ArenaClientFaultTest, OfflineSendsNothingAndAFailedSaveKeepsTheFile) {
  Boot();
  ArenaSubmission wish = RecordWish();
  server->ClearRequests();
  app->Web().SetReachable(false);
  Run(client().Send(profile()));
  ExpectKept("offline", "Offline · keine V abgebucht.");
  // Shows that the wish never left the client, rather than being lost on the way.
  EXPECT_TRUE(BodiesSentTo("/api/arena/wish").empty());
  app->Web().SetReachable(true);
  Run(client().Send(profile()));
  ExpectBookedOnce("offline", wish);

  NextDay();
  wish = RecordWish();
  // Saves still under way must end first, or the file could change after its text is taken.
  TikoProfile::FinishSaves();
  const std::string before = FileText(profile().PathName());
  // Fails the save once the new content is written. The old file must stay in place and the wish
  // must stay pending, although the server has answered.
  profile().ObserveSaves([](AtomicWriteStep step) {
    if (step == AtomicWriteStep::NextWritten) throw IoError("profile", "No space left on device");
  });
  Run(client().Send(profile()));
  ExpectKept("failed save", "Noch nicht gespeichert · Bestätigung erneut prüfen.");
  EXPECT_EQ(FileText(profile().PathName()), before);
  profile().ObserveSaves({});
  Run(client().Send(profile()));
  ExpectBookedOnce("failed save", wish);
}

TEST_F(ArenaClientFaultTest, RefusedWishesAreDroppedWithTheirText) {
  Boot();
  const std::string other(32, 'b'), otherToken(64, 'd');
  RegisterDirect(other, otherToken);
  ArenaSubmission waiting;
  waiting.tx = waiting.run = std::string(32, 'a');
  waiting.alias = "Gold-Echo";
  waiting.song = "radio-glas";
  waiting.mode = "radio";
  // A precondition: without this other client's wish in the queue there would be nothing to
  // refuse.
  ASSERT_EQ(Direct("wish", JsonWrite(waiting), other, otherToken)->status, 200);
  RecordWish();
  Run(client().Send(profile()));
  EXPECT_EQ(client().Message, "Ein Wunsch wartet bereits · keine V abgebucht.");
  EXPECT_EQ(profile().vBalance, 100);
  EXPECT_FALSE(profile().HasArenaPending());

  NextDay();
  RegisterDirect(profile().arenaClient, profile().arenaToken);
  for (int i = 0; i < server::ArenaStandIn::DailyWishes; ++i) {
    // Two slots apart, so that an earlier wish no longer blocks the queue. With five a day the
    // last goes in at slot 8, and the clock then moves to slot 12, leaving the daily limit as the
    // only ground for refusal.
    arena->SetUtcNow(kNoon + day * 86400 + i * 2 * server::ArenaStandIn::SlotSeconds);
    ArenaSubmission earlier = waiting;
    // A fresh tx each time, because a repeated one would be answered with its old receipt and not
    // count towards the limit.
    earlier.tx = earlier.run = NewGuid();
    earlier.alias = profile().arenaAlias;
    ASSERT_EQ(Direct("wish", JsonWrite(earlier), profile().arenaClient, profile().arenaToken)->status, 200);
  }
  arena->SetUtcNow(kNoon + day * 86400 + 12 * server::ArenaStandIn::SlotSeconds);
  RecordWish();
  Run(client().Send(profile()));
  EXPECT_EQ(client().Message, "Tageslimit erreicht · 5 Radio-Wünsche pro Tag. Keine V abgebucht.");
  EXPECT_EQ(profile().vBalance, 100);
  EXPECT_FALSE(profile().HasArenaPending());
}

TEST_F(ArenaClientFaultTest, AServerRestartReplaysTheReceiptAndABootBooksThePendingAction) {
  Boot();
  ArenaSubmission wish = RecordWish();
  server->SetFault("/api/arena/wish", {.status = 503, .times = 1});
  Run(client().Send(profile()));
  ExpectKept("restart", "Bestätigung fehlt");
  // The pending action must be on disk before the app ends, since the next boot can only learn of
  // it from there.
  TikoProfile::FinishSaves();
  // The app ends with the action pending; the server restarts from its journal.
  GameTest::TearDown();
  RestartServer();
  Boot();
  // No Send is called here; booting alone has to finish the action.
  Await([this] { return !profile().HasArenaPending() && !client().Busy; });
  EXPECT_EQ(profile().vBalance, 80);
  // The 503 came after the route had run, so a count of 1 means the restarted server knew the tx
  // from its journal.
  EXPECT_EQ(arena->Effects(wish.tx), 1);
  EXPECT_EQ(profile().arenaHistory.size(), 1u);
}

TEST_F(ArenaClientFaultTest, A401DropsTheActionAndTheNextSendRegistersAgain) {
  Boot();
  RecordWish();
  Run(client().Send(profile()));
  ASSERT_TRUE(client().registered);
  NextDay();
  // Undoes the reset in NextDay, so that the 401 meets a client that believes it is registered.
  client().registered = true;
  server->SetFault("/api/arena/wish", {.status = 401, .body = R"({"ok":false,"error":"unauthorized"})", .times = 1});
  RecordWish();
  Run(client().Send(profile()));
  EXPECT_EQ(client().Message, "Aktion nicht angenommen · keine V abgebucht. Bitte erneut versuchen.");
  EXPECT_FALSE(client().registered);
  EXPECT_FALSE(profile().HasArenaPending());
}

}  // namespace
}  // namespace tiko
