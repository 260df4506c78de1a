// The live radio's output through the audio clock on the captured null output: an impulse every
// 0.5 s of ring time sounds on the output sample whose audio time is its ring time, from a start
// at ring second 0, after a pause and a resume at another point, and after the crossfade from the
// failed stream into the local mix.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "base/TempFolder.h"
#include "content/AudioCodecs.h"
#include "game/audio/AudioClockRig.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/platform/Bridge.h"

namespace tiko::test {
namespace {

constexpr double kEvery = 0.5;
constexpr double kFirst = 0.2;

// The decoder class handing out a ring of impulses: one full-scale sample every 0.5 s; once
// failing, nothing more and an error text.
struct ImpulseDecoder : SwitchedClass {
  ImpulseDecoder() : SwitchedClass(RadioClasses::Decoder) {}
  std::int64_t handed = 0;
  bool failing = false;
  BridgeValue Answer(std::string_view method, std::initializer_list<BridgeValue>) override {
    if (method == "error") return std::string(failing ? "HTTP 503" : "");
    if (method == "queued") return std::int32_t{0};
    if (method != "take") return {};
    if (failing) return std::vector<float>();
    std::vector<float> block(2205, 0.0f);
    for (float& s : block) {
      std::int64_t n = handed++ - static_cast<std::int64_t>(kFirst * TikoLiveRadio::Rate);
      s = n >= 0 && n % static_cast<std::int64_t>(kEvery * TikoLiveRadio::Rate) == 0 ? 1.0f : 0.0f;
    }
    return block;
  }
};

// A local fallback track whose backing stem (22,050 Hz mono Ogg) has a short smooth bump every
// 0.5 s from 0.2 s (a click would smear in the codec; a bump keeps its peak), with silent drums.
RadioTrack BumpTrack(const TempFolder& folder) {
  constexpr int kHalf = 15;
  content::Pcm bed{TikoLiveRadio::Rate, 1, std::vector<float>(30 * TikoLiveRadio::Rate, 0.0f)};
  for (double t = kFirst; t < 29; t += kEvery)
    for (int k = -kHalf; k <= kHalf; ++k)
      bed.samples[static_cast<std::size_t>(std::llround(t * TikoLiveRadio::Rate) + k)] =
          static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * k / (kHalf + 1)));
  content::Pcm drums{TikoLiveRadio::Rate, 1, std::vector<float>(bed.samples.size(), 0.0f)};
  auto write = [&](const content::Pcm& pcm, const char* name) {
    std::vector<std::uint8_t> bytes = content::EncodeOgg(pcm, 1.0f, name);
    std::string path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  };
  RadioTrack track;
  track.Song.id = "buckel";
  track.Song.title = "Buckel";
  track.Bed = write(bed, "backing.ogg");
  track.Drums = write(drums, "drums.ogg");
  return track;
}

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
  // Impulses of a source whose ring time 0 lies at ring second `sourceAt`.
  int HeardOnTime(double sourceAt = 0) {
    return ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock,
                                ImpulseGrid{TikoLiveRadio::Rate, kEvery, kFirst}, -sourceAt, 1);
  }
  void StartHeard() {
    for (int i = 0; i < 100 && !radio.Ready(); ++i) radio.Tick(0);
    ASSERT_TRUE(radio.Ready());
    rig.clock->ConfigureRadio(radio.Output(), [this](double seconds) { radio.Seek(seconds); });
    rig.Capture();
    rig.clock->StartAt(0, 0.5, false);
  }

  std::shared_ptr<ImpulseDecoder> decoder = std::make_shared<ImpulseDecoder>();
  AudioClockRig rig;
  TikoLiveRadio radio;
};

TEST_F(RadioOutputTimingTest, RingImpulsesSoundWhereTheClockSaysTheirRingTimeIs) {
  radio.StartRadio({}, false);
  StartHeard();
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

TEST_F(RadioOutputTimingTest, AfterTheCrossfadeIntoTheLocalMixItsImpulsesSoundOnTheirRingTime) {
  TempFolder folder;
  radio.LoadStemsNow = true;
  radio.StartRadio({BumpTrack(folder)}, false);
  StartHeard();
  Play(2);
  EXPECT_GE(HeardOnTime(), 3) << "the stream before it fails";

  // The stream fails; once less than 4 s are buffered the source switches, taking the last
  // 0.18 s back for the fade: the local mix begins at the ring second the stream reached then.
  decoder->failing = true;
  double writtenBefore = 0;
  for (int frame = 0; frame < 1000 && !radio.Local(); ++frame) {
    writtenBefore = radio.WrittenSeconds();
    rig.app.RunFrame();
    radio.Tick(rig.clock->AudioNow());
  }
  ASSERT_TRUE(radio.Local());
  const double localFrom = writtenBefore - 3969.0 / TikoLiveRadio::Rate;
  Play(localFrom + 0.2 - rig.clock->AudioNow());  // past the fade
  rig.Capture();
  Play(3);
  EXPECT_GE(HeardOnTime(localFrom), 5) << "the local mix after the crossfade";
  EXPECT_EQ(radio.Underruns(), 0);
}

}  // namespace
}  // namespace tiko::test
