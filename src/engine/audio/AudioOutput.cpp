/*
 * Drives the mixer's rendering in two ways and turns its DSP time into a clock for the main
 * thread. The null output renders inside its own calls, as far as the given real time has moved
 * on. The SDL output renders in the device callback, which first stores the block's starting DSP
 * time with a steady-clock stamp; ReadClock loads that pair and adds the time passed since. A
 * device change closes and reopens the device around the same mixer.
 */
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/Log.h"
#include "engine/app/Time.h"

namespace engine {
namespace {

std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// At least one frame per block, or the loop in AdvanceTo would take 0 frames each round and not
// end.
NullAudioOutput::NullAudioOutput(int rate, int blockFrames)
    : AudioOutput(rate), blockFrames_(std::max(1, blockFrames)), block_(static_cast<std::size_t>(blockFrames_) * 2) {}

void NullAudioOutput::Advance(double seconds) { AdvanceTo(realRendered_ + seconds); }

void NullAudioOutput::AdvanceTo(double real) {
  mixer_.Poll();
  double seconds = real - realRendered_;
  // Written as a negation so that NaN returns here too; a time at or before the last one renders
  // nothing and leaves realRendered_ alone.
  if (!(seconds > 0)) return;
  realRendered_ = real;
  owed_ += seconds * mixer_.Rate();
  // The small bias counts a sum that rounding left just under a whole frame. At 48000 Hz, 1/60 s
  // gives 800 frames, rendered as 256 + 256 + 256 + 32; the remainder, possibly a hair below zero,
  // stays in owed_.
  auto frames = static_cast<std::int64_t>(std::floor(owed_ + 1e-9));
  owed_ -= static_cast<double>(frames);
  while (frames > 0) {
    int now = static_cast<int>(std::min<std::int64_t>(frames, blockFrames_));
    mixer_.Render(block_.data(), now);
    if (capture_) captured_.insert(captured_.end(), block_.begin(), block_.begin() + now * 2);
    frames -= now;
  }
}

DspReading NullAudioOutput::ReadClock() { return {mixer_.DspTime(), realRendered_ - owed_ / mixer_.Rate()}; }

std::vector<float> NullAudioOutput::TakeCaptured() {
  std::vector<float> taken;
  taken.swap(captured_);
  return taken;
}

SdlAudioOutput::SdlAudioOutput(int rate, int bufferFrames)
    : AudioOutput(rate), requestedRate_(rate), bufferFrames_(bufferFrames) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    tiko::LogWarning("Audio output unavailable: " + error_);
    return;
  }
  Open();
}

SdlAudioOutput::~SdlAudioOutput() {
  // Closing comes first, because the callback uses this object and its mixer.
  Close();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Open() {
  SDL_AudioSpec want{};
  want.freq = requestedRate_;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixer::kChannels;
  want.samples = static_cast<Uint16>(bufferFrames_);
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The buffer size is not negotiable: a larger one would add latency to every hit sound.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error_ = SDL_GetError();
    tiko::LogWarning("Audio output could not open: " + error_);
    return;
  }
  grantedRate_ = have.freq;
  grantedFrames_ = have.samples;
  tiko::LogInfo("Audio output open: " + std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) +
                " frames per buffer (asked for " + std::to_string(bufferFrames_) + ")");
  if (have.freq != mixer_.Rate()) mixer_.ChangeRate(have.freq);
  bufferSeconds_ = static_cast<double>(have.samples) / have.freq;
  // The device opens paused, so no callback competes with this write, and ReadClock has a valid
  // pair before the first block.
  Store({mixer_.DspTime(), SteadyNanos()});
  openedTicks_ = SDL_GetTicks();
  SDL_PauseAudioDevice(device_, 0);
}

void SdlAudioOutput::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  grantedRate_ = grantedFrames_ = 0;
}

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int bytes) {
  auto& output = *static_cast<SdlAudioOutput*>(self);
  // The clock reads the start of the block being handed over; readers interpolate from here.
  output.Store({output.mixer_.DspTime(), SteadyNanos()});
  // Bytes to stereo float frames: 2048 bytes / (4 * 2) = 256 frames.
  output.mixer_.Render(reinterpret_cast<float*>(stream),
                       bytes / static_cast<int>(sizeof(float) * AudioMixer::kChannels));
}

void SdlAudioOutput::Store(Snapshot snapshot) noexcept {
  // The count is odd while the pair is being written and even once it is whole. This works for one
  // writer at a time.
  sequence_.fetch_add(1, std::memory_order_acq_rel);
  callbackDsp_.store(snapshot.dsp, std::memory_order_release);
  callbackNanos_.store(snapshot.nanos, std::memory_order_release);
  sequence_.fetch_add(1, std::memory_order_acq_rel);
}

SdlAudioOutput::Snapshot SdlAudioOutput::Load() const noexcept {
  for (;;) {
    std::uint32_t before = sequence_.load(std::memory_order_acquire);
    Snapshot snapshot{callbackDsp_.load(std::memory_order_acquire), callbackNanos_.load(std::memory_order_acquire)};
    // An odd or changed count means the two loads may straddle a write, so both are read again.
    if ((before & 1u) == 0 && sequence_.load(std::memory_order_acquire) == before) return snapshot;
  }
}

double SdlAudioOutput::DspNow() { return ReadClock().dsp; }

DspReading SdlAudioOutput::ReadClock() {
  auto now = std::chrono::steady_clock::now();
  double real = Time::RealTimeAt(now);
  if (device_ == 0) {
    // The last reading may lie ahead of what the mixer rendered, since it was interpolated;
    // holding it keeps the clock from stepping back.
    lastRead_ = std::max(lastRead_, mixer_.DspTime());
    return {lastRead_, real};
  }
  Snapshot snapshot = Load();
  std::int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  double elapsed = static_cast<double>(nanos - snapshot.nanos) * 1e-9;
  // Elapsed time is negative when a callback stored its pair after `now` was taken. The upper
  // bound, 256 / 48000 = 5.3 ms for a default buffer, makes the clock stand still when a callback
  // is late instead of running past the audio handed over.
  double value = snapshot.dsp + std::clamp(elapsed, 0.0, bufferSeconds_.load());
  lastRead_ = std::max(lastRead_, value);
  return {lastRead_, real};
}

void SdlAudioOutput::HandleEvent(const SDL_Event& event) {
  if (event.type != SDL_AUDIODEVICEADDED && event.type != SDL_AUDIODEVICEREMOVED) return;
  if (event.adevice.iscapture) return;
  if (event.type == SDL_AUDIODEVICEREMOVED && event.adevice.which != device_) return;
  // SDL announces every device present at start-up; only later arrivals are changes.
  if (event.type == SDL_AUDIODEVICEADDED && event.adevice.timestamp <= openedTicks_) return;
  // Reopening keeps the mixer and its DSP time, which goes on monotonically at the new rate.
  Close();
  // If this fails, device_ stays 0 and the event is still raised; a device added later tries
  // again.
  Open();
  OutputChanged.Raise();
}

}  // namespace engine
