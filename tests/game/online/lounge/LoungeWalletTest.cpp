// The listening lounge from the wallet on the booted game: the minute counts down while the music
// is heard, eight taps on different beats earn the groove bonus (a ninth counts nothing), and the
// complete minute credits 30 V once; the wallet's card then waits ten seconds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Clock.h"
#include "base/Log.h"
#include "core/catalog/Song.h"
#include "core/online/LiveLoungeSession.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/lounge/TikoLoungeAudio.h"
#include "game/results/StudioTestSupport.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The tests open the lounge, step frames until the audio or the session reaches a state, then read
// the labels, the session and the balance. Two times run side by side: the minute follows the
// music as frames pass, while the wallet's wait follows the manual clock. LoungeTap depends on the
// state: it counts a beat while playing, resumes after a pause, turns the music on when it is off,
// and leaves once the minute is credited.
class LoungeWalletTest : public test::StudioGameTest {
 protected:
  // An ASSERT that fails in here ends this helper only, not the test that called it.
  void OpenFromWallet() {
    Boot();
    game->profile->UseClock(clock);        // the wallet's wait counts profile seconds, not real ones
    app->SetRenderFrameInterval(1000000);  // only the state matters until a screenshot
    AwaitEventsBeforeEachFrame();          // the lounge's stems decode on workers
    game->WalletScreen();
    Frame(2);
    // Raising the click runs the card's own handler, so the way from the wallet is tested along
    // with the lounge.
    ButtonOf("Wallet Live-Lounge")->onClick.Raise();
    ASSERT_TRUE(game->LoungeOpen());
    ASSERT_EQ(game->shellPage, "lounge");
    // This has to be read before the next frame, because the running lounge writes the same minute
    // as "1:00".
    EXPECT_EQ(game->loungeTimer->GetText(), "01:00") << "as built";
    Frame();
  }
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame();
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
  // The song position shifted by the profile's offset. Taps are timed on this axis, so they meet
  // the beats whatever offset the profile holds.
  double Heard() const { return game->loungeAudio->SourceTime() + game->profile->offset; }
};

TEST_F(LoungeWalletTest, AMinuteWithEightBeatsCreditsThirtyVOnce) {
  OpenFromWallet();
  std::int32_t before = game->profile->vBalance;
  // The wait is counted in frames of 1/120 s, so 600 is a limit of five seconds for decoding and
  // the start.
  ASSERT_TRUE(RunUntil([&] { return game->loungeAudio->Audible(); }, 600));
  Frame();
  EXPECT_EQ(game->loungeTimer->GetText(), "1:00");
  const std::vector<double>& beats = *game->loungeBeats;
  ASSERT_GE(beats.size(), 12u);
  double after = Heard();
  for (int i = 0; i < 8; ++i) {
    // The search takes the first beat more than 0.3 s after the last one used: after a beat at 4.0
    // it looks past 4.3. This keeps the eight taps on different beats and leaves time to reach
    // each; it needs the beats in ascending order.
    auto next = std::upper_bound(beats.begin(), beats.end(), after + 0.3);
    ASSERT_NE(next, beats.end());
    double beat = *next;
    // The tap comes up to 0.05 s ahead of the beat, since waiting for the beat itself could only
    // land on or after it.
    ASSERT_TRUE(RunUntil([&] { return Heard() >= beat - 0.05; }, 2400));
    game->LoungeTap();
    after = beat;
    EXPECT_EQ(game->lounge->Groove(), i + 1) << "beat " << i;
  }
  Frame();
  EXPECT_EQ(game->loungeGroove->GetText(), "Groove geschafft · +5 Bonus-V");
  auto ninth = std::upper_bound(beats.begin(), beats.end(), after + 0.3);
  ASSERT_TRUE(RunUntil([&] { return Heard() >= *ninth - 0.02; }, 2400));
  game->LoungeTap();
  EXPECT_EQ(game->lounge->Groove(), 8) << "the ninth beat is refused";
  // Seventy seconds of frames leave room for the full minute and some delay.
  ASSERT_TRUE(RunUntil([&] { return game->lounge->Claimed(); }, 120 * 70));
  EXPECT_EQ(game->loungeTimer->GetText(), "GESCHAFFT");
  EXPECT_EQ(game->loungeStatus->GetText(), "Deine Minute zählt · +30 V");
  // The groove bonus was earned too, yet the balance rises by exactly 30, so the +5 is not paid on
  // top.
  EXPECT_EQ(game->profile->vBalance, before + 30);
  // These 59 frames and the one drawn inside Shot make 60, which is the half second.
  Frame(59);
  Shot("lounge-credit-motion.png");  // half a second into the credit
  Frame(120);
  EXPECT_EQ(game->profile->vBalance, before + 30) << "credited once";
  app->SetRenderFrameInterval(1);
  Frame(2);
  Screenshot("lounge-credit.png");
  // With the minute claimed, the same tap closes the lounge.
  game->LoungeTap();
  Frame(2);
  EXPECT_FALSE(game->LoungeOpen());
  EXPECT_EQ(game->shellPage, "wallet");
  engine::Button* card = ButtonOf("Wallet Live-Lounge");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->Interactable());
  EXPECT_EQ(game->walletLoungeCaption->GetText(), "Nächste Session in 10 Sek.");
  // The card found before the wait is checked again afterwards, so it has to be updated in place;
  // the frame after the advance lets it notice the new time.
  clock->AdvanceSeconds(10);
  Frame();
  EXPECT_TRUE(card->Interactable());
  EXPECT_EQ(game->walletLoungeCaption->GetText(), "In die Lounge eintauchen  ›");
}

