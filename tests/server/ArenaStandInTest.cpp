// The arena routes over real HTTPS on loopback: validation, sessions, idempotent transactions, the
// journal (synced, replayed, a torn last line dropped), fifty concurrent posts of one transaction
// and the fault switches that shape an arena answer.

#include "server/ArenaStandIn.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaState.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/CompetitionSubmission.h"
#include "server/ArenaTestData.h"
#include "server/LoopbackClient.h"

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

// Drives the arena's routes through real HTTPS requests and checks the answers along with the
// arena's own view: journal lines, effects, statistics and bounty. Each test starts with a new
// server and arena on a temporary folder, with the clock set to kNoon and one known chart. Time
// moves only when a test sets it, so queue and daily limits can be reached without waiting. Most
// actions need Register first, because Post sends the client and token as headers that the arena
// checks against its sessions. Restart rebuilds both objects on the same folder, which is how the
// tests show what the journal brings back.
class ArenaStandInTest : public ::testing::Test {
 protected:
  void SetUp() override { Restart(); }
  // State held only in memory is lost here, the clock goes back to kNoon and the request log
  // starts empty. Clients are made per request from the current server, so none is left pointing
  // at the old one.
  void Restart() {
    arena_.reset();
    server_.reset();
    ServerLimits limits;
    limits.bodyBytes = ArenaStandIn::MaxBodyBytes;
    server_ = std::make_unique<StandInServer>(StandInServer::Options{"", (root_ / "certs").string(), 0, limits});
    ArenaSeed seed = ArenaStandIn::LoadSeed("");
    // Records must name this chart with revision "r1"; the stale record below uses "r0" to miss
    // it.
    seed.charts = {{"ketra-lom", "normal", "full", "r1"}};
    // The limits are handed over at construction, so a test that changes limits_ has to call
    // Restart afterwards.
    arena_ = std::make_unique<ArenaStandIn>(*server_, (root_ / "arena").string(), seed, limits_);
    // The clock is set before the server starts, so no request is answered at another time.
    arena_->SetUtcNow(kNoon);
    server_->Start();
  }
  void TearDown() override {
    server_.reset();
    arena_.reset();
  }
  std::unique_ptr<httplib::SSLClient> Client() const { return LoopbackClient(*server_); }
  httplib::Result Post(const std::string& route, const std::string& body, const std::string& client = kClient,
                       const std::string& token = kToken) const {
    httplib::Headers headers{{"X-Arena-Client", client}, {"Authorization", "Bearer " + token}};
    // Each post uses a client of its own, which lets threads post at once without sharing a
    // connection. The result is false when no HTTP answer came, so it is tested before use where
    // that matters.
    return Client()->Post("/api/arena/" + route, headers, body, "application/json");
  }
  int Register(const std::string& client = kClient, const std::string& token = kToken) const {
    auto answer = Client()->Post("/api/arena/session", R"({"client":")" + client + R"(","token":")" + token + R"("})",
                                 "application/json");
    // 0 stands for no answer at all and cannot equal an HTTP status.
    return answer ? answer->status : 0;
  }

  TempFolder temp_;
  // Built from temp_, so it must stay declared after it.
  fs::path root_{temp_.Path()};
  ArenaLimits limits_;
  std::unique_ptr<StandInServer> server_;
  std::unique_ptr<ArenaStandIn> arena_;
};

TEST_F(ArenaStandInTest, SessionsNeedWellFormedIdentitiesAndTheFirstTokenWins) {
  struct Case {
    const char* name;
    std::string client, token;
    int status;
  };
  // The rows share one arena and their order counts: the last token is well formed and gets 401
  // only because an earlier row registered the client with kToken. The first two rows are
  // malformed, one a character short of 32 and one in upper case, and get 400.
  const std::vector<Case> cases = {
      {"short client", std::string(31, 'c'), kToken, 400},   {"upper-case token", kClient, std::string(64, 'E'), 400},
      {"first registration", kClient, kToken, 200},          {"same token again", kClient, kToken, 200},
      {"another token", kClient, std::string(64, 'f'), 401},
  };
  for (const auto& c : cases) EXPECT_EQ(Register(c.client, c.token), c.status) << c.name;
  auto garbled = Client()->Post("/api/arena/session", "{", "application/json");
  ASSERT_TRUE(garbled);
  EXPECT_EQ(garbled->status, 400);
}

