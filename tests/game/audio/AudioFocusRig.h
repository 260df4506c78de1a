#pragma once
// A headless app with the built assets and the desktop platform stand-ins, for the audio
// services that sit beside the clock (focus, celebration cues).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioOutput.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko::test {

class AudioServiceTest : public ::testing::Test {
 protected:
  static constexpr double kStep = 0.01;

  AudioServiceTest()
      : app(engine::AppIdentity{"TikoTests", "AudioServices", "Audio services test"},
            engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/100", "--assets-dir",
                                          engine::Resources::FolderBesideProgram()->string()})) {
    Bridge::Reset();
    platform = &DesktopBridges::Install(DesktopSettings{});
    app.Start();
    app.SetRenderFrameInterval(1000000);  // nothing here is drawn
    output = dynamic_cast<engine::NullAudioOutput*>(&app.Audio());
    app.RunFrame();
  }
  ~AudioServiceTest() override { Bridge::Reset(); }

  void Frames(double seconds) {
    for (long long i = std::llround(seconds / kStep); i > 0; --i) app.RunFrame();
  }

  engine::App app;
  DesktopBridges* platform = nullptr;
  engine::NullAudioOutput* output = nullptr;
};

}  // namespace tiko::test
