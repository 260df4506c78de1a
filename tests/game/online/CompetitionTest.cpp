// Leaderboard records, the players' board and the bounty on the real game against the stand-in
// server: a flawless run of "ketra-lom" is queued with its trace and booked once, the board
// orders players around the artist's target, and a won bounty waits for the result's reveal.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/Files.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/ArenaRunFixture.h"
#include "game/results/TikoRewardMotion.h"

namespace tiko {
namespace {

using engine::Object;

// Follows a finished run from game->lastRun through QueueCompetition into the profile's
// competitionPending list, over the record route, and out of the list once the profile carries the
// mark "competition:" plus the run id. Some tests play a real run, while others plant one with
// FinishedRun so that a single condition can be changed. What the boards show is read back through
// object names and label texts, so a page has to be built and its answer drawn before the helpers
// return anything useful. Server faults are set before the call that sends, because they decide
// whether a record is booked, refused, or booked with its answer lost.
class CompetitionTest : public test::ArenaRunFixture {
 protected:
  // A finished run as the result save leaves it, ready to be queued.
  TikoRun FinishedRun(int score = 120000) {
    TikoRun run;
    // A fresh id for each run keeps the profile's marks and the server's effect counts of
    // different runs apart.
    run.id = NewGuid();
    run.song = "ketra-lom";
    run.score = score;
    run.combo = 40;
    run.accuracy = 97.5;
    game->lastRun = run;
    // Each of these flags, when set, is enough to keep a run out of the queue, so they are cleared
    // together with storing the run. This also undoes what an earlier case in the same test has
    // switched on.
    game->resultSavePending = false;
    game->practice = game->encoreActive = game->gigResult = false;
    return run;
  }
  // Reads the direct children in their order on the board. The prefix "Player rank " is 12
  // characters long, so "Player rank OSTRABEL" yields "OSTRABEL". A missing scroll content gives
  // an empty list, just like a board without rows.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    Object* content = Find("Scroll content");
    if (content == nullptr) return names;
    for (Object* row : content->Children())
      if (row->Name().rfind("Player rank ", 0) == 0) names.push_back(row->Name().substr(12));
    return names;
  }
  std::string StatusText() const {
    Object* status = Find("Board status");
    auto* text = status != nullptr ? status->GetComponent<engine::Text>() : nullptr;
    return text != nullptr ? text->GetText() : "<none>";
  }
  // Collects a row's labels in child order: place, name, detail line, score. An unknown row gives
  // an empty list, so a comparison fails instead of crashing.
  std::vector<std::string> RowTexts(const std::string& name) const {
    std::vector<std::string> texts;
    if (Object* row = Find("Player rank " + name))
      for (engine::Text* text : row->GetComponentsInChildren<engine::Text>()) texts.push_back(text->GetText());
    return texts;
  }
};

// One played run is followed from its recorded trace to the request body, the profile's mark and
// its row on the board. The checks build on each other, so the run and trace are copied before
// anything is awaited.
TEST_F(CompetitionTest, AFlawlessRunIsQueuedWithItsTraceBookedOnceAndOnTheServersBoard) {
  Boot();
  PlayFlawless();
  const TikoRun run = *game->lastRun;
  const std::vector<ScorePoint> trace = game->runTrace;
  ASSERT_GE(trace.size(), 2u);
  EXPECT_LE(trace.size(), 47u);
  EXPECT_EQ(trace.front().time, 0);
  double spacing = TikoGame::TraceSpacing(game->endTime);
  // Neighbouring points must lie at least one spacing apart, with 0.02 of slack, and the score may
  // stand still between them but not fall.
  for (std::size_t i = 1; i < trace.size(); ++i) {
    EXPECT_GE(trace[i].time - trace[i - 1].time, spacing - 0.02) << i;
    EXPECT_GE(trace[i].score, trace[i - 1].score) << i;
  }
  // The mark appears only after the answer has come back, so from here on the pending list must be
  // empty and the server must hold exactly one effect for this id.
  Await([&] { return profile().Marked("competition:" + run.id); });
  EXPECT_TRUE(profile().competitionPending.empty());
  EXPECT_EQ(arena->Effects(run.id), 1);
  auto sent = BodiesSentTo("/api/arena/record");
  ASSERT_EQ(sent.size(), 1u);
  auto record = JsonRead<CompetitionSubmission>(sent.front());
  // The run's id doubles as the transaction id, which is what lets the server recognise a repeated
  // record.
  EXPECT_EQ(record.tx, run.id);
  EXPECT_EQ(record.song, "ketra-lom");
  EXPECT_EQ(record.difficulty, "easy");
  EXPECT_EQ(record.mode, "arcade");
  EXPECT_EQ(record.score, run.score);
  EXPECT_EQ(record.trace, trace);
  EXPECT_EQ(record.revision, std::string(TextOf(game->chart->chart_revision)));

  game->QueueCompetition();  // the marker keeps a second call out
  EXPECT_TRUE(profile().competitionPending.empty());

  // With the first flag set, going back below returns to the result page. The day podium test sets
  // the second flag instead and returns to "gig-lobby".
  game->PlayerLeaderboard(true, false);
  Await([&] { return StatusText() != "Rangliste wird geladen …"; });
  EXPECT_EQ(StatusText(), "Echte Spieler · je ein Bestwert · aktuelle Partitur");
  std::vector<std::string> rows = RowNames();
  ASSERT_FALSE(rows.empty());
  auto own = std::find(rows.begin(), rows.end(), "1");
  ASSERT_NE(own, rows.end());
  std::vector<std::string> texts = RowTexts("1");
  EXPECT_NE(std::find(texts.begin(), texts.end(), profile().arenaAlias), texts.end());
  // A "DU" row is added only when the player's own result is not among the entries, so one here
  // would show the player twice.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "DU"), 0) << "the player's own row is on the board already";
  ExpectNoIdentityShown(game->menu->Owner());
  Shot("competition-board.png");
  game->BackFromPlayerBoard();
  EXPECT_EQ(game->shellPage, "result");
}

// Every case spoils one condition of a run that would otherwise be queued. The last part is the
// counterpart: the same unspoiled run does enter the list, which proves the cases fail for their
// own reason.
TEST_F(CompetitionTest, RunsThatAreNeverQueued) {
  Boot();
  struct Case {
    const char* name;
    void (*change)(TikoGame&, TikoRun&);
  };
  const Case cases[] = {
      {"practice", [](TikoGame& g, TikoRun&) { g.practice = true; }},
      {"aborted", [](TikoGame&, TikoRun& r) { r.aborted = true; }},
      {"encore", [](TikoGame&, TikoRun& r) { r.encore = true; }},
      {"radio", [](TikoGame&, TikoRun& r) { r.song = "live-radio"; }},
      {"zero", [](TikoGame&, TikoRun& r) { r.score = 0; }},
      {"save pending", [](TikoGame& g, TikoRun&) { g.resultSavePending = true; }},
      {"gig without plan", [](TikoGame& g, TikoRun&) { g.gigResult = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This comes before the change because it resets the flags of the case before; the other way
    // round it would wipe out the change under test.
    TikoRun run = FinishedRun();
    c.change(*game, run);
    // FinishedRun returned a copy, so changes to the run reach the game only when it is stored
    // again.
    game->lastRun = run;
    game->QueueCompetition();
    EXPECT_TRUE(profile().competitionPending.empty());
  }
  game->practice = false;
  game->gigResult = false;
  // With skipRoute the server books nothing and answers 503, so the entry stays in the list and
  // can be counted.
  server->SetFault("/api/arena/record", {.status = 503, .skipRoute = true});
  FinishedRun();
  game->QueueCompetition();
  game->QueueCompetition();
  EXPECT_EQ(profile().competitionPending.size(), 1u) << "a second call adds nothing";
}

TEST_F(CompetitionTest, AFailingQueueSaveKeepsTheRecordInMemoryAndSaysSo) {
  Boot();
  server->SetFault("/api/arena/record", {.status = 503, .skipRoute = true});
  FinishedRun();
  // Throwing at NextWritten breaks the save off partway, as a full disk would. The entry must
  // survive in memory although the file was not completed.
  profile().ObserveSaves([](AtomicWriteStep step) {
    if (step == AtomicWriteStep::NextWritten) throw std::runtime_error("Datenträger voll");
  });
  game->QueueCompetition();
  // The observer is removed before the checks, so that later saves do not throw as well.
  profile().ObserveSaves(nullptr);
  EXPECT_EQ(game->errorMessage, "Rangliste noch nicht gespeichert. Dein lokaler Rekord bleibt erhalten.");
  EXPECT_EQ(profile().competitionPending.size(), 1u);
  EXPECT_TRUE(log.Contains("Rangliste noch nicht gespeichert. Dein lokaler Rekord bleibt erhalten. "));
}

// The cases fit the larger of 3 and end / 44. For 60 that is 3 (1.36 would be too dense), 132 is
// the edge where both give 3, and 600 gives about 13.64. At 180 the spacing is about 4.09, which
// makes at most 45 points and leaves room below the limit of 47.
TEST(CompetitionTrace, SpacingKeepsAtMostFortySevenPoints) {
  struct Case {
    double end, spacing;
  };
  for (Case c : {Case{180, 180.0 / 44}, Case{60, 3}, Case{132, 3}, Case{600, 600.0 / 44}}) {
    EXPECT_DOUBLE_EQ(TikoGame::TraceSpacing(c.end), c.spacing) << c.end;
    EXPECT_LE(static_cast<int>(c.end / TikoGame::TraceSpacing(c.end)) + 1, 47) << c.end;
  }
  EXPECT_NEAR(TikoGame::TraceSpacing(180), 4.09, 0.005);
}

// Hands made-up entries straight to SongBoardRows, so the order of rows can be checked without the
// server's data. Open has to run after Boot and before Rows or Clear, because it sets the list
// they work on.
class SongBoard : public CompetitionTest {
 protected:
  void Open() {
    game->PlayerLeaderboard(false, false);
    Frame();  // the page built before is gone
    // The server's answer must be drawn before the list is cleared, or its rows would turn up
    // later among the test's own.
    Await([&] { return StatusText() != "Rangliste wird geladen …"; });
    Object* content = Find("Scroll content");
    ASSERT_NE(content, nullptr);
    list = engine::RectTransform::Of(*content);
    Clear();
  }
  // A target of 0 passes no mark at all. The names are read before Clear, so each call starts with
  // an empty list and returns only its own rows.
  std::vector<std::string> Rows(std::vector<CompetitionEntry> entries, int target, int best) {
    ArtistMark mark;
    mark.target = target;
    mark.accuracy = 93.5;
    game->SongBoardRows(*list, entries, target > 0 ? &mark : nullptr, best);
    std::vector<std::string> names = RowNames();
    Clear();
    return names;
  }
  void Clear() {
    for (Object* row : list->Owner().Children()) Object::Destroy(row);
    Frame();
  }
  // The values 10 and 95 are the combo and accuracy that the rows print as "95,0 % · 10 Kombo".
  static CompetitionEntry Entry(const std::string& alias, int score) { return {alias, 0, score, 10, 0, 95}; }
  engine::RectTransform* list = nullptr;
};

// Player rows are named by their place with the artist counted in. At a target of 800000, A is
// "1", the artist takes second place under its own name, and B with 700000 becomes "3".
TEST_F(SongBoard, TheArtistTakesItsPlaceAmongThePlayers) {
  Boot();
  Open();
  auto three = std::vector{Entry("A", 900000), Entry("B", 700000), Entry("C", 500000)};
  using Names = std::vector<std::string>;
  EXPECT_EQ(Rows(three, 800000, 0), (Names{"1", "OSTRABEL", "3", "4", "DU"}));
  EXPECT_EQ(Rows(three, 700000, 0), (Names{"1", "OSTRABEL", "3", "4", "DU"})) << "equal target goes before";
  EXPECT_EQ(Rows(three, 100, 0), (Names{"1", "2", "3", "OSTRABEL", "DU"})) << "below all: last";
  EXPECT_EQ(Rows({}, 800000, 0), (Names{"OSTRABEL", "DU"}));
  EXPECT_EQ(Rows(three, 0, 0), (Names{"1", "2", "3"})) << "no mark: no artist and no own row";
  // The own row is recognised by alias and score together. B with 700000 matches an entry and
  // needs no "DU" row, while B with 650000 matches none and gets one.
  profile().arenaAlias = "B";
  EXPECT_EQ(Rows(three, 800000, 700000), (Names{"1", "OSTRABEL", "3", "4"})) << "own row on the board";
  EXPECT_EQ(Rows(three, 800000, 650000), (Names{"1", "OSTRABEL", "3", "4", "DU"})) << "another score of that name";

  ArtistMark mark;
  mark.target = 800000;
  mark.accuracy = 93.5;
  // Called directly instead of through Rows, which would clear the list before the texts could be
  // read.
  game->SongBoardRows(*list, three, &mark, 0);
  EXPECT_EQ(RowTexts("OSTRABEL"),
            (std::vector<std::string>{"02", "OSTRABEL [Artist]", "Künstlerziel · 93,5 %", "800.000"}));
  EXPECT_EQ(RowTexts("3"), (std::vector<std::string>{"03", "B", "95,0 % · 10 Kombo", "700.000"}));
  EXPECT_EQ(RowTexts("DU"), (std::vector<std::string>{"–", "DU · noch kein Ergebnis", "Dein Platz wartet", "0"}));
}

TEST_F(SongBoard, ALateAnswerIsIgnoredAndOfflineStillShowsArtistAndOwnRows) {
  Boot();
  server->SetFault("/api/arena/leaderboard", {.delayMs = 300, .times = 1});
  game->PlayerLeaderboard(false, false);
  ++game->boardToken;  // another board was built meanwhile
  // Sixty rounds of at least 10 ms outlast the 300 ms delay, so the answer arrives while frames
  // are running and is dropped because its token is no longer current.
  for (int i = 0; i < 60; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(StatusText(), "Rangliste wird geladen …");
  EXPECT_TRUE(RowNames().empty());

  server->SetFault("/api/arena/leaderboard", {.status = 503, .skipRoute = true, .times = 1});
  game->PlayerLeaderboard(false, false);
  Frame();  // the page built before is gone
  Await([&] { return StatusText() != "Rangliste wird geladen …"; });
  EXPECT_EQ(StatusText(), "Offline · später erneut versuchen");
  // Whether the selected song has an artist mark depends on the catalog, so both outcomes are
  // accepted: the artist with the own row, or no rows.
  if (game->ArtistMarkFor(*game->SelectedSong()) != nullptr)
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"OSTRABEL", "DU"}));
  else
    EXPECT_TRUE(RowNames().empty());
}

TEST_F(CompetitionTest, TheDayPodiumListsTheSharedEntries) {
  Boot();
  game->PlayerLeaderboard(false, true);
  Await([&] { return StatusText() != "Rangliste wird geladen …"; });
  EXPECT_EQ(StatusText(), "Noch kein Spieler-Ergebnis · die Bühne gehört dir");
  std::vector<server::Request> boards;
  for (const auto& request : server->Requests())
    if (request.path == "/api/arena/leaderboard") boards.push_back(request);
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].Parameter("song"), "ketra-lom") << "the selected song, as the server ignores it";
  EXPECT_EQ(boards[0].Parameter("mode"), "daily");
  game->ShowBoard(*Find("Board status")->GetComponent<engine::Text>(),
                  *engine::RectTransform::Of(*Find("Scroll content")), "ketra-lom",
                  CompetitionBoard{.ok = true, .entries = {{"Mira_7", 1, 48211, 120, 0, 96.4}}});
  Frame();
  EXPECT_EQ(RowTexts("1"), (std::vector<std::string>{"01", "Mira_7", "96,4 % · 120 Kombo", "48.211"}));
  game->BackFromPlayerBoard();
  EXPECT_EQ(game->shellPage, "gig-lobby");
}