TEST_F(ArenaStandInTest, ActionsAreValidated) {
  ASSERT_EQ(Register(), 200);
  // A valid shout to start from; the copies below change one field each, so the error names the
  // check that failed.
  ArenaSubmission shout = Wish('1');
  shout.song = "ketra-lom";
  shout.mode = "full";
  shout.score = 500;
  auto unknown = shout;
  unknown.song = "nirgendwo";
  auto zero = shout;
  zero.score = 0;
  auto badTx = shout;
  badTx.tx = "XYZ";
  auto radio = Wish('2');
  radio.score = 100;
  radio.seconds = 0;
  auto radioWishUnknown = Wish('4');
  radioWishUnknown.song = "no-such-song";
  auto radioShoutUnknown = radio;
  // This copy still has zero seconds, yet "unknown_song" is expected: the track is checked before
  // the length.
  radioShoutUnknown.song = "no-such-song";
  struct Case {
    const char* name;
    std::string route, body, client, token;
    int status;
    std::string error;
  };
  // The first two rows carry well-formed identities, so they fail on the session lookup and not on
  // their form.
  const std::vector<Case> cases = {
      {"unknown client", "shout", JsonWrite(shout), std::string(32, 'd'), kToken, 401, "unauthorized"},
      {"wrong token", "shout", JsonWrite(shout), kClient, std::string(64, 'a'), 401, "unauthorized"},
      {"unreadable body", "shout", "{\"tx\":", kClient, kToken, 400, "invalid_request"},
      {"bad transaction id", "shout", JsonWrite(badTx), kClient, kToken, 400, "invalid_request"},
      {"no such track", "shout", JsonWrite(unknown), kClient, kToken, 400, "unknown_song"},
      {"score zero", "shout", JsonWrite(zero), kClient, kToken, 400, "invalid_score"},
      {"radio jam without length", "shout", JsonWrite(radio), kClient, kToken, 400, "invalid_radio_duration"},
      {"radio wish for no such track", "wish", JsonWrite(radioWishUnknown), kClient, kToken, 400, "unknown_song"},
      {"radio bounty for no such track", "bounty", JsonWrite(radioShoutUnknown), kClient, kToken, 400, "unknown_song"},
      {"radio shout of no such track", "shout", JsonWrite(radioShoutUnknown), kClient, kToken, 400, "unknown_song"},
      {"radio wish for the title on air", "wish", JsonWrite([] {
         // The title is on air at the fixed time kNoon, so another clock value could change this
         // answer. The request itself is well formed, hence 409 and not 400.
         auto onAir = Wish('3');
         onAir.song = "radio-ketra-lom";
         return onAir;
       }()),
       kClient, kToken, 409, "song_already_playing"},
  };
  for (const auto& c : cases) {
    auto answer = Post(c.route, c.body, c.client, c.token);
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name;
    EXPECT_EQ(JsonRead<ArenaReceipt>(answer->body).error, c.error) << c.name;
  }
  EXPECT_EQ(Client()->Get("/api/arena/state")->status, 200);  // still serving after every refusal
  // One byte over the limit; 413 instead of 400 shows that the size decides before the content is
  // read as JSON.
  auto big = Post("shout", std::string(ArenaStandIn::MaxBodyBytes + 1, ' '));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // Refused actions leave no line, so a replay cannot bring them back.
  EXPECT_EQ(arena_->JournalLines().size(), 1u);  // the session only
}

TEST_F(ArenaStandInTest, WishesQueueOneAtATimeAndFiveADay) {
  ASSERT_EQ(Register(), 200);
  auto first = Post("wish", JsonWrite(Wish('1')));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  auto receipt = JsonRead<ArenaReceipt>(first->body);
  EXPECT_TRUE(receipt.ok);
  EXPECT_EQ(receipt.cost, 20);
  // No time has passed, so the first wish still holds the queue.
  EXPECT_EQ(Post("wish", JsonWrite(Wish('2')))->status, 409);
  for (int i = 2; i <= 5; ++i) {
    // The steps fall 4, 6, 8 and 10 slots after noon. Wish '2' was refused above and is accepted
    // now under the same id, so a refusal does not use up the transaction.
    arena_->SetUtcNow(kNoon + i * 2 * ArenaStandIn::SlotSeconds);  // the earlier wish has played
    EXPECT_EQ(Post("wish", JsonWrite(Wish(static_cast<char>('0' + i))))->status, 200) << i;
  }
  // Two slots after the fifth wish the queue is free again, which leaves the day's count of five
  // as the reason to refuse.
  arena_->SetUtcNow(kNoon + 12 * ArenaStandIn::SlotSeconds);
  auto sixth = Post("wish", JsonWrite(Wish('6')));
  EXPECT_EQ(sixth->status, 429);
  EXPECT_EQ(JsonRead<ArenaReceipt>(sixth->body).error, "wish_daily_limit");
}

