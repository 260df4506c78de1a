#pragma once
// Where the mixer's samples go: the SDL audio device for play, or a null output for headless
// runs, which renders exactly as much audio as the virtual clock advances.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/Event.h"
#include "engine/audio/AudioMixer.h"

union SDL_Event;

namespace engine {

// One reading of the DSP clock and the real time (Time::RealTime's base) it was taken at: what an
// input event's age is subtracted from.
struct DspReading {
  double dsp = 0;
  double real = 0;
};

class AudioOutput {
 public:
  explicit AudioOutput(int rate) : mixer_(rate) {}
  virtual ~AudioOutput() = default;
  AudioMixer& Mixer() noexcept { return mixer_; }
  // DSP time for readers on the main thread: smooth and monotonic between device callbacks.
  virtual double DspNow() = 0;
  // The DSP time and its real time as one pair, on the main thread.
  virtual DspReading ReadClock() = 0;
  // Raised on the main thread after the output was reopened (device switched, rate changed).
  tiko::Event<> OutputChanged;

 protected:
  AudioMixer mixer_;
};

// Headless: nothing plays; Advance renders the samples of the elapsed virtual time.
class NullAudioOutput : public AudioOutput {
 public:
  explicit NullAudioOutput(int rate = 48000, int blockFrames = 256);
  // Renders seconds of audio in blocks (fractions of a sample carry over to the next call).
  // It runs on the main thread, so it polls the mixer first.
  void Advance(double seconds);
  // Renders up to real time `real` (the frame loop passes the frame's start).
  void AdvanceTo(double real);
  double DspNow() override { return mixer_.DspTime(); }
  // The DSP time rendered so far and the real time it stands for (the sample fraction still owed
  // taken off), so dsp − real stays the same however the time was cut into calls.
  DspReading ReadClock() override;
  // Everything rendered since the last call, when capturing (interleaved stereo).
  void SetCapture(bool capture) { capture_ = capture; }
  std::vector<float> TakeCaptured();

 private:
  int blockFrames_;
  double owed_ = 0;
  double realRendered_ = 0;
  bool capture_ = false;
  std::vector<float> block_;
  std::vector<float> captured_;
};

// The SDL device: float32 stereo, 48 kHz and 256-frame buffers by default. The rate may differ
// from the one asked for; the buffer size never does (SDL rebuffers when the hardware wants
// another), so each callback mixes exactly the frames asked for.
class SdlAudioOutput : public AudioOutput {
 public:
  explicit SdlAudioOutput(int rate = 48000, int bufferFrames = 256);
  ~SdlAudioOutput() override;
  bool IsOpen() const noexcept { return device_ != 0; }
  // What the open device granted (0 while closed); the open logs them too.
  int GrantedRate() const noexcept { return grantedRate_; }
  int GrantedBufferFrames() const noexcept { return grantedFrames_; }
  const std::string& OpenError() const noexcept { return error_; }
  double DspNow() override;
  DspReading ReadClock() override;
  // Feed every SDL event: a removed or added device reopens the output.
  void HandleEvent(const SDL_Event& event);

 private:
  static void Callback(void* self, std::uint8_t* stream, int bytes);
  void Open();
  void Close();

  int requestedRate_;
  int bufferFrames_;
  std::uint32_t device_ = 0;
  int grantedRate_ = 0;
  int grantedFrames_ = 0;
  std::string error_;
  struct Snapshot {
    double dsp = 0;
    std::int64_t nanos = 0;
  };
  // The callback's (dsp, steady nanos) pair under a sequence count: the audio thread never waits,
  // a reader retries while a write is under way and so never pairs a new DSP with an old time.
  void Store(Snapshot snapshot) noexcept;
  Snapshot Load() const noexcept;
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<double> callbackDsp_{0};
  std::atomic<std::int64_t> callbackNanos_{0};
  std::atomic<double> bufferSeconds_{0};
  double lastRead_ = 0;
  std::uint32_t openedTicks_ = 0;
};

}  // namespace engine
