/*
 * Renders known clips through a mixer and checks the output sample by sample. Rendering advances
 * only when a test asks for it, so a test decides what happens between two blocks of 256 frames.
 * Calls on the mixer change the main thread's view at once, but reach the rendering side as queued
 * commands that it takes up at a later block. Clips travel the other way: once the renderer has
 * let go of one, a poll on the main thread frees it.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/AudioOutput.h"

namespace engine {
namespace {

constexpr int kRate = 48000;

// A mono clip whose sample i is (i + 1) / 1000, so every output sample names the frame it came from.
std::shared_ptr<AudioClip> RampClip(int frames, int rate = kRate) {
  // PcmData takes the channel count before the rate.
  PcmData pcm{1, rate, {}};
  for (int i = 0; i < frames; ++i) pcm.samples.push_back(static_cast<float>(i + 1) / 1000.0f);
  return AudioClip::FromPcm("ramp", std::move(pcm));
}

// The output is interleaved stereo, so the left channel is at the even indices.
std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

// The members depend on their order: the mixer belongs to the output, and the voice is created
// from the mixer. Successive Render calls continue one timeline, so index 0 of a later result is
// the frame after the last one rendered before.
struct MixerRig {
  NullAudioOutput output{kRate, 256};
  AudioMixer& mixer = output.Mixer();
  VoiceId voice = mixer.CreateVoice();
  std::vector<float> Render(int frames) {
    output.SetCapture(true);
    output.Advance(static_cast<double>(frames) / kRate);
    return Left(output.TakeCaptured());
  }
};

// 16-bit clips mix as their samples' values: a voice at a fractional pitch (interpolating) and a
// one-shot, mono and stereo, give the float clip's output to rounding.
TEST(AudioMixer, SixteenBitClipsMixAsTheirFloatValues) {
  for (int channels : {1, 2}) {
    PcmData floats{channels, kRate, {}};
    PcmData compact{channels, kRate, {}};
    for (int i = 0; i < 4000 * channels; ++i) {
      // Values run from -30000 to 29999, within 16 bits, and jump widely between neighbours, so a
      // mistake in interpolation would show. For i = 1 the sample is 7919 - 30000 = -22081.
      auto sample = static_cast<std::int16_t>((i * 7919) % 60000 - 30000);
      compact.compact.push_back(sample);
      floats.samples.push_back(static_cast<float>(sample) / PcmData::CompactUnit);
    }
    auto render = [](PcmData pcm) {
      MixerRig rig;
      auto clip = AudioClip::FromPcm("clip", std::move(pcm));
      rig.mixer.SetClip(rig.voice, clip);
      // 3000 output frames at this pitch use about 2190 of the 4000 clip frames, so the clip
      // doesn't end during the comparison.
      rig.mixer.SetPitch(rig.voice, 0.73f);
      rig.mixer.Play(rig.voice);
      rig.mixer.PlayOneShot(rig.mixer.CreateVoice(), clip, 0.5f);
      rig.output.SetCapture(true);
      rig.output.Advance(3000.0 / kRate);
      return rig.output.TakeCaptured();
    };
    auto expected = render(std::move(floats));
    auto got = render(std::move(compact));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], 1e-5f) << channels << " " << i;
    // Two silent renders would also agree, so the output must be loud somewhere.
    EXPECT_GT(*std::max_element(got.begin(), got.end()), 0.5f);
  }
}

TEST(AudioMixer, StartAtADspTimeLandsOnThatSample) {
  // These starts are the first two frames, both sides of the boundary at 256, a point inside a
  // block, and one more than a second in.
  for (int start : {0, 1, 255, 256, 1000, 48001}) {
    MixerRig rig;
    rig.mixer.SetClip(rig.voice, RampClip(5000));
    rig.mixer.PlayAt(rig.voice, static_cast<double>(start) / kRate);
    // Ten frames past the start are enough to hear ramp values 0.001 to 0.010.
    auto left = rig.Render(start + 10);
    // A start at 0 has no earlier sample to check.
    if (start > 0) {
      EXPECT_EQ(left[start - 1], 0.0f) << start;
    }
    EXPECT_FLOAT_EQ(left[start], 0.001f) << start;
    EXPECT_FLOAT_EQ(left[start + 9], 0.010f) << start;
  }
}

TEST(AudioMixer, CueAndEndTimeAreSampleExact) {
  MixerRig rig;
  rig.mixer.SetClip(rig.voice, RampClip(5000));
  // The cue makes clip frame 100, whose value is 0.101, the first one heard.
  rig.mixer.SetPosition(rig.voice, 100);
  rig.mixer.PlayAt(rig.voice, 300.0 / kRate);
  // The end is exclusive. Output frame 699 plays clip frame 100 + 399 = 499, whose value is 0.500,
  // and frame 700 is already silent.
  rig.mixer.EndAt(rig.voice, 700.0 / kRate);
  auto left = rig.Render(1024);
  EXPECT_FLOAT_EQ(left[300], 0.101f);
  EXPECT_FLOAT_EQ(left[699], 0.500f);
  EXPECT_EQ(left[700], 0.0f);
  EXPECT_FALSE(rig.mixer.IsPlaying(rig.voice));
}

TEST(AudioMixer, PitchResamplesAtClipRateTimesPitchOverOutputRate) {
  struct Case {
    float pitch;
    int clipRate;
    std::int64_t frameAfter480;
  };
  // The position moves by 480 x pitch x clip rate / output rate and is reported as a whole frame:
  // at pitch 0.97 that is 465.6, read as 465.
  for (auto c : {Case{0.5f, kRate, 240}, Case{1.0f, 24000, 240}, Case{1.0f, kRate, 480}, Case{0.97f, kRate, 465}}) {
    MixerRig rig;
    rig.mixer.SetClip(rig.voice, RampClip(5000, c.clipRate));
    rig.mixer.SetPitch(rig.voice, c.pitch);
    rig.mixer.Play(rig.voice);
    auto left = rig.Render(480);
    EXPECT_EQ(rig.mixer.Position(rig.voice), c.frameAfter480) << c.pitch << " " << c.clipRate;
    if (c.pitch == 0.5f) {
      EXPECT_FLOAT_EQ(left[3], 0.0025f);  // halfway between frames 1 and 2
    }
  }
}

TEST(AudioMixer, StopCancelsAPendingStartAndPauseKeepsThePosition) {
  MixerRig rig;
  rig.mixer.SetClip(rig.voice, RampClip(5000));
  // 0.01 s is output frame 480, well inside the 1000 frames rendered below, so a start that
  // survived Stop would be heard.
  rig.mixer.PlayAt(rig.voice, 0.01);
  rig.mixer.Stop(rig.voice);
  auto silent = rig.Render(1000);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));

  rig.mixer.Play(rig.voice);
  rig.Render(256);
  rig.mixer.Pause(rig.voice);
  // This block passes while the voice is paused, so the position stays at 256 and does not reach
  // 512. Playback then resumes with clip frame 256, whose value is 0.257.
  rig.Render(256);
  EXPECT_EQ(rig.mixer.Position(rig.voice), 256);
  rig.mixer.Unpause(rig.voice);
  auto resumed = rig.Render(256);
  EXPECT_FLOAT_EQ(resumed[0], 0.257f);
}

TEST(AudioMixer, LoopsAndOneShotsOverlap) {
  MixerRig rig;
  rig.mixer.SetClip(rig.voice, RampClip(100));
  rig.mixer.SetLoop(rig.voice, true);
  rig.mixer.Play(rig.voice);
  rig.mixer.PlayOneShot(rig.voice, RampClip(10), 2.0f);
  auto left = rig.Render(256);
  // Both start on the same frame: the loop adds 0.001 and the one-shot its own 0.001 doubled by
  // the volume.
  EXPECT_FLOAT_EQ(left[0], 0.001f + 0.002f);
  EXPECT_FLOAT_EQ(left[10], 0.011f);   // the one-shot ended
  EXPECT_FLOAT_EQ(left[100], 0.001f);  // wrapped
}

// Two stems of unequal length loop together at the longer one's length: the shorter is silent
// past its end and starts again on the same output sample, loop after loop.
TEST(AudioMixer, ALoopLengthWrapsUnequalStemsTogether) {
  MixerRig rig;
  VoiceId drums = rig.mixer.CreateVoice();
  rig.mixer.SetClip(rig.voice, RampClip(100));
  rig.mixer.SetClip(drums, RampClip(90));
  for (VoiceId voice : {rig.voice, drums}) {
    rig.mixer.SetLoop(voice, true);
    rig.mixer.SetLoopFrames(voice, 100);
  }
  rig.mixer.SetVolume(rig.voice, 0);  // only the drums are heard
  rig.mixer.Play(rig.voice);
  rig.mixer.Play(drums);
  auto left = rig.Render(512);
  // Five loops of 100 frames fit in the 512 rendered.
  for (int loop = 0; loop < 5; ++loop) {
    int at = loop * 100;
    EXPECT_FLOAT_EQ(left[at], 0.001f) << "loop " << loop;
    EXPECT_FLOAT_EQ(left[at + 89], 0.090f) << "loop " << loop;
    EXPECT_FLOAT_EQ(left[at + 90], 0.0f) << "silent past the clip's end, loop " << loop;
    EXPECT_FLOAT_EQ(left[at + 99], 0.0f) << "loop " << loop;
  }
  // The render so far ended 12 frames into the sixth loop. The next one therefore starts in
  // mid-clip, and the scan below looks for the first wrap before measuring the new length from
  // there.
  rig.mixer.SetLoopFrames(drums, 0);  // back to the clip's own length
  auto later = rig.Render(512);
  int start = 0;
  while (later[start] != 0.001f) ++start;
  EXPECT_FLOAT_EQ(later[start + 89], 0.090f);
  EXPECT_FLOAT_EQ(later[start + 90], 0.001f) << "wraps at its own end again";
}

TEST(AudioMixer, VolumeChangesRampAcrossOneBlock) {
  MixerRig rig;
  // With a constant clip of 1.0 the output is the gain itself.
  PcmData ones{1, kRate, PcmSamples(4096, 1.0f)};
  rig.mixer.SetClip(rig.voice, AudioClip::FromPcm("ones", ones));
  rig.mixer.Play(rig.voice);
  // Lets one block pass at full volume, so that the ramp has 1.0 to start from.
  rig.Render(256);
  rig.mixer.SetVolume(rig.voice, 0.0f);
  auto ramp = rig.Render(256);
  EXPECT_GT(ramp[0], 0.99f);
  // The gain falls by 1/256 a sample: halfway, at index 127, it is 0.5, and the last sample of the
  // block reaches exactly 0.
  EXPECT_NEAR(ramp[127], 0.5f, 0.01f);
  EXPECT_EQ(ramp[255], 0.0f);
}

TEST(AudioMixer, DspClockIsSamplesRenderedOverRateAndSurvivesARateChange) {
  MixerRig rig;
  for (int block = 1; block <= 100; ++block) {
    rig.Render(256);
    // Exact equality needs a clock that divides a frame count by the rate. Adding up block lengths
    // could gather rounding errors.
    EXPECT_EQ(rig.output.DspNow(), static_cast<double>(block * 256) / kRate);
  }
  double before = rig.output.DspNow();
  // The time already passed must be kept in seconds. The 25,600 frames so far are 0.533 s at the
  // old rate, but would read as 0.580 s if divided by the new one.
  rig.mixer.ChangeRate(44100);
  EXPECT_EQ(rig.mixer.DspTime(), before);
  rig.output.Advance(1.0);
  EXPECT_NEAR(rig.mixer.DspTime(), before + 1.0, 1e-9);
}

TEST(AudioMixer, StreamedClipsArePulledExactlyAtTheirRateFromTheStart) {
  MixerRig rig;
  std::int64_t pulled = 0;
  // The length of 1 << 30 frames stands for a stream without a practical end: at this rate it
  // lasts over 13 hours.
  auto stream = AudioClip::Streamed("radio", 1, 22050, 1 << 30, [&](float* out, int frames) {
    for (int i = 0; i < frames; ++i) out[i] = 0.5f;
    pulled += frames;
  });
  rig.mixer.SetClip(rig.voice, stream);
  rig.mixer.SetLoop(rig.voice, true);
  rig.mixer.PlayAt(rig.voice, 0.5);
  rig.output.Advance(0.5);
  EXPECT_EQ(pulled, 0);  // nothing before the scheduled start
  rig.output.Advance(2.0);
  // 2 s at 22,050 frames per second, plus the frame read ahead for interpolation.
  EXPECT_EQ(pulled, 44100 + AudioMixer::kStreamLatencyFrames);
  rig.mixer.Pause(rig.voice);
  rig.output.Advance(1.0);
  // A paused voice pulls nothing more. The literal matches the sum above only while
  // kStreamLatencyFrames is 1.
  EXPECT_EQ(pulled, 44101);
}

TEST(AudioMixer, AStreamedVoicePullsItsReaderOncePerBlockAndSoundsAsTheSameSamples) {
  constexpr int kFrames = 200'000;
  MixerRig streamed, decoded;
  int calls = 0;
  std::int64_t next = 0;
  auto stream = AudioClip::Streamed("radio", 1, 22050, 1 << 30, [&](float* out, int frames) {
    ++calls;
    // Writes the same ramp as RampClip, with the same arithmetic, so the two renders can be
    // compared for exact equality.
    for (int i = 0; i < frames; ++i) out[i] = static_cast<float>(next++ + 1) / 1000.0f;
  });
  streamed.mixer.SetClip(streamed.voice, stream);
  decoded.mixer.SetClip(decoded.voice, RampClip(kFrames, 22050));
  // 0.01 s is output frame 480, in the second block, which is why the first of the 40 blocks makes
  // no call to the reader.
  for (MixerRig* rig : {&streamed, &decoded}) rig->mixer.PlayAt(rig->voice, 0.01);
  std::vector<float> heard, expected;
  for (int block = 0; block < 40; ++block) {
    auto a = streamed.Render(256), b = decoded.Render(256);
    heard.insert(heard.end(), a.begin(), a.end());
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(calls, 40 - 1) << "one call a block, from the block the voice starts in";
  // A new position drops what was pulled ahead; the reader goes on from where it was.
  std::int64_t pulledBefore = next;
  streamed.mixer.SetPosition(streamed.voice, 0);
  streamed.Render(256);
  // The block after the jump again makes a single call, the 40th.
  EXPECT_EQ(calls, 40);
  EXPECT_GT(next, pulledBefore);
}

TEST(AudioMixer, SpectrumPeaksAtTheToneAndTapHoldsTheLatestOutput) {
  MixerRig rig;
  PcmData tone{1, kRate, {}};
  // A whole number of cycles in the window keeps the energy on one bin. At 48,000 Hz, bin 20 is 20
  // x 48000 / 512 = 1875 Hz.
  const double bin = 20;  // a tone right on bin 20 of a 512-point transform
  for (int i = 0; i < 4096; ++i)
    tone.samples.push_back(static_cast<float>(std::sin(2 * std::numbers::pi * bin * i / AudioMixer::kSpectrumSize)));
  rig.mixer.SetClip(rig.voice, AudioClip::FromPcm("tone", tone));
  rig.mixer.SetVolume(rig.voice, 0.5f);
  rig.mixer.Play(rig.voice);
  auto left = rig.Render(1024);
  auto spectrum = rig.mixer.Spectrum(rig.voice);
  auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
  EXPECT_EQ(peak, 20);
  // The spectrum is taken after the volume and scaled so that a sine's peak reads as its
  // amplitude.
  EXPECT_NEAR(spectrum[20], 0.5f, 0.05f);
  auto tap = rig.mixer.OutputTap(rig.voice);
  // The tap holds 128 samples with the newest last, so it covers output frames 896 to 1023.
  EXPECT_FLOAT_EQ(tap[127], left[1023]);
  EXPECT_FLOAT_EQ(tap[0], left[1023 - 127]);
}

TEST(AudioMixer, AGroupOfChangesLandsOnOneBlock) {
  MixerRig rig;
  VoiceId second = rig.mixer.CreateVoice();
  for (VoiceId voice : {rig.voice, second}) {
    rig.mixer.SetClip(voice, RampClip(5000));
    rig.mixer.Play(voice);
  }
  rig.Render(256);
  {
    // The changes are held back until the group is destroyed, so the inner scope decides which
    // block first sees them.
    AudioMixer::Group group(rig.mixer);
    rig.mixer.SetPitch(rig.voice, 0.5f);
    rig.mixer.SetPitch(second, 0.5f);
    EXPECT_EQ(rig.mixer.Pitch(second), 0.5f);  // the main thread's view changes at once
    rig.Render(256);                           // the audio thread has not seen the group yet
  }
  rig.Render(256);
  // Two blocks at pitch 1 give 512 frames, and the block after the group adds 128 at half pitch.
  // Both voices must agree, or the group was split.
  for (VoiceId voice : {rig.voice, second}) EXPECT_EQ(rig.mixer.Position(voice), 512 + 128) << voice;
}

// Nothing is rendered in this test, so the answers have to come from the main thread's own view of
// the voice.
TEST(AudioMixer, ChangesOnTheirWayAnswerQueriesAtOnce) {
  MixerRig rig;
  rig.mixer.SetClip(rig.voice, RampClip(5000));
  rig.mixer.SetPosition(rig.voice, 100);
  EXPECT_EQ(rig.mixer.Position(rig.voice), 100);
  rig.mixer.PlayAt(rig.voice, 1.0);
  EXPECT_TRUE(rig.mixer.IsScheduled(rig.voice));
  rig.mixer.Pause(rig.voice);
  EXPECT_FALSE(rig.mixer.IsPlaying(rig.voice));
  rig.mixer.Unpause(rig.voice);
  EXPECT_TRUE(rig.mixer.IsPlaying(rig.voice));
  rig.mixer.Stop(rig.voice);
  EXPECT_FALSE(rig.mixer.IsPlaying(rig.voice));
  // Stop goes back to the clip's start, not to the cue at 100.
  EXPECT_EQ(rig.mixer.Position(rig.voice), 0);
}

TEST(AudioMixer, ReleasesHappenOnTheMainThreadAfterTheAudioThreadLetGo) {
  MixerRig rig;
  auto clip = RampClip(5000);
  // Weak pointers watch the lifetime without extending it, and moving the clip into SetClip leaves
  // the test with no owning reference.
  std::weak_ptr<AudioClip> first = clip;
  std::weak_ptr<const PcmData> firstData = clip->Data();
  rig.mixer.SetClip(rig.voice, std::move(clip));
  rig.mixer.Play(rig.voice);
  rig.Render(256);
  rig.mixer.SetClip(rig.voice, RampClip(5000));
  rig.mixer.Poll();
  EXPECT_FALSE(first.expired());  // the audio thread has not taken the change yet
  rig.Render(256);
  EXPECT_FALSE(first.expired());  // taken, but only a poll frees it
  rig.mixer.Poll();
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(firstData.expired());

  // Unloading a playing clip silences its voice from the next block; the data goes in a poll.
  auto playing = rig.mixer.Clip(rig.voice);
  std::weak_ptr<const PcmData> data = playing->Data();
  rig.mixer.Play(rig.voice);
  EXPECT_GT(rig.Render(256)[255], 0.0f);
  playing->Unload();
  auto silent = rig.Render(256);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
  rig.mixer.Poll();
  EXPECT_TRUE(data.expired());

  // A one-shot's clip is held while it sounds and let go of once it ended.
  auto hit = RampClip(300);
  std::weak_ptr<AudioClip> held = hit;
  rig.mixer.PlayOneShot(rig.voice, std::move(hit), 1.0f);
  rig.Render(256);
  rig.mixer.Poll();
  EXPECT_FALSE(held.expired());
  rig.Render(256);
  rig.mixer.Poll();
  EXPECT_TRUE(held.expired());
}

TEST(AudioMixer, ChangesBeyondTheRingWaitOnTheMainThreadInOrder) {
  MixerRig rig;
  rig.mixer.SetClip(rig.voice, RampClip(5000));
  // The count is even, so the last volume sent is 1.0, the value expected below.
  for (int i = 0; i < AudioMixer::kCommandCapacity * 2; ++i) rig.mixer.SetVolume(rig.voice, i % 2 ? 1.0f : 0.0f);
  rig.mixer.SetPosition(rig.voice, 7);
  rig.mixer.Play(rig.voice);
  rig.Render(256);  // takes the ring's worth; the rest follows with the next polls
  rig.Render(256);
  rig.Render(256);
  EXPECT_EQ(rig.mixer.Volume(rig.voice), 1.0f);
  // Twice the ring's capacity plus the three other commands needs three blocks. Play therefore
  // arrives with the third, and just 256 frames are played from position 7, provided the order was
  // kept.
  EXPECT_EQ(rig.mixer.Position(rig.voice), 7 + 256);

  {  // a group too large for the ring lands in parts rather than never
    AudioMixer::Group group(rig.mixer);
    for (int i = 0; i < AudioMixer::kCommandCapacity * 2; ++i) rig.mixer.SetPitch(rig.voice, i % 2 ? 0.5f : 1.0f);
  }
  // Three blocks let the oversized group drain. The position is then measured over one more block,
  // which at the last pitch sent, 0.5, advances 128 frames.
  for (int i = 0; i < 3; ++i) rig.Render(256);
  std::int64_t before = rig.mixer.Position(rig.voice);
  rig.Render(256);
  EXPECT_EQ(rig.mixer.Position(rig.voice), before + 128);
}

TEST(AudioMixer, AtLeastTwentyFourVoices) {
  AudioMixer mixer;
  for (int i = 0; i < 24; ++i) EXPECT_GE(mixer.CreateVoice(), 0);
}

}  // namespace
}  // namespace engine
