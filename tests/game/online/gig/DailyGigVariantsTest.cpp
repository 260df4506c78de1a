// The daily gig's other roads on the real headless game: the loading page and its way back, the
// start's failures followed by a start that plays, a restart outside the lobby on yesterday's
// server setlist, a restart from the pause page, the practice of one hook and the second song's
// banner on screen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/chart/MedleyPlan.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/gig/GigFixture.h"
#include "game/run/FlawlessPlayer.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The order matters: the tests below expect vind-rost at index 1, as the song that gets broken,
// practised or announced by the banner.
const std::vector<std::string> kTrio{"ketra-lom", "vind-rost", "samo-tirel-eng"};

class DailyGigVariantsTest : public test::GigFixture {
 protected:
  // BootGig must come first: it points the daily route at a refusal and clears the client's
  // setlist, which would undo ServeDaily. The served day matches BootGig's default clock.
  void BootToday() {
    BootGig();
    ServeDaily("2026-12-27", kTrio);
    Frame(120);  // the boot screen has left
  }
  // Returns the catalog's own entry, so a change reaches the next start. The id must be in the
  // catalog, as the index is used unchecked.
  Song& CatalogSong(const std::string& id) {
    return game->catalog.songs[static_cast<std::size_t>(game->CatalogIndexOf(id))];
  }
  // A restart outside the lobby until it plays or fails; the message it left.
  std::string StartOutsideLobby() {
    // Without this, a message left by an earlier failed start could be taken for this one's.
    game->errorMessage.clear();
    game->BeginDailyGig(false);
    // Waits for either outcome: playing is success, while preparing having ended without play is a
    // failure.
    RunUntil([&] { return game->playing || !game->preparing; }, 600);
    app->SetRenderFrameInterval(1 << 20);  // the run's frame report asked for every frame again
    return game->playing ? "" : game->errorMessage;
  }
};

