#include "engine/audio/AudioMixer.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/Errors.h"

namespace engine {
namespace {

constexpr double kFractionOne = 4294967296.0;  // 2^32
constexpr float kMaxPitch = 4.0f;
constexpr int kStreamCapacity = 64;  // frames; a block step never needs more than pitch + 2

std::uint64_t StepFor(int clipRate, float pitch, int outputRate) {
  double ratio = static_cast<double>(clipRate) * static_cast<double>(pitch) / outputRate;
  return static_cast<std::uint64_t>(std::llround(std::max(0.0, ratio) * kFractionOne));
}

void Advance(std::int64_t& frame, std::uint32_t& fraction, std::uint64_t step) {
  std::uint64_t sum = static_cast<std::uint64_t>(fraction) + (step & 0xFFFFFFFFu);
  fraction = static_cast<std::uint32_t>(sum);
  frame += static_cast<std::int64_t>((step >> 32) + (sum >> 32));
}

std::array<float, AudioMixer::kSpectrumSize> BlackmanHarris() {
  std::array<float, AudioMixer::kSpectrumSize> window{};
  const double n = AudioMixer::kSpectrumSize - 1;
  for (int i = 0; i < AudioMixer::kSpectrumSize; ++i) {
    double x = 2 * std::numbers::pi * i / n;
    window[i] =
        static_cast<float>(0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x));
  }
  return window;
}

const std::array<float, AudioMixer::kSpectrumSize>& Window() {
  static const auto window = BlackmanHarris();
  return window;
}

}  // namespace

float AudioMixer::SpectrumScale() {
  static const float scale = [] {
    double sum = 0;
    for (float w : Window()) sum += w;
    return static_cast<float>(2.0 / sum);
  }();
  return scale;
}

AudioMixer::AudioMixer(int rate) : rate_(rate), voices_(kMaxVoices) {
  if (rate <= 0) throw tiko::ArgumentOutOfRange("rate", "Output rate must be positive");
}

int AudioMixer::Rate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void AudioMixer::ChangeRate(int rate) {
  if (rate <= 0) throw tiko::ArgumentOutOfRange("rate", "Output rate must be positive");
  std::lock_guard lock(mutex_);
  baseSeconds_ += static_cast<double>(rendered_ - baseSample_) / rate_;
  baseSample_ = rendered_;
  rate_ = rate;
}

double AudioMixer::DspTime() const {
  std::lock_guard lock(mutex_);
  return baseSeconds_ + static_cast<double>(rendered_ - baseSample_) / rate_;
}

std::int64_t AudioMixer::SamplesRendered() const {
  std::lock_guard lock(mutex_);
  return rendered_;
}

std::int64_t AudioMixer::SampleAt(double dspTime) const {
  return baseSample_ + std::llround((dspTime - baseSeconds_) * rate_);
}

AudioMixer::Voice& AudioMixer::At(VoiceId voice) {
  if (voice < 0 || voice >= kMaxVoices || !voices_[voice].used) throw tiko::ArgumentError("Unknown audio voice");
  return voices_[voice];
}

const AudioMixer::Voice& AudioMixer::At(VoiceId voice) const { return const_cast<AudioMixer*>(this)->At(voice); }

VoiceId AudioMixer::CreateVoice() {
  std::lock_guard lock(mutex_);
  for (int i = 0; i < kMaxVoices; ++i) {
    if (voices_[i].used) continue;
    voices_[i] = Voice{};
    voices_[i].used = true;
    voices_[i].stream.assign(static_cast<std::size_t>(kStreamCapacity) * kChannels, 0.0f);
    return i;
  }
  return -1;
}

void AudioMixer::DestroyVoice(VoiceId voice) {
  std::lock_guard lock(mutex_);
  At(voice) = Voice{};
  std::erase_if(oneShots_, [voice](const OneShot& shot) { return shot.owner == voice; });
}

void AudioMixer::SetClip(VoiceId voice, std::shared_ptr<AudioClip> clip) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  v.clip = std::move(clip);
  v.phase = Phase::Stopped;
  v.frame = 0;
  v.fraction = 0;
  v.streamBase = 0;
  v.streamCount = 0;
}

std::shared_ptr<AudioClip> AudioMixer::Clip(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return At(voice).clip;
}

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
  std::lock_guard lock(mutex_);
  At(voice).loop = loop;
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
  std::lock_guard lock(mutex_);
  At(voice).volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
}

float AudioMixer::Volume(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return At(voice).volume;
}

void AudioMixer::SetPitch(VoiceId voice, float pitch) {
  std::lock_guard lock(mutex_);
  At(voice).pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f;
}