TEST_F(ArenaStandInTest, ATransactionAnswersOnceByteForByte) {
  ASSERT_EQ(Register(), 200);
  // The second client needs a session, or its post below would fail with 401 before the
  // transaction is compared.
  ASSERT_EQ(Register(std::string(32, 'd'), kToken), 200);
  const std::string body = JsonWrite(Wish('1'));
  auto first = Post("wish", body);
  // With the clock moved on, a wish worked out afresh could answer differently; equal bytes show
  // that the stored answer was sent.
  arena_->SetUtcNow(kNoon + 5 * ArenaStandIn::SlotSeconds);  // no queue left, but the id is taken
  auto again = Post("wish", body);
  ASSERT_TRUE(first && again);
  EXPECT_EQ(again->status, first->status);
  EXPECT_EQ(again->body, first->body);
  auto changed = Wish('1');
  changed.alias = "Gold-Echo";
  struct Case {
    const char* name;
    std::string route, body, client;
  };
  // A transaction id is bound to its client, route and body together. Each case changes one of the
  // three and must conflict instead of getting the stored answer.
  for (const Case& c :
       {Case{"another body", "wish", JsonWrite(changed), kClient},
        Case{"another client", "wish", body, std::string(32, 'd')}, Case{"another route", "shout", body, kClient},
        Case{"another route", "bounty", body, kClient}}) {
    auto conflict = Post(c.route, c.body, c.client);
    EXPECT_EQ(conflict->status, 409) << c.name;
    EXPECT_EQ(JsonRead<ArenaReceipt>(conflict->body).error, "tx_conflict") << c.name;
  }
  EXPECT_EQ(arena_->Effects(Wish('1').tx), 1);
}

TEST_F(ArenaStandInTest, FiftyConcurrentPostsOfOneTransactionHaveOneEffect) {
  ASSERT_EQ(Register(), 200);
  const std::string body = JsonWrite(Record('7'));
  std::vector<std::thread> senders;
  // Sized before the threads start: each writes its own element and the vector never reallocates,
  // so no lock is needed.
  std::vector<std::string> answers(50);
  for (std::size_t i = 0; i < answers.size(); ++i)
    senders.emplace_back([&, i] {
      // `i` is captured by value because the loop goes on changing it while the threads run.
      auto answer = Post("record", body);
      answers[i] = answer ? std::to_string(answer->status) + answer->body : "none";
    });
  // All senders must be done before the answers are read.
  for (auto& sender : senders) sender.join();
  for (const auto& answer : answers) EXPECT_EQ(answer, answers.front());
  // Equal answers alone could all be the same failure, so the first one's status is checked too.
  EXPECT_EQ(answers.front().substr(0, 3), "200");
  EXPECT_EQ(arena_->Effects(Record('7').tx), 1);
  // One line for the session and one for the record, however many posts arrived.
  EXPECT_EQ(arena_->JournalLines().size(), 2u);
}