TEST_F(LoungeWalletTest, PausedTimeStandsAndATapResumes) {
  OpenFromWallet();
  ASSERT_TRUE(RunUntil([&] { return game->loungeAudio->Audible(); }, 600));
  Frame(120);
  Shot("lounge-playing.png");
  game->PauseLiveLounge();
  double elapsed = game->lounge->Elapsed();
  // Two seconds of frames would show in the elapsed time if the pause let any of it through.
  Frame(240);
  EXPECT_DOUBLE_EQ(game->lounge->Elapsed(), elapsed);
  EXPECT_EQ(game->loungeTimer->GetText(), "PAUSE");
  EXPECT_EQ(game->loungeStatus->GetText(), "Deine Zeit bleibt erhalten · tippe zum Fortsetzen");
  Shot("lounge-paused.png");
  EXPECT_EQ(ButtonOf("Lounge groove button")->Owner().GetComponentInChildren<engine::Text>()->GetText(),
            "Lounge fortsetzen");
  game->LoungeTap();
  EXPECT_FALSE(game->loungePaused);
  EXPECT_EQ(game->lounge->Groove(), 0) << "a resuming tap counts nothing";
  // Two seconds are allowed for half a second of progress, because the music needs a moment to
  // start again.
  ASSERT_TRUE(RunUntil([&] { return game->lounge->Elapsed() > elapsed + 0.5; }, 240));
}

TEST_F(LoungeWalletTest, LeavingCreditsNothingAndALateLoadDoesNothing) {
  OpenFromWallet();
  std::int32_t before = game->profile->vBalance;
  // The lounge is left one frame after opening, when stems may still be decoding. The 60 frames
  // that follow give a late result the chance to reopen it or to credit something.
  game->CancelLiveLounge();
  Frame(60);
  EXPECT_FALSE(game->LoungeOpen());
  EXPECT_EQ(game->shellPage, "wallet");
  EXPECT_EQ(game->profile->vBalance, before);
}

TEST_F(LoungeWalletTest, WithTheMusicOffATapTurnsItOnAndAFailedSaveKeepsItOff) {
  Boot();
  game->profile->volume = 0;
  game->profile->UseClock(clock);
  app->SetRenderFrameInterval(1000000);
  game->OpenLiveLounge(false);
  Shot("lounge-loading.png");
  // The player runs at volume 0 as well, so playing alone does not start the minute; Audible has
  // to be true.
  ASSERT_TRUE(RunUntil([&] { return game->loungeAudio->Ready() && game->loungeAudio->playing; }, 600));
  Frame(30);
  EXPECT_FALSE(game->loungeAudio->Audible());
  EXPECT_EQ(game->loungeStatus->GetText(), "Musik einschalten, damit deine Minute beginnt");
  EXPECT_EQ(game->loungeTap->Owner().GetComponentInChildren<engine::Text>()->GetText(), "Musik einschalten");
  EXPECT_DOUBLE_EQ(game->lounge->Elapsed(), 0) << "no time without music";
  // With saving broken, the tap must leave both the volume in memory and the stored bytes as they
  // were, or the two would disagree.
  FailSaves();
  std::string saved = ProfileBytes();
  game->LoungeTap();
  EXPECT_FLOAT_EQ(game->profile->volume, 0);
  EXPECT_EQ(game->loungeStatus->GetText(), "Ton-Einstellung nicht gespeichert · bitte erneut versuchen");
  EXPECT_EQ(ProfileBytes(), saved);
  // Clearing the observer lifts the failure, and the same tap now goes through.
  game->profile->ObserveSaves({});
  game->LoungeTap();
  EXPECT_FLOAT_EQ(game->profile->volume, 0.65f);
  // The running player takes the new volume at once, without being started again.
  EXPECT_FLOAT_EQ(game->loungeAudio->Gain, 0.65f);
  ASSERT_TRUE(RunUntil([&] { return game->lounge->Elapsed() > 0.5; }, 240)) << "the minute runs with the music";
}

TEST_F(LoungeWalletTest, AnUnreadableChartClosesTheLoungeAndAMissingStemLeavesItPaused) {
  Boot();
  app->SetRenderFrameInterval(1000000);
  game->songIndex = 0;
  Song& song = game->catalog.songs[0];
  // song refers into the catalog, so a copy is needed to undo the broken paths below.
  const Song original = song;
  song.charts = {"Tiko/Charts/none-easy", "Tiko/Charts/none-normal", "Tiko/Charts/none-hard"};
  // Both chart lists are broken, so no readable chart is left to fall back on.
  song.fullCharts = song.charts;
  LogCapture log;
  game->OpenLiveLounge(false);
  EXPECT_FALSE(game->LoungeOpen());
  EXPECT_EQ(game->shellPage, "wallet");
  EXPECT_EQ(game->walletMessage, "Lounge-Musikdaten gerade nicht bereit. Bitte einen anderen Song wählen.");
  int warned = 0;
  for (const auto& line : log.Lines()) warned += line.text.rfind("Lounge-Daten: ", 0) == 0;
  EXPECT_EQ(warned, 1);

  song = original;
  // The charts are readable again and just one stem is missing. That shows only when loading ends,
  // so the lounge opens first and then pauses itself.
  song.backing = "Tiko/Audio/none-backing";
  game->OpenLiveLounge(false);
  ASSERT_TRUE(game->LoungeOpen()) << game->walletMessage;
  ASSERT_TRUE(RunUntil([&] { return game->loungePaused; }, 600));
  EXPECT_EQ(game->loungeStatus->GetText(), "Musik gerade nicht bereit · zurück und erneut versuchen");
  EXPECT_FALSE(game->loungeTap->Interactable());
  Frame(60);
  EXPECT_DOUBLE_EQ(game->lounge->Elapsed(), 0);
}

}  // namespace
}  // namespace tiko
