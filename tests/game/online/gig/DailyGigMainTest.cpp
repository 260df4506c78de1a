// The daily gig's main road on the real headless game: the server's setlist for today in the
// lobby, the start's loading page, the whole medley played flawlessly with scripted touches, both
// segment boundaries crossed in the frame the heard time reaches them, and one credit.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/chart/MedleyPlan.h"
#include "core/session/RhythmSession.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/gig/GigFixture.h"
#include "game/run/FlawlessPlayer.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The banner of the second and third song: 0.12 s in, held, 0.18 s out, 1.2 s in all.
double BannerAlpha(double a) {
  if (a < 0 || a >= 1.2) return 0;
  return std::min(std::clamp(a / 0.12, 0.0, 1.0), std::clamp((1.2 - a) / 0.18, 0.0, 1.0));
}

TEST(GigBanner, FadesInHoldsAndFadesOut) {
  const std::vector<std::pair<double, double>> table{{0.06, 0.5}, {0.6, 1}, {1.11, 0.5}, {1.2, 0}, {-0.01, 0}};
  for (const auto& [a, alpha] : table) EXPECT_NEAR(BannerAlpha(a), alpha, 1e-9) << a;
}

// What one played gig showed, frame by frame.
struct GigTrace {
  std::vector<std::string> loading;
  std::vector<std::string> songLines;
  int hookNotices = 0;
  int boundaries = 0;
};

class DailyGigMainTest : public test::GigFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  static constexpr const char* kToday = "2026-12-27";

  void StartFromLobby(GigTrace& trace) {
    ServeDaily(kToday, {"ketra-lom", "vind-rost", "samo-tirel-eng"});
    game->DailyGigLobbyScreen();
    ASSERT_EQ(game->shellPage, "gig-lobby");
    ASSERT_NE(Shown("27. Dezember 2026 · WELTWEIT DIESELBE SETLIST"), nullptr);
    ASSERT_NE(game->lobbyPlan, nullptr);
    game->StartLobbyGig();
    ASSERT_EQ(game->shellPage, "gig-loading");
    for (int i = 0; i < 600 && !game->playing; ++i) {
      if (game->gigLoading != nullptr && (trace.loading.empty() || trace.loading.back() != game->gigLoading->GetText()))
        trace.loading.push_back(game->gigLoading->GetText());
      Frame();
    }
    ASSERT_TRUE(game->playing) << game->errorMessage;
    app->SetRenderFrameInterval(1 << 20);
  }

  // Plays the started gig to its end; every frame checks the segment and its banner.
  void PlayGig(GigTrace& trace) {
    const MedleyPlan& plan = *game->gigPlan;
    test::FlawlessPlayer{*app, *game}.Notes();
    int segment = 0;
    double before = game->audioClock->AudioNow();
    std::string notice;
    for (int i = 0; i < 200 * 240 && game->playing; ++i) {
      Frame();
      const double now = game->audioClock->AudioNow();
      if (game->gigActive && game->gigSegment != segment) {
        const auto n = static_cast<std::size_t>(game->gigSegment);
        EXPECT_EQ(game->gigSegment, segment + 1);
        EXPECT_LT(before, plan.Starts()[n]) << "turned late";
        EXPECT_GE(now, plan.Starts()[n]) << "turned early";
        segment = game->gigSegment;
        trace.songLines.push_back(game->hudSong);
        ++trace.boundaries;
      }
      if (game->gigActive && game->completionUntil <= 0 && segment > 0) {
        const double a = now - plan.Starts()[static_cast<std::size_t>(segment)];
        if (a < 1.2 + 0.1) {
          EXPECT_NEAR(game->momentAlpha->Alpha(), BannerAlpha(a), 1e-5) << a;
        }
      }
      const std::string shown = game->feedbackText->GetText();
      if (shown != notice && shown.rfind("HOOK FEHLERFREI · +", 0) == 0) ++trace.hookNotices;
      notice = shown;
      before = now;
    }
    ASSERT_FALSE(game->playing) << "the gig never finished";
  }
};

TEST_P(DailyGigMainTest, AFlawlessMedleyCrossesBothBoundariesAndIsCreditedOnce) {
  BootGig(GetParam());
  GigTrace trace;
  StartFromLobby(trace);
  ASSERT_FALSE(trace.loading.empty());
  EXPECT_EQ(trace.loading.front(), "Bühne vorbereiten · 1 / 3");
  EXPECT_EQ(game->hudSong, "SONG 1 / 3 · Ketra Lom");
  EXPECT_EQ(game->gigCompetitionPlan, kPlan);
  PlayGig(trace);
  EXPECT_EQ(trace.boundaries, 2);
  EXPECT_EQ(trace.songLines, (std::vector<std::string>{"SONG 2 / 3 · Vind Rost", "SONG 3 / 3 · Samo Tirel Eng"}));
  EXPECT_EQ(trace.hookNotices, 3);
  ASSERT_TRUE(game->lastRun.has_value());
  const TikoRun& run = *game->lastRun;
  EXPECT_EQ(run.perfect + run.good + run.misses, 0) << "only PerfectPlus";
  EXPECT_EQ(run.score, run.maxScore);
  EXPECT_EQ(run.song, "tages-gig");
  EXPECT_EQ(run.mode, "Tages-Gig");
  EXPECT_EQ(run.gigDay, kToday);
  EXPECT_EQ(run.key.rfind(std::string("tages-gig:easy:gig-2-") + kToday + "-ketra-lom-", 0), 0u) << run.key;
  EXPECT_EQ(run.key.substr(run.key.size() - 8), ":score-5");
  EXPECT_EQ(game->shellPage, "result");
  EXPECT_TRUE(game->gigResult);
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_TRUE(profile().Marked(run.id));
  auto marks = [this](const std::string& mark) {
    return std::count(profile().rewards.begin(), profile().rewards.end(), mark);
  };
  EXPECT_EQ(marks(std::string("daily-gig:") + kToday), 1);
  EXPECT_EQ(marks(std::string("v:gig:") + kToday), 1);
  EXPECT_EQ(game->GigSongsSubtitle(), "Ketra Lom · Vind Rost · Samo Tirel Eng");
  // The second gig of the day: the bonus is gone, today's best is the first gig's.
  game->DailyGigLobbyScreen();
  EXPECT_EQ(game->lobbyInfo->GetText(), "Tages-Bonus heute abgeholt · weitere Auftritte bringen XP");
  EXPECT_EQ(game->lobbyBest->GetText().rfind("Heute: ", 0), 0u);
  EXPECT_NE(game->lobbyBest->GetText().find(" Pkt. · 100,0 % · Leicht"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Steps, DailyGigMainTest, ::testing::Values("1/120", "1/30"),
                         [](const auto& info) { return info.index == 0 ? "Step120" : "Step30"; });

}  // namespace
}  // namespace tiko