TEST_F(ArenaStandInTest, RecordsAreValidated) {
  ASSERT_EQ(Register(), 200);
  auto notRun = Record('1');
  notRun.run = std::string(32, '2');
  auto longTrace = Record('1');
  longTrace.trace.assign(48, {});
  // The times run 0, 1, 2 up to 47, so they start at 0 and rise, and only the number of points is
  // wrong.
  for (std::size_t i = 0; i < longTrace.trace.size(); ++i) longTrace.trace[i].time = static_cast<double>(i);
  auto late = Record('1');
  late.trace.front().time = 0.5;
  auto falling = Record('1');
  falling.trace[2].time = 1;
  auto stale = Record('1');
  stale.revision = "r0";
  auto daily = Record('1');
  daily.mode = "daily";
  // The plan has to be the one for the day on the arena's clock.
  daily.plan = arena_->Plan(ArenaStandIn::DayKey(kNoon));
  daily.sourceRevisions = {"r1", "r1", "r1"};
  // Both copies are taken while `daily` has no version set here, so each sets its own; `daily`
  // gets version 2 only after the refusals.
  auto noVersion = daily;
  noVersion.medleyVersion = 1;
  auto oldPlan = daily;
  oldPlan.medleyVersion = 2;
  oldPlan.plan = arena_->Plan("2026-12-26");
  struct Case {
    const char* name;
    CompetitionSubmission record;
    int status;
  };
  // Malformed records get 400, while well-formed ones that no longer match the arena's revision or
  // day get 409.
  const std::vector<Case> cases = {
      {"tx is not the run", notRun, 400},          {"score zero", Record('1', 0), 400},
      {"48 trace points", longTrace, 400},         {"trace not from 0", late, 400},
      {"times not rising", falling, 400},          {"stale revision", stale, 409},
      {"daily without version 2", noVersion, 400}, {"yesterday's plan", oldPlan, 409},
  };
  for (const auto& c : cases) EXPECT_EQ(Post("record", JsonWrite(c.record))->status, c.status) << c.name;
  daily.medleyVersion = 2;
  // The refused rows used this same transaction id, so acceptance here shows that they did not
  // claim it.
  EXPECT_EQ(Post("record", JsonWrite(daily))->status, 200);
}

TEST_F(ArenaStandInTest, ABountyPaysItsTopperOnceAndEnds) {
  ASSERT_EQ(Register(), 200);
  arena_->SetBounty({.song = "ketra-lom",
                     .title = "Ketra Lom",
                     .alias = "Beat-Rebell",
                     .difficulty = "normal",
                     .mode = "full",
                     .score = 800});
  // 900 beats the bounty's 800 and takes the reward; a score of 0 then marks that no bounty is
  // open, so 950 earns nothing.
  auto topping = Post("record", JsonWrite(Record('1', 900)));
  auto receipt = JsonRead<CompetitionReceipt>(topping->body);
  EXPECT_EQ(receipt.reward, 30);
  EXPECT_EQ(receipt.claimed, 1);
  EXPECT_EQ(arena_->Bounty().score, 0);
  auto next = JsonRead<CompetitionReceipt>(Post("record", JsonWrite(Record('2', 950)))->body);
  EXPECT_EQ(next.reward, 0);
  auto board = Client()->Get("/api/arena/leaderboard?song=ketra-lom&difficulty=normal&mode=full");
  ASSERT_TRUE(board);
  EXPECT_NE(board->body.find(R"("score":950)"), std::string::npos);
  // Both records came from the same client, so 950 replaces 900 on the board.
  EXPECT_EQ(board->body.find(R"("score":900)"), std::string::npos);  // one best per client
  EXPECT_EQ(Client()->Get("/api/arena/leaderboard?song=x&difficulty=normal&mode=daily")->status, 400);
}

TEST_F(ArenaStandInTest, TheJournalReplaysAndDropsATornLastLine) {
  ASSERT_EQ(Register(), 200);
  auto first = Post("wish", JsonWrite(Wish('1')));
  ASSERT_TRUE(first);
  const fs::path journal = root_ / "arena" / "journal.jsonl";
  // The line has no end and no newline, and the temporary stream closes at once, so the fragment
  // is in the file before Restart reads it.
  std::ofstream(journal, std::ios::app) << R"({"route":"wish","client":")";  // a crash mid-line
  Restart();
  // Nothing registers again after the restart, so this also needs the session to come back from
  // the journal.
  auto replayed = Post("wish", JsonWrite(Wish('1')));
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->body, first->body);
  // The session and the wish: the torn line is gone and the repeated post added none.
  EXPECT_EQ(arena_->JournalLines().size(), 2u);
  for (const auto& line : arena_->JournalLines()) {
    EXPECT_EQ(line.find(kToken), std::string::npos);
    EXPECT_EQ(line.find("Bearer"), std::string::npos);
  }
  // This log began at Restart and holds the repeated wish, whose Authorization header carried the
  // token.
  for (const auto& request : server_->Requests()) {
    EXPECT_EQ(request.body.find(kToken), std::string::npos) << request.path;
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find(kToken), std::string::npos) << name;
  }
}

