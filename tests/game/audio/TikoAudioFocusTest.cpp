// Audio focus on the desktop stand-in of Android's audio service: changes posted from another
// thread, as the looper posts them, reach the next ConsumeLoss once; a call is polled every
// 0.1 s while focus is wanted; a focus that cannot be set up leaves play unblocked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/scene/Object.h"
#include "game/audio/AudioFocusRig.h"
#include "game/audio/TikoAudioFocus.h"

namespace tiko::test {
namespace {

// Each test makes one component and works it from two sides: through Acquire, ConsumeLoss and
// Release as a caller would, and through Android(), whose fields script the platform's answers
// (grant, mode) and count what was asked of it (requests, abandons, modeReads).
class AudioFocusTest : public AudioServiceTest {
 protected:
  TikoAudioFocus& Make() { return *engine::Object::Create("Focus")->AddComponent<TikoAudioFocus>(); }
  DesktopBridges::AudioFocus& Android() { return *platform->audioFocus; }
  // rfind with position 0 matches only at the start of a line, so a message counts whatever error
  // text follows its prefix, provided the level is equal too.
  static int Count(const LogCapture& log, LogLevel level, const std::string& text) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == level && line.text.rfind(text, 0) == 0 ? 1 : 0;
    return n;
  }
};

// What the looper posts between two frames, and what the next two ConsumeLoss calls report.
struct LooperCase {
  const char* name;
  std::vector<int> posted;
  bool first;
  int change;
};

TEST_F(AudioFocusTest, LooperChangesReachTheNextFrameOnce) {
  const std::vector<LooperCase> cases{
      {"a gain changes nothing", {1}, false, 0},
      {"a transient loss", {-2}, true, -2},
      {"a loss where ducking is allowed", {-3}, true, -3},
      {"two losses collapse into the last", {-3, -1}, true, -1},
      {"a gain after a loss keeps the loss", {-2, 1}, true, -2},
  };
  // A new component per case keeps a pending loss or an old LastChange out of the next one; the
  // frame after Destroy completes the removal before the next component registers.
  for (const LooperCase& c : cases) {
    SCOPED_TRACE(c.name);
    TikoAudioFocus& focus = Make();
    ASSERT_TRUE(focus.NativeReady());
    ASSERT_TRUE(focus.Acquire());
    for (int code : c.posted) Android().PostFromLooper(code);
    EXPECT_EQ(focus.ConsumeLoss(), c.first);
    // Only losses are recorded: a lone gain leaves the initial 0, and in {-2, 1} the gain neither
    // overwrites the -2 nor cancels the pending loss.
    EXPECT_EQ(focus.LastChange(), c.change);
    EXPECT_FALSE(focus.ConsumeLoss()) << "no loss is taken twice";
    engine::Object::Destroy(&focus.Owner());
    app.RunFrame();
  }
}

TEST_F(AudioFocusTest, AcquireAsksAndReleaseGivesBack) {
  TikoAudioFocus& focus = Make();
  // Registration comes with the component's creation, before any Acquire, so changes can be heard
  // from the start.
  EXPECT_EQ(Android().calls, std::vector<std::string>{"register"});
  EXPECT_TRUE(focus.Acquire());
  EXPECT_TRUE(focus.Wanted());
  EXPECT_EQ(Android().requests, 1);
  focus.Release();
  EXPECT_FALSE(focus.Wanted());
  EXPECT_EQ(Android().abandons, 1);
  // A refused request counts as a loss.
  Android().grant = 0;
  EXPECT_FALSE(focus.Acquire());
  // The refusal is posted as a -1, so a caller that only watches ConsumeLoss learns of it as well.
  EXPECT_TRUE(focus.ConsumeLoss());
  EXPECT_EQ(focus.LastChange(), -1);
}

TEST_F(AudioFocusTest, WhileThePhoneRingsAcquireFailsWithoutAskingAndEveryPollFindsTheCall) {
  TikoAudioFocus& focus = Make();
  Android().mode = 1;
  EXPECT_FALSE(focus.Acquire());
  EXPECT_EQ(Android().requests, 0) << "Android was not asked";
  std::vector<int> lossFrames;
  for (int frame = 0; frame < 30; ++frame) {
    // The loss is asked for before the frame is run, so frame 0 already reports -2 although no
    // frame has passed since Acquire.
    if (focus.ConsumeLoss()) {
      EXPECT_EQ(focus.LastChange(), -2);
      lossFrames.push_back(frame);
    }
    app.RunFrame();
  }
  // Polled every 0.1 s (ten frames of 0.01 s, one more where the sum rounds below): the first
  // poll's -2 replaced Acquire's -1.
  ASSERT_EQ(lossFrames.size(), 3u);
  EXPECT_EQ(lossFrames[0], 0);
  // With the first loss at frame 0 the next falls on 10 or 11 and the third on 20 to 22; a fourth
  // could come at frame 30 at the earliest, just after the loop, hence exactly three.
  for (std::size_t i = 1; i < lossFrames.size(); ++i) {
    EXPECT_GE(lossFrames[i] - lossFrames[i - 1], 10);
    EXPECT_LE(lossFrames[i] - lossFrames[i - 1], 11);
  }
  // The count is taken before Release, and 0.3 s spans three poll intervals, so a poll that went
  // on would show as a higher number.
  int reads = Android().modeReads;
  focus.Release();
  Frames(0.3);
  EXPECT_FALSE(focus.ConsumeLoss());
  EXPECT_EQ(Android().modeReads, reads) << "no polling while focus is not wanted";
  for (int mode : {2, 3}) {
    Android().mode = mode;
    EXPECT_FALSE(focus.Acquire()) << "mode " << mode;
  }
  Android().mode = 0;
  // Two poll intervals pass with the mode back at 0, and ConsumeLoss then takes whatever the
  // refused calls left pending; its result does not matter here.
  Frames(0.2);
  focus.ConsumeLoss();
  EXPECT_TRUE(focus.Acquire());
}

TEST_F(AudioFocusTest, PlatformErrorsAreWarningsThatCountAsALoss) {
  TikoAudioFocus& focus = Make();
  LogCapture log;
  Bridge::SetFailing(PlatformClasses::AudioFocus, "requestAudioFocus", true);
  EXPECT_FALSE(focus.Acquire());
  EXPECT_TRUE(focus.ConsumeLoss());
  EXPECT_EQ(focus.LastChange(), -1);
  EXPECT_EQ(Count(log, LogLevel::Warning, "Android-Audiofokus ist nicht verfügbar: "), 1);
  // The first fault is lifted before the second is set, so the next refusal can only come from
  // getMode.
  Bridge::SetFailing(PlatformClasses::AudioFocus, "requestAudioFocus", false);
  Bridge::SetFailing(PlatformClasses::AudioFocus, "getMode", true);
  Frames(0.2);
  EXPECT_FALSE(focus.Acquire()) << "the call state cannot be read";
  Frames(0.2);
  EXPECT_TRUE(focus.ConsumeLoss());
  EXPECT_EQ(focus.LastChange(), -1);
  // There is still one line after 0.2 s, twice the poll interval, so a read that keeps failing
  // does not fill the log.
  EXPECT_EQ(Count(log, LogLevel::Warning, "Telefon-Audiostatus konnte nicht gelesen werden: "), 1);
  Bridge::SetFailing(PlatformClasses::AudioFocus, "abandonAudioFocusRequest", true);
  focus.Release();
  EXPECT_EQ(Count(log, LogLevel::Warning, "Audiofokus konnte nicht freigegeben werden: "), 1);
}

TEST_F(AudioFocusTest, AFocusThatCannotBeSetUpIsLoggedOnceAndNeverBlocksPlay) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "the class is missing" : "the set-up throws");
    LogCapture log;
    // The faults must be in place before Make, because registration runs while the component is
    // created. They are static switches on Bridge, so the end of the loop body clears them again.
    Bridge::SetFailing(PlatformClasses::AudioFocus, "register", !missing);
    Bridge::SetMissing(PlatformClasses::AudioFocus, missing);
    TikoAudioFocus& focus = Make();
    EXPECT_FALSE(focus.NativeReady());
    EXPECT_EQ(Count(log, LogLevel::Error, "Android-Audiofokus konnte nicht registriert werden: "), 1);
    EXPECT_FALSE(focus.ConsumeLoss()) << "no loss is posted";
    // Without a native focus Acquire grants every time, so a caller that waits for true still
    // starts to play.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(focus.Acquire());
    Frames(0.3);
    EXPECT_FALSE(focus.ConsumeLoss());
    focus.Release();
    EXPECT_EQ(log.Lines().size(), 1u) << "logged once, nothing else";
    engine::Object::Destroy(&focus.Owner());
    app.RunFrame();
    Bridge::SetFailing(PlatformClasses::AudioFocus, "register", false);
    Bridge::SetMissing(PlatformClasses::AudioFocus, false);
  }
}

TEST_F(AudioFocusTest, ADestroyedFocusReleasesAndHearsNothingMore) {
  TikoAudioFocus& focus = Make();
  ASSERT_TRUE(focus.Acquire());
  EXPECT_TRUE(Android().Registered());
  // Release is not called here: destruction itself has to give the focus back and unregister the
  // listener.
  engine::Object::Destroy(&focus.Owner());
  app.RunFrame();
  EXPECT_FALSE(Android().Registered());
  EXPECT_EQ(Android().abandons, 1);
  Android().PostFromLooper(-1);  // nobody listens: dropped
}

}  // namespace
}  // namespace tiko::test
