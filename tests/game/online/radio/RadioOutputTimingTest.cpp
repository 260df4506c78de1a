// The live radio's output through the audio clock on the captured null output: an impulse every
// 0.5 s of ring time sounds on the output sample whose audio time is its ring time, from a start
// at ring second 0 and after a pause and a resume at another point.

#include <gtest/gtest.h>

#include "game/audio/AudioClockRig.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/platform/Bridge.h"

namespace tiko::test {
namespace {

constexpr double kEvery = 0.5;
constexpr double kFirst = 0.2;

// The decoder class handing out a ring of impulses: one full-scale sample every 0.5 s.
struct ImpulseDecoder : SwitchedClass {
  ImpulseDecoder() : SwitchedClass(RadioClasses::Decoder) {}
  std::int64_t handed = 0;
  BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue>) override {
    if (method == "error") return std::string();
    if (method == "queued") return std::int32_t{0};
    if (method != "take") return {};
    std::vector<float> block(2205, 0.0f);
    for (float& s : block) {
      std::int64_t n = handed++ - static_cast<std::int64_t>(kFirst * TikoLiveRadio::Rate);
      s = n >= 0 && n % static_cast<std::int64_t>(kEvery * TikoLiveRadio::Rate) == 0 ? 1.0f : 0.0f;
    }
    return block;
  }
};

class RadioOutputTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bridge::Reset();
    Bridge::Register(RadioClasses::Decoder, [decoder = decoder] { return decoder; });
  }
  void TearDown() override { Bridge::Reset(); }
  // Frames of the app with the source's tick after each, as the jam runs them.
  void Play(double seconds) {
    long long frames = std::llround(seconds / engine::Time::FixedStep());
    for (long long i = 0; i < frames; ++i) {
      rig.app.RunFrame();
      radio.Tick(rig.clock->AudioNow());
    }
  }
  int HeardOnTime() {
    return ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock,
                                ImpulseGrid{TikoLiveRadio::Rate, kEvery, kFirst}, 0, 1);
  }

  std::shared_ptr<ImpulseDecoder> decoder = std::make_shared<ImpulseDecoder>();
  AudioClockRig rig;
  TikoLiveRadio radio;
};

TEST_F(RadioOutputTimingTest, RingImpulsesSoundWhereTheClockSaysTheirRingTimeIs) {
  radio.StartRadio({}, false);
  for (int i = 0; i < 100 && !radio.Ready(); ++i) radio.Tick(0);
  ASSERT_TRUE(radio.Ready());
  rig.clock->ConfigureRadio(radio.Output(), [this](double seconds) { radio.Seek(seconds); });
  rig.Capture();
  rig.clock->StartAt(0, 0.5, false);
  Play(4);
  EXPECT_GE(HeardOnTime(), 6) << "from the start";

  rig.clock->Pause();
  Play(0.4);
  rig.Capture();
  rig.clock->ResumeAt(2.3);
  Play(4);  // the resume's lead-in, then the ring from 2.3 s
  EXPECT_GE(HeardOnTime(), 4) << "after a resume at another point";
  EXPECT_EQ(radio.Underruns(), 0);
}

}  // namespace
}  // namespace tiko::test
