// Today's setlist and the gig lobby on the real headless game with the profile's clock fixed: the
// offline rotation, the server's setlist of today, the poster's caption, the level buttons, the
// bonus and best lines, the hooks and start label from the plan, and the starts the lobby refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/chart/MedleyPlan.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/gig/GigFixture.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The cases boot the headless game, serve a setlist for a date, open the lobby and read back its
// fields and the labels on screen. A served setlist counts only when its date is the clock's day,
// so the cases that serve 2026-12-27 after a plain BootGig() rely on that being the day the
// fixture starts on. The lobby is a snapshot: a case that changes records, rewards or unlocks
// opens it again before checking. Dates are set at noon UTC, so a shift of a few hours to local
// time leaves the calendar day alone.
DateTime Noon(int year, int month, int day) {
  return DateTime::FromParts(year, month, day, 12, 0, 0, DateTimeKind::Utc);
}

// The order matters: GigRecord's key names the songs in it, and the unreadable-chart case expects
// vind-rost at index 1.
const std::vector<std::string> kStarters{"ketra-lom", "vind-rost", "samo-tirel-eng"};

class GigLobbyTest : public test::GigFixture {
 protected:
  // Drawing is switched on just for the picture and then set back to one frame in about a million,
  // which keeps the long frame runs cheap.
  void Screen(const std::string& name) {
    Frame(120);  // the boot screen has left
    app->SetRenderFrameInterval(1);
    Frame(3);
    Screenshot(name);
    app->SetRenderFrameInterval(1 << 20);
  }
  // Level and day are the only variable parts of the key, so two records differ in nothing else
  // that a lookup by key could use. "easy" with "2026-12-27" begins
  // tages-gig:easy:gig-2-2026-12-27-ketra-lom.
  TikoRecord GigRecord(const std::string& level, const std::string& day, std::int32_t score, double accuracy) {
    TikoRecord record;
    record.key = "tages-gig:" + level + ":gig-2-" + day + "-ketra-lom-r1-vind-rost-r1-samo-tirel-eng-r1:score-5";
    record.score = score;
    record.best_accuracy = accuracy;
    return record;
  }
};

TEST_F(GigLobbyTest, TheOfflineRotationIsThreeNeighboursInIdOrderWrappingAtTheEnd) {
  BootGig();
  // The second row starts at the last id, so after vind-rost the trio goes on with the first two,
  // dravo-lind and kaneo-fell. The first row is a window without a wrap.
  const std::vector<std::pair<DateTime, std::vector<std::string>>> table{
      {Noon(2026, 10, 16), {"kaneo-fell", "ketra-lom", "mirel-dana"}},
      {Noon(2026, 10, 18), {"vind-rost", "dravo-lind", "kaneo-fell"}},
  };
  for (const auto& [day, trio] : table) {
    // The day changes without a new boot, so DailySongs has to follow the clock on a later call
    // and may not keep its first answer.
    clock->Set(day);
    EXPECT_EQ(Ids(game->DailySongs()), trio) << FormatRoundTrip(day);
  }
}

TEST_F(GigLobbyTest, TodaysServerSetlistCountsInItsOrderAndAnotherDaysDoesNot) {
  BootGig("1/120", Noon(2026, 10, 16));
  ServeDaily("2026-10-16", {"samo-tirel-eng", "ketra-lom", "vind-rost"});
  // The served order is not id order, so a sorted result would fail here.
  EXPECT_EQ(Ids(game->DailySongs()), (std::vector<std::string>{"samo-tirel-eng", "ketra-lom", "vind-rost"}));
  game->DailyGigLobbyScreen();
  EXPECT_NE(Shown("16. Oktober 2026 · WELTWEIT DIESELBE SETLIST"), nullptr);
  EXPECT_EQ(game->lobbyCompetitionPlan, kPlan);
  // The songs are the same as before and only the date is a day older, so the date alone sends the
  // lobby back to the rotation.
  ServeDaily("2026-10-15", {"samo-tirel-eng", "ketra-lom", "vind-rost"});
  EXPECT_EQ(Ids(game->DailySongs()), (std::vector<std::string>{"kaneo-fell", "ketra-lom", "mirel-dana"}));
  game->DailyGigLobbyScreen();
  EXPECT_NE(Shown("16. Oktober 2026 · OFFLINE-SET"), nullptr);
  // An empty competition plan goes with the offline set; a plan left over from the server's
  // setlist would tie this gig to the wrong songs.
  EXPECT_TRUE(game->lobbyCompetitionPlan.empty());
}