TEST_F(CompetitionTest, AWonBountyShowsOnceTheRevealEndsAndPaysThirtyOnce) {
  Boot();
  // The score of 1000 is low enough for a flawless run to beat.
  arena->SetBounty({.song = "ketra-lom",
                    .title = "Ketra Lom",
                    .alias = "Nox",
                    .difficulty = "easy",
                    .mode = "arcade",
                    .revision = "",
                    .score = 1000});
  PlayFlawless();
  const TikoRun run = *game->lastRun;
  ASSERT_NE(game->rewardMotion, nullptr);
  Await([&] { return profile().Marked("competition:" + run.id); });
  // The answer may also arrive after the reveal has ended, so holding the reward back can only be
  // checked while the reveal still runs.
  if (!game->rewardMotion->Complete()) {
    EXPECT_EQ(game->competitionReward, nullptr) << "held while the reveal runs";
  }
  Await([&] { return game->competitionReward != nullptr; });
  EXPECT_TRUE(game->rewardMotion->Complete());
  EXPECT_EQ(arena->Effects(run.id), 1);
  EXPECT_EQ(game->waitingBountyReward, 0);
  EXPECT_NE(FindBelow(game->competitionReward->Owner(), "Confirmed bounty payout"), nullptr);
  Shot("competition-bounty.png");
  Object* button = nullptr;
  // The label is a child of the button, so its parent is what has to be tapped.
  for (engine::Text* text : game->competitionReward->Owner().GetComponentsInChildren<engine::Text>())
    if (text->GetText() == "Gutgeschrieben · weiter") button = text->Owner().Parent();
  ASSERT_NE(button, nullptr);
  Tap(*button);
  EXPECT_EQ(game->competitionReward, nullptr);
}

