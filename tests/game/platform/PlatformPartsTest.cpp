// The Android bridges as the booted headless game uses them, through their desktop stand-ins:
// the boot video's progress, the display surface's orientation and the display rate, haptics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/app/App.h"
#include "game/GameTestApp.h"
#include "game/platform/TikoDisplay.h"
#include "game/platform/TikoDisplaySurface.h"
#include "game/platform/TikoHaptics.h"
#include "game/platform/TikoNativeBoot.h"

namespace tiko {
namespace {

class PlatformParts : public test::GameTest {
 protected:
  void Boot() {
    Start();
    Frame(3);
  }
  template <class T>
  T* Component() {
    return game->Owner().GetComponent<T>();
  }
  // Counts lines, not occurrences: a line that holds the text twice still adds one, since the
  // comparison yields 0 or 1.
  static int Count(const LogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.text.find(part) != std::string::npos;
    return n;
  }
};

// ---- Boot video ----

TEST_F(PlatformParts, BootVideoProgressIsClamped) {
  Boot();
  // Drops whatever the boot itself reported, so only the two calls below are compared.
  Platform().bootVideo->progress.clear();
  TikoNativeBoot::Progress(1.7f);
  TikoNativeBoot::Progress(-0.2f);
  EXPECT_EQ(Platform().bootVideo->progress, (std::vector<float>{1, 0}));
}

// ---- Display surface and rate ----

TEST_F(PlatformParts, NaturalOrientationFromRotationAndSize) {
  // Rotation 1 or 3 swaps the sides before they are compared: 2400x1080 at rotation 1 is naturally
  // 1080x2400, so portrait (1), while 1600x2560 at rotation 1 is naturally 2560x1600, so landscape
  // (3). A square counts as portrait.
  struct Case {
    int w, h, rotation, expected;
  } cases[] = {{2400, 1080, 1, 1}, {1600, 2560, 1, 3}, {1600, 2560, 3, 3},
               {2560, 1600, 0, 3}, {1080, 2400, 0, 1}, {1000, 1000, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(TikoDisplaySurface::Desired(c.w, c.h, c.rotation), c.expected) << c.w << "x" << c.h << " r" << c.rotation;
}

TEST_F(PlatformParts, FocusGainDecidesOnTheThirdFrameAndSdk30BoundsDecide) {
  Boot();
  Frame(4);
  auto* surface = Component<TikoDisplaySurface>();
  ASSERT_EQ(surface->applied, TikoDisplaySurface::Portrait);
  auto& metrics = *Platform().metrics;
  metrics.maximumWidth = 2560;
  metrics.maximumHeight = 1600;  // a wide tablet; the real size still says portrait
  metrics.sdk = 29;
  // Capturing starts after the boot's own decision, so a line found here can only come from the
  // focus changes below.
  LogCapture log;
  app->SetFocused(false);
  app->SetFocused(true);
  Frame(3);
  EXPECT_EQ(surface->applied, TikoDisplaySurface::Portrait) << "before SDK 30 the real size decides";
  EXPECT_EQ(Count(log, "TIKO_DISPLAY_SURFACE"), 0) << "the same decision logs nothing";
  metrics.sdk = 30;
  app->SetFocused(false);
  app->SetFocused(true);
  // Two frames and then one more pin the delay exactly; a single Frame(3) would also pass if the
  // decision came early.
  Frame(2);
  EXPECT_EQ(surface->applied, TikoDisplaySurface::Portrait) << "not before the third frame";
  Frame();
  EXPECT_EQ(surface->applied, TikoDisplaySurface::LandscapeLeft);
  ASSERT_EQ(Count(log, "TIKO_DISPLAY_SURFACE"), 1);
  EXPECT_EQ(log.Lines()[0].text,
            "TIKO_DISPLAY_SURFACE surface=270x480 natural=2560x1600 rotation=0 desired=LandscapeLeft");
}

TEST_F(PlatformParts, AnUnreadableDisplayWarnsWithTheFailureTypeAndKeepsItsOrientation) {
  Boot();
  Frame(4);
  auto* surface = Component<TikoDisplaySurface>();
  Bridge::SetMissing(PlatformClasses::DisplayMetrics, true);
  LogCapture log;
  app->SetPaused(true);
  app->SetPaused(false);
  Frame(3);
  EXPECT_EQ(Count(log, "Display resize orientation unavailable: tiko::BridgeError"), 1);
  // Nothing stays pending after the failure, so the five further frames below cannot try again.
  EXPECT_EQ(surface->pending, 0);
  EXPECT_EQ(surface->applied, TikoDisplaySurface::Portrait);
  Frame(5);
  EXPECT_EQ(Count(log, "Display resize orientation unavailable"), 1) << "no retry until a new reason";
}

TEST_F(PlatformParts, AMissingDisplayClassFallsBackToTheCurrentRate) {
  Boot();
  Bridge::SetMissing(PlatformClasses::Display, true);
  LogCapture log;
  EXPECT_DOUBLE_EQ(TikoDisplay::SupportedRate(120), 60.0);
  // The rate of 45 still reaches the engine although the display cannot be asked for a faster
  // mode.
  TikoDisplay::Request(45);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 45);
  EXPECT_EQ(Count(log, "Displaymodi konnten nicht abgefragt werden: "), 1);
  EXPECT_EQ(Count(log, "Höhere Bildrate konnte nicht angefordert werden: "), 1);
}

// ---- Haptics ----

TEST_F(PlatformParts, HapticsClampCountAndStopAtTheFirstFailure) {
  Boot();
  auto* haptics = game->haptics;
  auto& device = *Platform().haptics;
  haptics->PlayPattern(false, 1, 2);
  EXPECT_EQ(haptics->Requests(), 0);
  haptics->PlayPattern(true, 0, 7);
  EXPECT_EQ(haptics->LastPattern(), 4);
  haptics->PlayPattern(true, 1, -1);
  EXPECT_EQ(haptics->LastPattern(), 0);
  // The level is clamped and the flag picks the pattern: level 3 with true arrives as {1, 0},
  // level -2 with false as {0, 1}.
  haptics->Play(true, 3, true);
  haptics->Play(true, -2, false);
  using Play = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(device.plays, (std::vector<Play>{{0, 4}, {1, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(haptics->Status(), 1);
  app->SetPaused(true);
  app->SetPaused(false);
  EXPECT_EQ(device.cancels, 1);
  Bridge::SetFailing(PlatformClasses::Haptics, "play", true);
  haptics->PlayPattern(true, 1, 1);
  haptics->PlayPattern(true, 1, 1);
  // Four requests went through above and the failing one makes five; the last call stops before it
  // counts.
  EXPECT_EQ(haptics->Requests(), 5) << "the failing request counted, the next not";
  EXPECT_EQ(haptics->Status(), 3);
  EXPECT_EQ(haptics->Description(), "Android-Haptik ist gerade nicht verfügbar.");
}

}  // namespace
}  // namespace tiko