TEST_F(ArenaStandInTest, FaultsShapeTheAnswerAfterTheRoute) {
  ASSERT_EQ(Register(), 200);
  server_->SetFault("/api/arena/wish", Fault{.patch = R"({"cost":25})", .times = 1});
  auto patched = Post("wish", JsonWrite(Wish('1')));
  EXPECT_EQ(JsonRead<ArenaReceipt>(patched->body).cost, 25);
  EXPECT_EQ(arena_->Effects(Wish('1').tx), 1);                                           // the route ran
  // The same transaction now answers 20, so the patch changed only what was sent and not the
  // stored answer.
  EXPECT_EQ(JsonRead<ArenaReceipt>(Post("wish", JsonWrite(Wish('1')))->body).cost, 20);  // used up
  server_->SetFault("/api/arena/wish", Fault{.status = 503, .skipRoute = true, .times = 1});
  EXPECT_EQ(Post("wish", JsonWrite(Wish('2')))->status, 503);
  // With skipRoute the arena never sees the wish, unlike the patched one above.
  EXPECT_EQ(arena_->Effects(Wish('2').tx), 0);
  server_->SetFault("/api/arena/state", Fault{.body = ""});
  EXPECT_EQ(Client()->Get("/api/arena/state")->body, "");
}

TEST_F(ArenaStandInTest, StatisticsAreKeptWhenSmallAndVersioned) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // The last body is 4096 letters plus 14 characters of JSON around them, 4110 bytes in all. No
  // row sends a client or token, so statistics need no session.
  const std::vector<Case> cases = {{"version 1", R"({"v":1,"song":"a"})", 200},
                                   {"version 2", R"({"v":2})", 400},
                                   {"not json", "v=1", 400},
                                   {"over 4 KiB", R"({"v":1,"x":")" + std::string(4096, 'x') + R"("})", 413}};
  for (const auto& c : cases)
    EXPECT_EQ(Client()->Post("/api/arena/stats", c.body, "application/json")->status, c.status) << c.name;
  EXPECT_EQ(arena_->Stats(), std::vector<std::string>{R"({"v":1,"song":"a"})"});
}

// Past its length the journal is rewritten from the state, and a restart from the rewritten
// journal answers as before.
TEST_F(ArenaStandInTest, TheJournalIsRewrittenFromTheStateAndReplaysTheSame) {
  // Small limits make the rewrite happen within a few hundred posts; they take effect with the
  // Restart below.
  limits_.stats = 10;
  limits_.journalLines = 40;
  Restart();
  ASSERT_EQ(Register(), 200);
  const std::string wish = JsonWrite(Wish('1'));
  auto wished = Post("wish", wish);
  ASSERT_TRUE(wished);
  ASSERT_EQ(wished->status, 200);
  ASSERT_EQ(Post("record", JsonWrite(Record('7', 950)))->status, 200);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(
        Client()->Post("/api/arena/stats", R"({"v":1,"n":)" + std::to_string(i) + "}", "application/json")->status,
        200);
    // The journal may grow past 40 lines before it is rewritten but must stay below 80, though 300
    // statistics are posted.
    EXPECT_LT(arena_->JournalLines().size(), 2 * limits_.journalLines) << i;
  }
  // Only ten statistics remain, ending with the newest, number 299; the copy is compared after the
  // restart.
  const std::vector<std::string> stats = arena_->Stats();
  ASSERT_EQ(stats.size(), 10u);
  EXPECT_EQ(stats.back(), R"({"v":1,"n":299})");
  Restart();
  EXPECT_EQ(arena_->Stats(), stats);
  auto replayed = Post("wish", wish);  // the same session, the stored answer byte for byte
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->body, wished->body);
  // The count of effects survives both the rewrite and the replay, and the repeated post does not
  // raise it.
  EXPECT_EQ(arena_->Effects(Wish('1').tx), 1);
  auto board = Client()->Get("/api/arena/leaderboard?song=ketra-lom&difficulty=normal&mode=full");
  EXPECT_NE(board->body.find(R"("score":950)"), std::string::npos);
  auto state = JsonRead<ArenaState>(Client()->Get("/api/arena/state")->body);
  EXPECT_EQ(state.radio.wishTrack, "Weite Felder");
  ASSERT_EQ(state.feed.size(), 1u);
  // Restart put the clock back to kNoon, the time of the first wish, so that wish has not played
  // yet.
  EXPECT_EQ(Post("wish", JsonWrite(Wish('2')))->status, 409);  // the wish still holds the queue
}

}  // namespace
}  // namespace tiko::server