// The fault has no skipRoute, so the route books the record and only its answer is replaced by the
// 503. The entry stays pending and is sent again under the same id, which must neither book nor
// pay twice.
TEST_F(CompetitionTest, ALostRecordAnswerIsPaidOnceByTheMinutesRetry) {
  Boot();
  arena->SetBounty({.song = "ketra-lom", .alias = "Nox", .difficulty = "easy", .mode = "arcade", .score = 1000});
  server->SetFault("/api/arena/record", {.status = 503, .times = 1});  // booked, answer lost
  std::int32_t before = profile().vBalance;
  TikoRun run = FinishedRun(5000);
  game->QueueCompetition();
  // The recording flag can also be false before the request has gone out, so the number of sent
  // bodies is checked with it.
  Await([&] { return !client().recordingCompetition && BodiesSentTo("/api/arena/record").size() == 1; });
  EXPECT_EQ(profile().competitionPending.size(), 1u);
  EXPECT_EQ(arena->Effects(run.id), 1);
  game->nextCompetitionRetry = 0;  // the minute has passed
  Await([&] { return profile().Marked("competition:" + run.id); });
  EXPECT_EQ(profile().vBalance, before + 30);
  EXPECT_EQ(arena->Effects(run.id), 1);
  Await([&] { return game->competitionReward != nullptr; });
  // A second forced retry finds nothing left to send, so the balance stays at 30 V above the
  // start.
  game->nextCompetitionRetry = 0;
  Frame(10);
  EXPECT_EQ(profile().vBalance, before + 30);
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

// Looks at the pace line during play, where a bounty on the running chart takes the place of the
// artist's race.
class BountyPace : public test::ArenaRunFixture {};

TEST_F(BountyPace, ABountyOnThisChartReplacesTheArtistRace) {
  Boot();
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  test::FlawlessPlayer{*app, *game}.Notes(-1, 1e9);
  // The revision is taken from the loaded chart because the hunt applies only when both agree; the
  // last step swaps it for "other" to show this.
  ArenaBounty bounty{.song = "ketra-lom",
                     .alias = "Nox",
                     .difficulty = "easy",
                     .mode = "arcade",
                     .revision = std::string(TextOf(game->chart->chart_revision)),
                     .score = 1000};
  arena->SetBounty(bounty);
  Run(client().Refresh());
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > 3; }, 120 * 20));
  EXPECT_EQ(game->artistPace->GetText(), "Kopfgeld +30 V · Ziel 1.000");
  // The trace reaches 1000000 at time 1, and the song is already past 3, so the player is far
  // behind and the line shows a minus. Without a trace it could only name the target.
  bounty.trace = {{0, 0}, {1, 1000000}};
  arena->SetBounty(bounty);
  Run(client().Refresh());
  Frame(6);
  EXPECT_TRUE(game->artistPace->GetText().starts_with("Jagd auf Nox · −")) << game->artistPace->GetText();
  bounty.revision = "other";
  arena->SetBounty(bounty);
  Run(client().Refresh());
  Frame(6);
  EXPECT_FALSE(game->ShowBountyPace()) << "another revision is no hunt on this chart";
}

}  // namespace
}  // namespace tiko
