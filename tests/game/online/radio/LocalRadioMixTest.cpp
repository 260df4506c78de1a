// The local two-stem mix: real Ogg stems decoded, mixed to mono as (bed + drums) × 0.71 at
// 22,050 Hz by taking the nearest earlier stem frame, topped up to 8 s within a few ticks, and
// played again from its first sample when the only track ends.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/TempFolder.h"
#include "content/AudioCodecs.h"
#include "engine/audio/AudioClip.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/platform/Bridge.h"

namespace tiko {
namespace {

content::Pcm Tone(double frequency, double seconds) {
  content::Pcm pcm{44'100, 2, {}};
  for (int i = 0; i < static_cast<int>(seconds * pcm.rate); ++i) {
    float s = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / pcm.rate));
    pcm.samples.push_back(s);
    pcm.samples.push_back(s * 0.5f);
  }
  return pcm;
}

std::string WriteStem(const TempFolder& folder, const char* name, double frequency) {
  std::vector<std::uint8_t> bytes = content::EncodeOgg(Tone(frequency, 3.0), 0.4f, name);
  std::string path = folder / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

float MeanAt(const std::shared_ptr<engine::AudioClip>& clip, std::int64_t frame) {
  float pair[2] = {};
  clip->ReadFrames(frame, pair, 1);
  return (pair[0] + pair[1]) / 2;
}

TEST(LocalRadioMixTest, TwoStemsBecomeOneMonoStreamAtTheRadioRate) {
  Bridge::Reset();
  TempFolder folder;
  RadioTrack track;
  track.Song.id = "zwei";
  track.Song.title = "Zwei Stämme";
  track.Song.webId = "zw01";
  track.Bed = WriteStem(folder, "backing.ogg", 220);
  track.Drums = WriteStem(folder, "drums.ogg", 330);
  TikoLiveRadio radio;
  radio.LoadStemsNow = true;
  radio.StartRadio({track}, true);
  EXPECT_EQ(radio.Title(), "Zwei Stämme");
  EXPECT_EQ(radio.Cover(), "assets/covers/zw01.jpg");
  for (int tick = 0; tick < 40 && radio.Ahead() < 8.0; ++tick) radio.Tick(0);
  EXPECT_GE(radio.Ahead(), 8.0);
  EXPECT_TRUE(radio.Local());
  EXPECT_FALSE(radio.Charted());
  EXPECT_TRUE(radio.ChartCues.empty());
  EXPECT_EQ(radio.Message(), "Lokaler Radio-Mix");

  auto bed = engine::AudioClip::FromFile("bed", track.Bed);
  auto drums = engine::AudioClip::FromFile("drums", track.Drums);
  bed->LoadNow();
  drums->LoadNow();
  radio.Seek(0);
  std::vector<float> heard(4096);
  radio.Read(heard.data(), 4096);
  for (int n : {0, 1, 100, 2047, 2048, 4095}) {
    float expected = std::clamp((MeanAt(bed, 2 * n) + MeanAt(drums, 2 * n)) * 0.71f, -1.0f, 1.0f);
    EXPECT_FLOAT_EQ(heard[n], expected) << n;
  }
  // The 3-s track ended and the mix went on with the next round of the track list.
  EXPECT_GT(radio.WrittenSeconds(), 3.0);
}

}  // namespace
}  // namespace tiko
