#pragma once
// Our mixer: voices that play clips on the output's sample clock. Every start and end is placed
// on an exact output sample however far ahead it lies; pitch resamples at clip rate × pitch /
// output rate and takes effect at a block boundary without a ramp, so a clock computed from
// pitch × elapsed DSP time stays exactly what is heard. Volume changes are smoothed per block.
//
// Threads: the audio thread calls Render (and may read DspTime); everything else is called from
// the main thread. The audio thread never waits, allocates or frees: changes reach it as records
// through a ring (MixerCommand.h) applied at the start of each block, what it plays is held
// by the main thread, and what it stops using is released on the main thread in Poll once the
// audio thread has applied the change that dropped it. Queries answer what the main thread set
// (volume, pitch, clip); phase and position come from the audio thread's last block, or from
// the change still on its way to it.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerCommand.h"

namespace engine {

using VoiceId = int;

class AudioMixer {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kMaxVoices = 48;
  // One-shots sounding at once; a further one is dropped until one ends.
  static constexpr int kMaxOneShots = 64;
  // Changes the audio thread has not taken yet; more wait on the main thread (Poll passes them on).
  static constexpr int kCommandCapacity = 1024;
  static constexpr int kTapSize = 128;
  static constexpr int kSpectrumSize = 512;
  static constexpr int kSpectrumBins = 256;
  // Magnitudes are scaled so a full-scale sine reads about 1 in its bin (2 / window sum).
  static float SpectrumScale();
  // Streamed clips are read one frame ahead of the heard position (linear interpolation).
  static constexpr int kStreamLatencyFrames = 1;

  explicit AudioMixer(int rate = 48000);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int Rate() const;
  // The output was reopened at a new rate: DSP time goes on from where it was.
  void ChangeRate(int rate);
  // Seconds of audio rendered so far (exact, advances only in Render). Any thread.
  double DspTime() const;
  std::int64_t SamplesRendered() const;
  // The DSP time of the output sample that a start or end placed at `dsp` lands on. A rate change
  // still on its way to the audio thread is not seen yet.
  double SnapToSample(double dsp) const;

  // Mixes `frames` stereo frames into out (overwritten). Never throws, waits or allocates.
  void Render(float* out, int frames) noexcept;
  // Main thread, once a frame: passes on changes that waited, hands newly loaded or unloaded
  // clip data to the voices that play it, and frees what the audio thread let go of.
  void Poll();

  VoiceId CreateVoice();  // -1 when all voices are taken
  void DestroyVoice(VoiceId voice);

  void SetClip(VoiceId voice, std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> Clip(VoiceId voice) const;
  void SetLoop(VoiceId voice, bool loop);
  // A looping voice wraps after this many clip frames (0: at its clip's end) and is silent between
  // its clip's end and the wrap, so stems of unequal length loop together at one length. Streamed
  // clips wrap as their stream does.
  void SetLoopFrames(VoiceId voice, std::int64_t frames);
  void SetVolume(VoiceId voice, float volume);
  float Volume(VoiceId voice) const;
  void SetPitch(VoiceId voice, float pitch);
  // One pitch for several voices from one output sample, sent as one change: per-voice calls
  // could land in different blocks and part the voices. Returns the DSP time of that sample
  // (the start of the block after the one the audio thread may be rendering now).
  template <class Voices>
  double SetPitch(const Voices& voices, float pitch) {
    std::uint64_t bits = 0;
    for (VoiceId voice : voices) bits |= VoiceBit(voice);
    return SetPitchAt(bits, pitch);
  }
  float Pitch(VoiceId voice) const;
  // Cue: the clip frame the next play starts from.
  void SetPosition(VoiceId voice, std::int64_t frame);
  std::int64_t Position(VoiceId voice) const;
  // Play from DSP time `at` (now when it has passed); replaces a pending start.
  void PlayAt(VoiceId voice, double at);
  void Play(VoiceId voice);
  // Stop on the sample at DSP time `at`.
  void EndAt(VoiceId voice, double at);
  // Stops, cancels a pending start and rewinds to frame 0.
  void Stop(VoiceId voice);
  void Pause(VoiceId voice);
  void Unpause(VoiceId voice);
  bool IsPlaying(VoiceId voice) const;    // playing or waiting for its scheduled start
  bool IsScheduled(VoiceId voice) const;  // waiting for its start
  // Plays a loaded clip once over whatever the voice plays, at its own volume.
  void PlayOneShot(VoiceId voice, std::shared_ptr<AudioClip> clip, float volume);

  // The last kTapSize samples of the voice's first channel after volume, oldest first.
  std::array<float, kTapSize> OutputTap(VoiceId voice) const;
  // Magnitudes of a 512-point FFT (Blackman-Harris window) of the voice's latest output.
  std::array<float, kSpectrumBins> Spectrum(VoiceId voice) const;

  // Changes made while a group is open reach the audio thread together when the outermost group
  // closes, and take effect before the same output sample (one pitch for several voices). A
  // group larger than the ring's free room lands in parts.
  class Group {
   public:
    explicit Group(AudioMixer& mixer);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    AudioMixer& mixer_;
  };

 private:
  enum class Phase : std::uint8_t { Stopped, Scheduled, Playing, Paused };
  struct AudioSide;
  struct MainSide;
  struct Control;
  std::uint64_t VoiceBit(VoiceId voice) const;
  double SetPitchAt(std::uint64_t voices, float pitch);
  // Queues a change; returns its sequence number (the count of changes sent so far).
  std::uint64_t Send(MixerCommand command);
  bool Offer(const MixerCommand& command);  // into the ring; false when it is full
  void Flush();
  void RefreshData(VoiceId voice);
  void ReclaimOneShots();
  // How many changes the audio thread has applied (and published the state after).
  std::uint64_t Applied() const;
  Phase PhaseOf(VoiceId voice) const;
  Control& At(VoiceId voice);
  const Control& At(VoiceId voice) const;

  std::unique_ptr<AudioSide> audio_;
  std::unique_ptr<MainSide> main_;
};

}  // namespace engine
