#pragma once
// Our mixer: voices that play clips on the output's sample clock. Every start and end is placed
// on an exact output sample however far ahead it lies; pitch resamples at clip rate × pitch /
// output rate and takes effect at a block boundary without a ramp, so a clock computed from
// pitch × elapsed DSP time stays exactly what is heard. Volume changes are smoothed per block.
//
// Threads: the audio thread calls Render; everything else is called from the main thread. One
// mutex guards the voices; Render holds it for one block.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = int;

class AudioMixer {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kMaxVoices = 48;
  static constexpr int kTapSize = 128;
  static constexpr int kSpectrumSize = 512;
  static constexpr int kSpectrumBins = 256;
  // Magnitudes are scaled so a full-scale sine reads about 1 in its bin (2 / window sum).
  static float SpectrumScale();
  // Streamed clips are read one frame ahead of the heard position (linear interpolation).
  static constexpr int kStreamLatencyFrames = 1;

  explicit AudioMixer(int rate = 48000);

  int Rate() const;
  // The output was reopened at a new rate: DSP time goes on from where it was.
  void ChangeRate(int rate);
  // Seconds of audio rendered so far (exact, advances only in Render).
  double DspTime() const;
  std::int64_t SamplesRendered() const;

  // Mixes `frames` stereo frames into out (overwritten). Never throws.
  void Render(float* out, int frames) noexcept;

  VoiceId CreateVoice();  // -1 when all voices are taken
  void DestroyVoice(VoiceId voice);

  void SetClip(VoiceId voice, std::shared_ptr<AudioClip> clip);
  std::shared_ptr<AudioClip> Clip(VoiceId voice) const;
  void SetLoop(VoiceId voice, bool loop);
  void SetVolume(VoiceId voice, float volume);
  float Volume(VoiceId voice) const;
  void SetPitch(VoiceId voice, float pitch);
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
  // Plays a clip once over whatever the voice plays, at its own volume.
  void PlayOneShot(VoiceId voice, std::shared_ptr<AudioClip> clip, float volume);

  // The last kTapSize samples of the voice's first channel after volume, oldest first.
  std::array<float, kTapSize> OutputTap(VoiceId voice) const;
  // Magnitudes of a 512-point FFT (Blackman-Harris window) of the voice's latest output.
  std::array<float, kSpectrumBins> Spectrum(VoiceId voice) const;

 private:
  enum class Phase { Stopped, Scheduled, Playing, Paused };
  struct Voice {
    bool used = false;
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1;
    float gain = 1;  // the volume reached at the end of the last block
    float pitch = 1;
    Phase phase = Phase::Stopped;
    std::int64_t frame = 0;      // clip frame
    std::uint32_t fraction = 0;  // 32-bit fraction of a clip frame
    double startTime = 0;        // DSP seconds; kept as time so a new output rate keeps it exact
    double endTime = -1;         // -1: no end
    std::array<float, kSpectrumSize> history{};
    int historyAt = 0;
    // Streamed clips: frames pulled from the reader, starting at clip frame streamBase.
    std::vector<float> stream;
    std::int64_t streamBase = 0;
    int streamCount = 0;
  };
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    std::int64_t frame = 0;
    std::uint32_t fraction = 0;
    float volume = 1;
    VoiceId owner = -1;
  };

  std::int64_t SampleAt(double dspTime) const;
  void RenderVoice(Voice& voice, float* out, int frames);
  // Reads the interpolated frame at the voice's position; false when the clip ended.
  void ReadStreamed(Voice& voice, float weight, float& left, float& right);
  static void ReadPcm(const PcmData& data, const Voice& voice, float weight, float& left, float& right);
  Voice& At(VoiceId voice);
  const Voice& At(VoiceId voice) const;

  mutable std::mutex mutex_;
  int rate_;
  double baseSeconds_ = 0;  // DSP time at baseSample_
  std::int64_t baseSample_ = 0;
  std::int64_t rendered_ = 0;
  std::vector<Voice> voices_;
  std::vector<OneShot> oneShots_;
};

}  // namespace engine