TEST_F(DailyGigVariantsTest, TheLoadingPageShowsAndZurueckEndsTheStartSilently) {
  BootToday();
  game->DailyGigLobbyScreen();
  // Rendering is switched on just for the screenshot; the huge interval set afterwards skips it
  // again.
  app->SetRenderFrameInterval(1);
  game->StartLobbyGig();
  ASSERT_EQ(game->shellPage, "gig-loading");
  Frame();
  Screenshot("gig-loading.png");
  app->SetRenderFrameInterval(1 << 20);
  ASSERT_TRUE(PressText("Zurück"));
  // The extra frames give a start that had not really been cancelled time to begin playing or
  // report an error.
  Frame(30);
  EXPECT_FALSE(game->playing);
  EXPECT_FALSE(game->preparing);
  EXPECT_TRUE(game->errorMessage.empty());
  EXPECT_TRUE(game->gigOwnedClips.empty()) << "the cancelled start's stems are gone";
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(DailyGigVariantsTest, EachFailureOfTheStartIsShownAndTheNextStartPlays) {
  BootToday();
  // Copies, taken before anything is broken: vind restores the catalog after each case, and ketra
  // lends the mismatched chart and drums.
  const Song vind = CatalogSong("vind-rost"), ketra = CatalogSong("ketra-lom");
  struct Case {
    const char* name;
    std::function<void(Song&)> breakSong;
    std::string message;
  };
  const std::vector<Case> cases{
      {"foreign chart", [&](Song& s) { s.fullCharts = ketra.fullCharts; },
       "Tages-Gig: Dieses Notenblatt benötigt ein Song-Update."},
      {"missing stem", [](Song& s) { s.drums = "Tiko/Audio/gibt-es-nicht"; }, "Eine Musikspur des Tages-Gigs fehlt."},
      {"unequal stems", [&](Song& s) { s.drums = ketra.drums; },
       "Tages-Gig konnte nicht starten: Gig audio is incomplete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second song is broken while the first stays intact, so the start has to notice a fault
    // beyond its first song.
    c.breakSong(CatalogSong("vind-rost"));
    EXPECT_EQ(StartOutsideLobby(), c.message);
    EXPECT_FALSE(game->gigActive);
    EXPECT_TRUE(game->gigOwnedClips.empty());
    // Undoes the damage so that the next case meets just its own fault and the final start can
    // play in the same game.
    CatalogSong("vind-rost") = vind;
  }
  EXPECT_EQ(StartOutsideLobby(), "");
  EXPECT_TRUE(game->gigActive);
}

TEST_F(DailyGigVariantsTest, ARestartOnYesterdaysSetlistPlaysTodaysRotationWithoutAPlan) {
  BootGig();
  ServeDaily("2026-12-26", kTrio);
  ASSERT_EQ(StartOutsideLobby(), "");
  EXPECT_EQ(Ids(game->gigSongs), Ids(game->DailySongs()));
  // Shows that the rotation differs from the served trio; otherwise the check above could pass
  // with yesterday's songs.
  EXPECT_NE(Ids(game->gigSongs), kTrio);
  EXPECT_TRUE(game->gigCompetitionPlan.empty());
  EXPECT_EQ(game->gigDay, "2026-12-27");
}

TEST_F(DailyGigVariantsTest, PauseRestartsTheGigAndAHookIsPractisedInFullSongMode) {
  BootToday();
  ASSERT_EQ(StartOutsideLobby(), "");
  EXPECT_EQ(game->gigCompetitionPlan, kPlan) << "today's setlist of these songs";
  // Copied because the restart gives the run a new id, which is compared with this one.
  const std::string first = game->runId;
  PressEscape();
  ASSERT_TRUE(game->paused);
  ASSERT_TRUE(PressText("Neu starten"));
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_TRUE(game->gigActive);
  EXPECT_NE(game->runId, first);
  // A copy, since the gig ends when the practice starts and the expected range is still computed
  // from its plan.
  const MedleyPlan plan = *game->gigPlan;
  // Switched on beforehand so that the later check proves the practice turned it off.
  profile().arcadeMode = true;
  game->PracticeGigSection((*game->chart->sections)[1]);
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_FALSE(game->gigActive);
  EXPECT_TRUE(game->practice);
  EXPECT_FALSE(profile().arcadeMode);
  ASSERT_NE(game->SelectedSong(), nullptr);
  EXPECT_EQ(game->SelectedSong()->id, "vind-rost");
  // The practice range is in the song's own time, not the medley's: a hook cut from 40 s and
  // lasting 20 s gives 40 to 60.
  EXPECT_DOUBLE_EQ(game->practiceFrom, plan.SourceStarts()[1]);
  EXPECT_DOUBLE_EQ(game->practiceUntil, plan.SourceStarts()[1] + plan.Durations()[1]);
}

TEST_F(DailyGigVariantsTest, AKnockOutInTheSecondSongIsPractisedAtItsPlaceInThatSong) {
  BootToday();
  ASSERT_EQ(StartOutsideLobby(), "");
  const MedleyPlan plan = *game->gigPlan;
  const Song second = game->gigSongs[1];
  const RhythmSession& s = *game->session;
  // A precondition: the test needs the one missed note to end the run.
  ASSERT_TRUE(s.StopOnMiss);
  int missed = -1;
  // Picks the first note at least 3 s inside the second segment at both ends. For a segment from
  // 30 to 60 s that means from 33 up to, but not including, 57, so the knock-out stays clear of
  // the neighbouring songs.
  for (int n = 0; n < s.Count() && missed < 0; ++n)
    if (s.TimeAt(n) >= plan.Starts()[1] + 3 && s.TimeAt(n) < plan.Ends()[1] - 3) missed = n;
  ASSERT_GE(missed, 0) << "the second hook has notes";
  // Plays the notes before the chosen one and leaves that one untouched, which causes the
  // knock-out.
  test::FlawlessPlayer{*app, *game}.Range(0, missed);
  ASSERT_TRUE(RunUntil([&] { return game->session->KnockedOut(); }, 120 * 120));
  // Read before PracticeFailure, which replaces the failed run with a practice.
  const double t = game->session->FailureTime();
  ASSERT_EQ(plan.SegmentAt(t), 1);
  game->PracticeFailure();
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_TRUE(game->practice);
  EXPECT_FALSE(game->gigActive);
  ASSERT_NE(game->SelectedSong(), nullptr);
  EXPECT_EQ(game->SelectedSong()->id, second.id);
  // Turns medley time into song time: with a segment starting at 30 s, its hook cut from 50 s and
  // a failure at 34 s, the spot is 50 + 34 - 30 = 54 s.
  const auto [from, until] = TikoGame::SpotWindow(plan.SourceStarts()[1] + t - plan.Starts()[1], second.duration);
  EXPECT_DOUBLE_EQ(game->practiceFrom, from);
  EXPECT_DOUBLE_EQ(game->practiceUntil, until);
}

TEST_F(DailyGigVariantsTest, TheSecondSongsBannerFadesInOnTheStage) {
  BootToday();
  profile().freeRun = true;  // no touches: the run goes on past its misses
  ASSERT_EQ(StartOutsideLobby(), "");
  const double start = game->gigPlan->Starts()[1];
  // At 0.05 s into a fade-in of 0.12 s the alpha is about 0.42, and one 1/120 s step later about
  // 0.49, hence the bounds 0.3 and 0.6 below.
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() >= start + 0.05; }, 120 * 120));
  EXPECT_EQ(game->gigSegment, 1);
  EXPECT_EQ(game->momentTitle->GetText(), "SONG 2 / 3");
  EXPECT_EQ(game->momentDetail->GetText(), "Vind Rost");
  EXPECT_GT(game->momentAlpha->Alpha(), 0.3f);
  EXPECT_LT(game->momentAlpha->Alpha(), 0.6f);
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("gig-banner.png");
  app->SetRenderFrameInterval(1 << 20);
}