float AudioMixer::Pitch(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return At(voice).pitch;
}

void AudioMixer::SetPosition(VoiceId voice, std::int64_t frame) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  v.frame = std::max<std::int64_t>(0, frame);
  v.fraction = 0;
  v.streamBase = v.frame;
  v.streamCount = 0;
}

std::int64_t AudioMixer::Position(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return At(voice).frame;
}

void AudioMixer::PlayAt(VoiceId voice, double at) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  v.phase = Phase::Scheduled;
  v.startTime = at;
  v.endTime = -1;
  v.gain = v.volume;  // a start is not a volume change: the first sample plays at full volume
}

void AudioMixer::Play(VoiceId voice) {
  double now = DspTime();
  PlayAt(voice, now);
}

void AudioMixer::EndAt(VoiceId voice, double at) {
  std::lock_guard lock(mutex_);
  At(voice).endTime = at;
}

void AudioMixer::Stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  v.phase = Phase::Stopped;
  v.frame = 0;
  v.fraction = 0;
  v.endTime = -1;
  v.streamBase = 0;
  v.streamCount = 0;
}

void AudioMixer::Pause(VoiceId voice) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  if (v.phase == Phase::Playing || v.phase == Phase::Scheduled) v.phase = Phase::Paused;
}

void AudioMixer::Unpause(VoiceId voice) {
  std::lock_guard lock(mutex_);
  Voice& v = At(voice);
  if (v.phase != Phase::Paused) return;
  v.phase = Phase::Playing;
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  Phase phase = At(voice).phase;
  return phase == Phase::Playing || phase == Phase::Scheduled;
}

bool AudioMixer::IsScheduled(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return At(voice).phase == Phase::Scheduled;
}

void AudioMixer::PlayOneShot(VoiceId voice, std::shared_ptr<AudioClip> clip, float volume) {
  if (!clip || clip->IsStreamed()) return;
  std::lock_guard lock(mutex_);
  At(voice);
  oneShots_.push_back({std::move(clip), 0, 0, std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f, voice});
}

std::array<float, AudioMixer::kTapSize> AudioMixer::OutputTap(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  const Voice& v = At(voice);
  std::array<float, kTapSize> tap{};
  for (int i = 0; i < kTapSize; ++i) tap[i] = v.history[(v.historyAt + kSpectrumSize - kTapSize + i) % kSpectrumSize];
  return tap;
}

std::array<float, AudioMixer::kSpectrumBins> AudioMixer::Spectrum(VoiceId voice) const {
  std::array<float, kSpectrumSize> samples{};
  {
    std::lock_guard lock(mutex_);
    const Voice& v = At(voice);
    for (int i = 0; i < kSpectrumSize; ++i) samples[i] = v.history[(v.historyAt + i) % kSpectrumSize] * Window()[i];
  }
  std::array<kiss_fft_cpx, kSpectrumSize / 2 + 1> bins{};
  kiss_fftr_cfg config = kiss_fftr_alloc(kSpectrumSize, 0, nullptr, nullptr);
  kiss_fftr(config, samples.data(), bins.data());
  kiss_fftr_free(config);
  std::array<float, kSpectrumBins> magnitudes{};
  for (int i = 0; i < kSpectrumBins; ++i) magnitudes[i] = std::hypot(bins[i].r, bins[i].i) * SpectrumScale();
  return magnitudes;
}

void AudioMixer::ReadPcm(const PcmData& data, const Voice& voice, float weight, float& left, float& right) {
  std::int64_t frames = data.Frames();
  std::int64_t next = voice.frame + 1;
  if (next >= frames) next = voice.loop ? 0 : voice.frame;
  const float* a = data.samples.data() + voice.frame * data.channels;
  const float* b = data.samples.data() + next * data.channels;
  left = a[0] + (b[0] - a[0]) * weight;
  right = data.channels > 1 ? a[1] + (b[1] - a[1]) * weight : left;
}