TEST_F(GigLobbyTest, AnUnknownIdAsksForTheCatalogInsteadOfTheRotation) {
  BootGig();
  ServeDaily("2026-12-27", {"ketra-lom", "vind-rost", "gibt-es-nicht"});
  // One unknown id of three empties the whole list: the two known songs are not offered alone.
  EXPECT_TRUE(game->DailySongs().empty());
  game->DailyGigLobbyScreen();
  EXPECT_NE(Shown("Setlist erneut prüfen"), nullptr);
  // Without a setlist there is no start button at all, so code that touches lobbyStart has to
  // allow for null.
  EXPECT_EQ(game->lobbyStart, nullptr);
  Screen("gig-lobby-no-setlist.png");
}

TEST_F(GigLobbyTest, ExtremeOpensAtHardAndALockedLevelOnlyChangesTheInfo) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  // The lobby has levels 0 to 2, so 3 is one past its end and comes down to 2.
  game->difficulty = 3;
  profile().legacyDifficulties = true;  // every level of a starter song is open
  game->DailyGigLobbyScreen();
  EXPECT_EQ(game->lobbyDifficulty, 2);
  EXPECT_EQ(game->lobbyLevels[2]->Owner().GetComponentInChildren<engine::Text>(true)->GetText(), "Schwer");
  Screen("gig-lobby-ready.png");
  profile().legacyDifficulties = false;
  game->DailyGigLobbyScreen();
  // Both upper levels are locked now, so the choice drops from 2 past 1 to 0.
  ASSERT_EQ(game->lobbyDifficulty, 0) << "lowered while locked";
  // The pointer is kept so that the check below also catches a plan that was rebuilt with equal
  // content.
  auto plan = game->lobbyPlan;
  game->ChooseLobbyLevel(1);
  EXPECT_EQ(game->lobbyInfo->GetText(), "Normal: zuerst 75 % auf Leicht in allen drei Songs.");
  // The refusal names the level directly below the chosen one: Hard asks for Normal, although
  // Normal is itself still locked.
  game->ChooseLobbyLevel(2);
  EXPECT_EQ(game->lobbyInfo->GetText(), "Schwer: zuerst 85 % auf Normal in allen drei Songs.");
  EXPECT_EQ(game->lobbyDifficulty, 0);
  EXPECT_EQ(game->lobbyPlan, plan);
  EXPECT_EQ(game->lobbyLevels[1]->Owner().GetComponentInChildren<engine::Text>(true)->GetText(), "Normal · gesperrt");
}

TEST_F(GigLobbyTest, HooksAndTheStartLabelComeFromThePlan) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  game->DailyGigLobbyScreen();
  ASSERT_NE(game->lobbyPlan, nullptr);
  const MedleyPlan& plan = *game->lobbyPlan;
  for (std::size_t j = 0; j < 3; ++j) {
    // Both values are seconds in the source song. The label's end is formatted from their sum,
    // since adding two already rounded texts could be a second off.
    const double from = plan.SourceStarts()[j], length = plan.Durations()[j];
    EXPECT_EQ(game->lobbyHooks[j]->GetText(), "HOOK " + TikoGame::Duration(from) + " – " +
                                                  TikoGame::Duration(from + length) + " · " +
                                                  std::to_string(static_cast<int>(std::nearbyint(length))) + " s");
  }
  // The minutes come from the joined chart's own duration, not from adding up the three hooks.
  EXPECT_NE(Shown("Auftritt jetzt starten (" + TikoGame::Duration(plan.Chart().duration) + " Min.)"), nullptr);
  EXPECT_TRUE(game->lobbyStart->Interactable());
}