// The lag (in output samples, within ±range) at which the captured left channel best matches the
// clip's left channel read at `source(k)` seconds for output sample k.
template <class Source>
int BestLag(const std::vector<float>& left, const engine::AudioClip& clip, Source source, int range) {
  const int channels = clip.Channels();
  // Interpolates linearly between two neighbouring frames: position 10.25 gives 0.75 of frame 10
  // plus 0.25 of frame 11. Frames are interleaved, so index `channels` is the left sample of the
  // second. Where two frames can't be read it counts as silence.
  auto sampleAt = [&](double seconds) {
    double at = seconds * clip.Rate();
    auto i = static_cast<std::int64_t>(std::floor(at));
    std::vector<float> two(static_cast<std::size_t>(2 * channels));
    if (clip.ReadFrames(i, two.data(), 2) < 2) return 0.0;
    double f = at - static_cast<double>(i);
    return (1 - f) * two[0] + f * two[static_cast<std::size_t>(channels)];
  };
  int best = 0;
  double bestScore = -1e300;
  // Scores each lag by the sum of products of both signals. On a tie the earliest lag stays, so a
  // silent capture yields -range, which the caller's tolerance rejects.
  for (int lag = -range; lag <= range; ++lag) {
    double score = 0;
    for (std::size_t k = 0; k < left.size(); ++k) score += left[k] * sampleAt(source(static_cast<double>(k) + lag));
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

TEST_F(DailyGigVariantsTest, EachSegmentSoundsItsOwnDrumsCuedAtItsHookAfterItsFadeIn) {
  BootToday();
  profile().freeRun = true;
  ASSERT_EQ(StartOutsideLobby(), "");
  auto* output = dynamic_cast<engine::NullAudioOutput*>(&app->Audio());
  ASSERT_NE(output, nullptr);
  const MedleyPlan plan = *game->gigPlan;
  ASSERT_EQ(game->gigOwnedClips.size(), 6u);
  for (std::size_t n = 1; n < 3; ++n) {
    SCOPED_TRACE(n);
    // Past the fade-in, when the previous song has ended and can't blur the match.
    const double after = plan.Starts()[n] + plan.FadeIns()[n] + 0.05;
    ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() >= after; }, 120 * 120));
    EXPECT_FALSE(game->audioClock->MedleySourcePlaying(static_cast<int>(n) - 1)) << "silent from its end";
    output->SetCapture(true);
    // Drops whatever was captured before, so that sample 0 belongs to the DSP time read next.
    output->TakeCaptured();
    const double dsp = output->DspNow();
    // 12 frames of 1/120 s are 0.1 s, about 4800 samples per channel at 48000 Hz, well over the
    // 2000 required.
    Frame(12);
    std::vector<float> stereo = output->TakeCaptured();
    output->SetCapture(false);
    std::vector<float> left;
    for (std::size_t k = 0; k < stereo.size(); k += 2) left.push_back(stereo[k]);
    ASSERT_GT(left.size(), 2000u);
    const SongClock& clock = game->audioClock->Clock;
    // Maps output sample k to DSP time, then to medley time, then to the place in the song the
    // hook was cut from.
    auto source = [&](double k) {
      return clock.AudioTime(dsp + k / 48000) - plan.Starts()[n] + plan.SourceStarts()[n];
    };
    // The clips lie in pairs by song, so n = 1 reads index 3, the second of its pair. One sample
    // of lag is tolerated.
    EXPECT_LE(std::abs(BestLag(left, *game->gigOwnedClips[2 * n + 1], source, 12)), 1);
  }
}

}  // namespace
}  // namespace tiko