void AudioMixer::ReadStreamed(Voice& voice, float weight, float& left, float& right) {
  int channels = std::clamp(voice.clip->Channels(), 1, kChannels);
  std::int64_t needEnd = voice.frame + 2;  // this frame and the next, for interpolation
  std::int64_t haveEnd = voice.streamBase + voice.streamCount;
  if (needEnd > haveEnd) {
    std::int64_t drop = std::clamp<std::int64_t>(voice.frame - voice.streamBase, 0, voice.streamCount);
    if (drop > 0) {
      std::memmove(voice.stream.data(), voice.stream.data() + drop * channels,
                   sizeof(float) * (voice.streamCount - drop) * channels);
      voice.streamBase += drop;
      voice.streamCount -= static_cast<int>(drop);
    }
    if (voice.frame > voice.streamBase + voice.streamCount) {  // jumped ahead: skip by pulling
      voice.streamBase = voice.frame;
      voice.streamCount = 0;
    }
    int pull = static_cast<int>(
        std::min<std::int64_t>(needEnd - (voice.streamBase + voice.streamCount), kStreamCapacity - voice.streamCount));
    if (pull > 0) {
      float* into = voice.stream.data() + voice.streamCount * channels;
      std::fill(into, into + pull * channels, 0.0f);
      voice.clip->Reader()(into, pull);
      voice.streamCount += pull;
    }
  }
  std::int64_t offset = voice.frame - voice.streamBase;
  const float* a = voice.stream.data() + offset * channels;
  const float* b = offset + 1 < voice.streamCount ? a + channels : a;
  left = a[0] + (b[0] - a[0]) * weight;
  right = channels > 1 ? a[1] + (b[1] - a[1]) * weight : left;
}

void AudioMixer::RenderVoice(Voice& v, float* out, int frames) {
  if (!v.clip) return;
  int begin = 0;
  if (v.phase == Phase::Scheduled) {
    std::int64_t offset = SampleAt(v.startTime) - rendered_;
    if (offset >= frames) return;
    begin = static_cast<int>(std::max<std::int64_t>(0, offset));
    v.phase = Phase::Playing;
  }
  if (v.phase != Phase::Playing) return;
  int end = frames;
  bool endsHere = false;
  if (v.endTime >= 0) {
    std::int64_t offset = SampleAt(v.endTime) - rendered_;
    if (offset <= frames) {
      end = static_cast<int>(std::max<std::int64_t>(begin, offset));
      endsHere = true;
    }
  }
  bool streamed = v.clip->IsStreamed();
  std::shared_ptr<const PcmData> data = streamed ? nullptr : v.clip->Data();
  std::int64_t clipFrames = streamed ? INT64_MAX : (data ? data->Frames() : 0);
  int clipRate = streamed ? v.clip->Rate() : (data ? data->rate : 0);
  if (!streamed && (clipFrames <= 0 || clipRate <= 0)) return;  // not loaded: silent, position kept
  std::uint64_t step = StepFor(clipRate, v.pitch, rate_);
  float startGain = v.gain;
  float deltaGain = end > begin ? (v.volume - startGain) / static_cast<float>(end - begin) : 0.0f;
  for (int i = begin; i < end; ++i) {
    if (v.frame >= clipFrames) {
      if (!v.loop) {
        v.phase = Phase::Stopped;
        v.frame = 0;
        v.fraction = 0;
        break;
      }
      v.frame %= clipFrames;
    }
    float weight = static_cast<float>(v.fraction / kFractionOne);
    float left = 0, right = 0;
    if (streamed)
      ReadStreamed(v, weight, left, right);
    else
      ReadPcm(*data, v, weight, left, right);
    float gain = startGain + deltaGain * static_cast<float>(i - begin + 1);
    out[2 * i] += left * gain;
    out[2 * i + 1] += right * gain;
    v.history[v.historyAt] = left * gain;
    v.historyAt = (v.historyAt + 1) % kSpectrumSize;
    Advance(v.frame, v.fraction, step);
  }
  v.gain = v.volume;
  if (endsHere && v.phase == Phase::Playing) {
    v.phase = Phase::Stopped;
    v.endTime = -1;
  }
}

void AudioMixer::Render(float* out, int frames) noexcept {
  std::lock_guard lock(mutex_);
  std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
  for (Voice& voice : voices_)
    if (voice.used) RenderVoice(voice, out, frames);
  for (OneShot& shot : oneShots_) {
    auto data = shot.clip->Data();
    if (!data || data->Frames() == 0) {
      shot.frame = INT64_MAX;
      continue;
    }
    float gain = shot.volume * voices_[shot.owner].volume;
    std::uint64_t step = StepFor(data->rate, voices_[shot.owner].pitch, rate_);
    for (int i = 0; i < frames && shot.frame < data->Frames(); ++i) {
      const float* a = data->samples.data() + shot.frame * data->channels;
      out[2 * i] += a[0] * gain;
      out[2 * i + 1] += (data->channels > 1 ? a[1] : a[0]) * gain;
      Advance(shot.frame, shot.fraction, step);
    }
  }
  std::erase_if(oneShots_, [](const OneShot& shot) {
    auto data = shot.clip->Data();
    return !data || shot.frame >= data->Frames();
  });
  rendered_ += frames;
}

}  // namespace engine