TEST_F(GigLobbyTest, TheBonusLineNamesWhatIsStillOpenToday) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  // The two marks are independent: daily-gig takes the XP out of the line and v:gig takes the V
  // out. Both carry a date, so the last row's marks of the 26th leave the whole bonus open on the
  // 27th.
  const std::vector<std::pair<std::vector<std::string>, std::string>> table{
      {{}, "Tages-Bonus: +100 XP & +20 V · ab Bronze (50 %)"},
      {{"daily-gig:2026-12-27"}, "Tages-Bonus: +20 V · ab Bronze (50 %)"},
      {{"v:gig:2026-12-27"}, "Tages-Bonus: +100 XP · ab Bronze (50 %)"},
      {{"daily-gig:2026-12-27", "v:gig:2026-12-27"}, "Tages-Bonus heute abgeholt · weitere Auftritte bringen XP"},
      {{"daily-gig:2026-12-26", "v:gig:2026-12-26"}, "Tages-Bonus: +100 XP & +20 V · ab Bronze (50 %)"},
  };
  for (const auto& [marks, line] : table) {
    // The list is replaced, not extended, so no row sees the marks of the one before.
    profile().rewards = marks;
    game->DailyGigLobbyScreen();
    EXPECT_EQ(game->lobbyInfo->GetText(), line);
  }
}

TEST_F(GigLobbyTest, TodaysBestIsTheHighestScoreOfTheLevelAndTheEarlierOfATie) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  game->DailyGigLobbyScreen();
  EXPECT_EQ(game->lobbyBest->GetText(), "Heute noch kein Bestwert · Leicht");
  // Today's easy scores are 500, 1700 and 1700; the tie goes to the one earlier in the list, hence
  // 95,5 % and not 80 %. The two 9000s would win if the day or the level were ignored.
  profile().records = {GigRecord("easy", "2026-12-27", 500, 90), GigRecord("easy", "2026-12-27", 1700, 95.5),
                       GigRecord("easy", "2026-12-27", 1700, 80), GigRecord("easy", "2026-12-26", 9000, 99),
                       GigRecord("normal", "2026-12-27", 9000, 99)};
  game->DailyGigLobbyScreen();
  EXPECT_EQ(game->lobbyBest->GetText(), "Heute: 1.700 Pkt. · 95,5 % · Leicht");
}

TEST_F(GigLobbyTest, ANewDayAtTheStartRebuildsTheLobbyInsteadOfStarting) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  game->DailyGigLobbyScreen();
  // The lobby stays open over the change of date, so the start itself has to compare the day.
  clock->AdvanceSeconds(24 * 3600);
  game->StartLobbyGig();
  EXPECT_FALSE(game->preparing);
  EXPECT_EQ(game->lobbyDay, "2026-12-28");
  EXPECT_EQ(game->lobbyInfo->GetText(), "Ein neuer Tag · hier ist deine aktualisierte Setlist.");
  EXPECT_TRUE(game->lobbyCompetitionPlan.empty()) << "yesterday's server setlist is not today's";
}

TEST_F(GigLobbyTest, AChartThatCannotBeReadKeepsLevelChartsAndPlan) {
  BootGig();
  ServeDaily("2026-12-27", kStarters);
  // Normal is unlocked so that the refusal below comes from reading the charts and not from the
  // lock.
  profile().legacyDifficulties = true;
  game->DailyGigLobbyScreen();
  ASSERT_EQ(game->lobbyDifficulty, 0);
  auto plan = game->lobbyPlan;
  // A copy of the text, so the later comparison does not depend on what the call does to
  // lobbyCharts.
  const std::string revision(TextOf(game->lobbyCharts[1].chart_revision));
  // Another song's charts under the lobby's vind-rost: the read refuses them.
  game->lobbySongs[1].charts = game->lobbySongs[0].charts;
  game->lobbySongs[1].fullCharts = game->lobbySongs[0].fullCharts;
  // The first song still has its own charts and the second fails, so a change made song by song
  // would leave a mix of levels behind. The new set may replace the old one only once it is
  // complete.
  game->ChooseLobbyLevel(1);
  EXPECT_EQ(game->lobbyInfo->GetText(), "Setlist noch nicht bereit · bitte Songs erneut laden.");
  // The old plan is kept but may not be started while the message asks for a reload.
  EXPECT_FALSE(game->lobbyStart->Interactable());
  EXPECT_EQ(game->lobbyDifficulty, 0);
  EXPECT_EQ(game->lobbyPlan, plan);
  ASSERT_EQ(game->lobbyCharts.size(), 3u);
  EXPECT_EQ(TextOf(game->lobbyCharts[1].chart_revision), revision);
  EXPECT_EQ(TextOf(game->lobbyCharts[1].difficulty), "easy");
}

}  // namespace
}  // namespace tiko
