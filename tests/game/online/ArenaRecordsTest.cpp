// The leaderboard record queue and the arena's read routes against the stand-in server: one walk
// over the queue books or drops each entry until one cannot be booked; refused answers keep what
// was there before.

#include "core/online/CompetitionSubmission.h"
#include "game/online/ArenaFixture.h"

namespace tiko {
namespace {

// A record the server accepts by default: song, difficulty, mode and revision r1 match the single
// chart seeded in StartArena. The tx and the run share one new id, and the trace ends on the same
// score that is claimed.
CompetitionSubmission Record(int score, const std::string& revision = "r1") {
  CompetitionSubmission record;
  record.tx = record.run = NewGuid();
  record.alias = "Gold-Echo";
  record.song = "ketra-lom";
  record.difficulty = "normal";
  record.mode = "full";
  record.revision = revision;
  record.score = score;
  record.trace = {{0, 0}, {2.5, score}};
  return record;
}

class ArenaRecordsTest : public test::ArenaFixture {
 protected:
  // Needs a booted game. The balance is set to 100 each time, so any payment shows as a difference
  // from a known number, and the old queue is replaced, not extended.
  void Queue(std::vector<CompetitionSubmission> records) {
    profile().vBalance = 100;
    profile().competitionPending = std::move(records);
    profile().Save();
  }
  // Counts what the server has logged, so tests that care about a single flush clear the log
  // first.
  std::size_t Sent(const std::string& path) { return BodiesSentTo(path).size(); }
};

TEST_F(ArenaRecordsTest, OneFlushDropsAStaleRecordAndBooksTheNext) {
  Boot();
  // The seeded chart has revision r1, so r0 is out of date. It must leave the queue without
  // blocking the valid record behind it.
  const auto stale = Record(500, "r0"), fresh = Record(600);
  Queue({stale, fresh});
  Run(client().FlushCompetition(profile()));
  EXPECT_TRUE(profile().competitionPending.empty());
  EXPECT_EQ(arena->Effects(fresh.tx), 1);
  // A booked record by itself pays nothing; only a bounty does.
  EXPECT_EQ(profile().vBalance, 100);
  EXPECT_FALSE(client().recordingCompetition);
}

TEST_F(ArenaRecordsTest, ARefusedOrEmptyReceiptKeepsItsEntryAndEndsTheFlush) {
  Boot();
  struct Case {
    const char* name;
    server::Fault fault;
  };
  // Each fault spoils one answer and is then used up, so the second flush in the loop meets a
  // normal server.
  const std::vector<Case> cases = {{"refused receipt", {.patch = R"({"reward":25})", .times = 1}},
                                   {"empty body", {.body = "", .times = 1}},
                                   {"not ok", {.patch = R"({"ok":false})", .times = 1}}};
  for (const auto& c : cases) {
    // New records in each round give new ids, so the effect counts start from zero for every case.
    const auto first = Record(500), second = Record(600);
    Queue({first, second});
    server->SetFault("/api/arena/record", c.fault);
    Run(client().FlushCompetition(profile()));
    ASSERT_EQ(profile().competitionPending.size(), 2u) << c.name;
    EXPECT_EQ(profile().competitionPending.front().tx, first.tx) << c.name;
    EXPECT_EQ(arena->Effects(second.tx), 0) << c.name;  // not sent behind the refused one
    EXPECT_EQ(profile().vBalance, 100) << c.name;
    Run(client().FlushCompetition(profile()));  // the stored receipt books the kept entry, then the next
    EXPECT_TRUE(profile().competitionPending.empty()) << c.name;
    EXPECT_EQ(arena->Effects(first.tx), 1) << c.name;
    EXPECT_EQ(arena->Effects(second.tx), 1) << c.name;
  }
}

TEST_F(ArenaRecordsTest, OnlyVersionOneFlushes) {
  Boot();
  for (int version : {0, 2}) {
    arena->SetVersions(1, version);
    // The client learns the version from the state, so it has to refresh before the flush can be
    // judged by it.
    Run(client().Refresh());
    Queue({Record(500)});
    server->ClearRequests();
    Run(client().FlushCompetition(profile()));
    EXPECT_EQ(Sent("/api/arena/record"), 0u) << version;
    EXPECT_EQ(profile().competitionPending.size(), 1u) << version;
  }
}

TEST_F(ArenaRecordsTest, A401StopsAndTheNextFlushRegistersAgain) {
  Boot();
  Queue({Record(500)});
  // The route is skipped, so the server books nothing with this 401 and the record is still to be
  // sent.
  server->SetFault("/api/arena/record", {.status = 401, .skipRoute = true, .times = 1});
  Run(client().FlushCompetition(profile()));
  EXPECT_FALSE(client().registered);
  EXPECT_EQ(profile().competitionPending.size(), 1u);
  // Cleared so that the count below covers only the second flush and not an earlier registration.
  server->ClearRequests();
  Run(client().FlushCompetition(profile()));
  EXPECT_EQ(Sent("/api/arena/session"), 1u);
  EXPECT_TRUE(profile().competitionPending.empty());
}

TEST_F(ArenaRecordsTest, ABountyPaysThirtyOnceAndItsReplayNothing) {
  Boot();
  arena->SetBounty({.song = "ketra-lom",
                    .title = "Ketra Lom",
                    .alias = "Beat-Rebell",
                    .difficulty = "normal",
                    .mode = "full",
                    .score = 800});
  // 900 beats the bounty's 800, so the flush pays 30: 100 becomes 130.
  const auto topping = Record(900);
  Queue({topping});
  Run(client().FlushCompetition(profile()));
  EXPECT_EQ(profile().vBalance, 130);
  // The tx is unchanged, so the server recognises the record. The replay empties the queue, but
  // the balance stays at 130 and the effect count at 1.
  profile().competitionPending = {topping};  // the same record again, as after a lost answer
  Run(client().FlushCompetition(profile()));
  EXPECT_EQ(profile().vBalance, 130);
  EXPECT_TRUE(profile().competitionPending.empty());
  EXPECT_EQ(arena->Effects(topping.tx), 1);
}

TEST_F(ArenaRecordsTest, RefusedReadsKeepWhatWasThere) {
  Boot();
  // Boot waits only for the state; the daily and the tracks may still be on their way, and without
  // them there would be nothing to keep.
  Await([this] { return client().State && client().Daily && !client().Tracks.empty(); });
  const auto state = client().State;
  // Copied by value, so the later comparison is about the content and not about which object holds
  // it.
  const auto daily = *client().Daily;
  EXPECT_TRUE(client().FreshState());

  server->SetFault("/api/arena/state", {.patch = R"({"ok":false})", .times = 1});
  Run(client().Refresh());
  EXPECT_EQ(client().State, state);
  EXPECT_FALSE(client().FreshState());
  EXPECT_EQ(client().Message, "Arena gerade nicht erreichbar.");
  Run(client().Refresh());
  EXPECT_NE(client().State, state);  // a new object per accepted answer
  EXPECT_EQ(client().Message, "");   // the connection text went with the accepted state

  // A failed connection gives another message than the refused answer above: the last state stays
  // on show and is said to be being checked.
  server->SetFault("/api/arena/state", {.status = 503, .times = 1});
  Run(client().Refresh());
  EXPECT_EQ(client().Message, "Letzter Stand · Verbindung wird geprüft.");

  // Two well-formed but unacceptable answers: a list of only two songs, and a plan name of 23
  // characters.
  for (const char* patch : {R"({"songs":["a","b"]})", R"({"plan":"12345678901234567890123"})"}) {
    server->SetFault("/api/arena/daily", {.patch = patch, .times = 1});
    Run(client().RefreshDaily());
    EXPECT_EQ(*client().Daily, daily) << patch;
  }
  std::string many = R"({"ok":true,"tracks":[)";
  // Builds ids t0 to t2000, which is 2001 tracks, with a comma before each but the first. The
  // whole list is refused instead of cut, so the four tracks from before remain.
  for (int i = 0; i < 2001; ++i) many += std::string(i ? "," : "") + R"({"id":"t)" + std::to_string(i) + R"("})";
  server->SetFault("/api/arena/catalog", {.body = many + "]}", .times = 1});
  client().catalogAt = -1000;
  Run(client().RefreshTracks());
  EXPECT_EQ(client().Tracks.size(), 4u);
}

TEST_F(ArenaRecordsTest, BoardsAndTheirQueries) {
  struct Case {
    std::string song, mode, path;
  };
  // The ampersand in the song must become %26, or it would end the value and begin a new
  // parameter. Only the daily board adds the medley version.
  const std::vector<Case> cases = {
      {"a b&c", "arcade", "/api/arena/leaderboard?song=a%20b%26c&difficulty=hard&mode=arcade"},
      {"ketra-lom", "full", "/api/arena/leaderboard?song=ketra-lom&difficulty=hard&mode=full"},
      {"x", "daily", "/api/arena/leaderboard?song=x&difficulty=hard&mode=daily&medleyVersion=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(TikoArenaClient::BoardPath(c.song, "hard", c.mode), c.path);
  Boot();
  Queue({Record(700)});
  Run(client().FlushCompetition(profile()));
  int calls = 0;
  std::optional<CompetitionBoard> board;
  // The callback writes to local variables by reference, which works because Run returns only
  // after the routine has ended.
  Run(client().GetBoard("ketra-lom", "normal", "full", [&](std::optional<CompetitionBoard> answer) {
    ++calls;
    board = std::move(answer);
  }));
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(board.has_value());
  ASSERT_EQ(board->entries.size(), 1u);
  EXPECT_EQ(board->entries.front().score, 700);
  // An unreadable answer must still reach the callback, once and with no board, or a caller
  // waiting for it would never hear back.
  server->SetFault("/api/arena/leaderboard", {.corrupt = true, .times = 1});
  Run(client().GetBoard("ketra-lom", "normal", "full", [&](std::optional<CompetitionBoard> answer) {
    ++calls;
    board = std::move(answer);
  }));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(board.has_value());
}

TEST_F(ArenaRecordsTest, StageWishesSyncTheCommunityCounts) {
  Boot();
  profile().stageWishes = {"disc-a", "disc-b"};
  Run(game->SyncStageWishes(false));  // never sent in this app run: posts the player's own
  EXPECT_TRUE(game->stageWishesSyncedOnce);
  EXPECT_FALSE(game->stageWishesSyncing);
  EXPECT_EQ(game->communityStageWishes, (std::map<std::string, int>{{"disc-a", 1}, {"disc-b", 1}}));
  EXPECT_EQ(game->communityTotalWishes, 2);
  // The blank id and the track without votes are both left out, so the map is empty. The reported
  // total of 1 is below the player's two wishes, so 2 is kept.
  game->ApplyStageWishResponse(R"({"ok":true,"totalVotes":1,"tracks":[{"id":"","votes":4},{"id":"z","votes":0}]})");
  EXPECT_TRUE(game->communityStageWishes.empty());
  EXPECT_EQ(game->communityTotalWishes, 2);  // never below the player's own
  game->ApplyStageWishResponse("{not json");
  EXPECT_EQ(game->communityTotalWishes, 2);
}

}  // namespace
}  // namespace tiko
