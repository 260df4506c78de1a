// The mixer on a real audio thread (SDL's device; the dummy driver in headless runs): the audio
// thread allocates and frees nothing while hit sounds come and go, music is unloaded and clips
// are swapped, and what it let go of is freed on the main thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "base/AllocationCounter.h"
#include "engine/audio/AudioOutput.h"

namespace engine {
namespace {

std::shared_ptr<AudioClip> Tone(int frames, float level) {
  PcmData pcm{2, 48000, {}};
  pcm.samples.assign(static_cast<std::size_t>(frames) * 2, level);
  return AudioClip::FromPcm("tone", std::move(pcm));
}

// A stream whose reader runs inside every render, on the audio thread, and records that
// thread's allocation counts.
struct AudioThreadProbe {
  std::atomic<long long> reads{0};
  std::atomic<long long> firstAllocations{0}, firstFrees{0};
  std::atomic<long long> lastAllocations{0}, lastFrees{0};
  std::shared_ptr<AudioClip> clip = AudioClip::Streamed("probe", 1, 48000, std::int64_t{1} << 40,
                                                        [this](float* out, int frames) { Read(out, frames); });

  void Read(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    tiko::AllocationTally now = tiko::ThisThreadAllocations();
    if (reads.fetch_add(1) == 0) {
      firstAllocations = now.allocations;
      firstFrees = now.frees;
    }
    lastAllocations = now.allocations;
    lastFrees = now.frees;
  }
  long long Allocations() const { return lastAllocations - firstAllocations; }
  long long Frees() const { return lastFrees - firstFrees; }
};

// SDL's dummy driver unless the environment names another: it needs no sound card and still
// runs a real audio thread at the device's pace.
bool PreferDummyDriver() { return SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy") == SDL_TRUE; }

struct DeviceRig {
  bool driverChosen = PreferDummyDriver();  // before the device below opens
  SdlAudioOutput output{48000, 256};
  AudioMixer& mixer = output.Mixer();
  // Runs `frames` main-thread frames of about a millisecond each (bounded), polling the mixer
  // like the app does and calling step between them.
  template <class Step>
  void Frames(int frames, Step&& step) {
    for (int frame = 0; frame < frames; ++frame) {
      mixer.Poll();
      step(frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST(AudioThread, OpensWithTheBufferItAskedFor) {
  DeviceRig rig;
  if (!rig.output.IsOpen()) GTEST_SKIP() << "no audio device: " << rig.output.OpenError();
  EXPECT_EQ(rig.output.GrantedBufferFrames(), 256);
  EXPECT_GT(rig.output.GrantedRate(), 0);
}

TEST(AudioThread, HitSoundsNeitherAllocateNorFreeOnTheAudioThread) {
  AudioThreadProbe probe;  // outlives the device that reads it
  DeviceRig rig;
  if (!rig.output.IsOpen()) GTEST_SKIP() << "no audio device: " << rig.output.OpenError();
  VoiceId probeVoice = rig.mixer.CreateVoice();
  rig.mixer.SetClip(probeVoice, probe.clip);
  rig.mixer.Play(probeVoice);

  auto music = Tone(48000 * 20, 0.1f);
  std::weak_ptr<const PcmData> musicData = music->Data();
  VoiceId musicVoice = rig.mixer.CreateVoice();
  rig.mixer.SetClip(musicVoice, music);
  rig.mixer.Play(musicVoice);
  VoiceId hits = rig.mixer.CreateVoice();
  std::weak_ptr<AudioClip> lastHit;
  // Two seconds of frames: a fresh hit clip every 40 ms that only the mixer holds, the music
  // unloaded while it plays, then the voice given another clip and destroyed.
  rig.Frames(2000, [&](int frame) {
    if (frame % 20 == 0) {
      auto hit = Tone(2400, 0.3f);
      lastHit = hit;
      rig.mixer.PlayOneShot(hits, std::move(hit), 0.8f);
    }
    if (frame == 700) music->Unload();
    if (frame == 1200) rig.mixer.SetClip(musicVoice, Tone(4800, 0.1f));
    if (frame == 1500) rig.mixer.DestroyVoice(musicVoice);
  });
  ASSERT_GT(probe.reads.load(), 200) << "the audio thread hardly ran (the probe is read once a block)";
  EXPECT_EQ(probe.Allocations(), 0);
  EXPECT_EQ(probe.Frees(), 0);
  // What the audio thread let go of was freed here, in the mixer's poll.
  EXPECT_TRUE(musicData.expired());
  rig.Frames(200, [](int) {});
  EXPECT_TRUE(lastHit.expired());
}

}  // namespace
}  // namespace engine
