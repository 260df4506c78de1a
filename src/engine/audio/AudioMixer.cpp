#include "engine/audio/AudioMixer.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Errors.h"

namespace engine {
namespace {

constexpr double kFractionOne = 4294967296.0;  // 2^32
constexpr float kMaxPitch = 4.0f;
// Frames a streamed voice holds: one block's worth is pulled at its start (an output block of
// 4,096 frames at twice the clip's rate); a longer block pulls the rest as it goes.
constexpr int kStreamCapacity = 8192;

std::uint64_t StepFor(int clipRate, float pitch, int outputRate) {
  double ratio = static_cast<double>(clipRate) * static_cast<double>(pitch) / outputRate;
  return static_cast<std::uint64_t>(std::llround(std::max(0.0, ratio) * kFractionOne));
}

void Advance(std::int64_t& frame, std::uint32_t& fraction, std::uint64_t step) {
  std::uint64_t sum = static_cast<std::uint64_t>(fraction) + (step & 0xFFFFFFFFu);
  fraction = static_cast<std::uint32_t>(sum);
  frame += static_cast<std::int64_t>((step >> 32) + (sum >> 32));
}

// A stored sample as float.
inline float Value(float sample) noexcept { return sample; }
inline float Value(std::int16_t sample) noexcept { return PcmData::FromCompact(sample); }

// A loaded clip as a block reads it, looked up once per block rather than at every sample: the
// frame at a position and the next one, interpolated by the fraction between them.
struct PcmRead {
  const float* samples = nullptr;
  const std::int16_t* compact = nullptr;  // a 16-bit clip's samples, instead of samples
  std::int64_t frames = 0;
  int channels = 1;
  bool wrapsToStart = false;  // the frame after the last one is the first (a loop over the clip)

  // Stride: the channel count when the caller knows it (1 or 2), else 0 for the clip's own.
  template <int Stride, class Sample>
  void Read(std::int64_t frame, float weight, float& left, float& right) const noexcept {
    const Sample* base = nullptr;
    if constexpr (std::is_same_v<Sample, float>)
      base = samples;
    else
      base = compact;
    const std::int64_t stride = Stride > 0 ? Stride : channels;
    std::int64_t next = frame + 1;
    if (next >= frames) next = wrapsToStart ? 0 : frame;
    const Sample* a = base + frame * stride;
    const Sample* b = base + next * stride;
    left = Value(a[0]) + (Value(b[0]) - Value(a[0])) * weight;
    if constexpr (Stride == 1)
      right = left;
    else if constexpr (Stride == 2)
      right = Value(a[1]) + (Value(b[1]) - Value(a[1])) * weight;
    else
      right = stride > 1 ? Value(a[1]) + (Value(b[1]) - Value(a[1])) * weight : left;
  }
};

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

float CleanVolume(float volume) { return std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f; }
float CleanPitch(float pitch) { return std::isfinite(pitch) ? std::clamp(pitch, 0.0f, kMaxPitch) : 1.0f; }

void CheckRate(int rate) {
  if (rate <= 0) throw tiko::ArgumentOutOfRange("rate", "Output rate must be positive");
}

}  // namespace

// Everything the audio thread owns, and what it publishes for the main thread.
struct AudioMixer::AudioSide {
  struct Voice {
    bool used = false;
    const AudioClip* clip = nullptr;
    const PcmData* data = nullptr;  // null for a stream, or while the clip is not loaded
    bool loop = false;
    std::int64_t loopFrames = 0;  // 0: the clip's length
    float volume = 1;
    float gain = 1;  // the volume reached at the end of the last block
    float pitch = 1;
    float nextPitch = 1;            // a grouped pitch waiting for its sample
    std::int64_t pitchSample = -1;  // output sample it takes effect on; -1 when none
    Phase phase = Phase::Stopped;
    std::int64_t frame = 0;      // clip frame
    std::uint32_t fraction = 0;  // 32-bit fraction of a clip frame
    double startTime = 0;        // DSP seconds; kept as time so a new output rate keeps it exact
    double endTime = -1;         // -1: no end
    int historyAt = 0;
    // Streamed clips: frames pulled from the reader, starting at clip frame streamBase.
    std::array<float, static_cast<std::size_t>(kStreamCapacity) * kChannels> stream{};
    std::int64_t streamBase = 0;
    int streamCount = 0;

    void Rewind(std::int64_t to) {
      frame = to;
      fraction = 0;
      streamBase = to;
      streamCount = 0;
    }
  };
  struct OneShot {
    bool active = false;
    std::uint32_t generation = 0;
    const PcmData* data = nullptr;
    std::int64_t frame = 0;
    std::uint32_t fraction = 0;
    float volume = 1;
    VoiceId owner = -1;
  };
  // Read by the main thread; written at the end of each block (history: as it is rendered).
  struct Report {
    std::atomic<Phase> phase{Phase::Stopped};
    std::atomic<std::int64_t> frame{0};
    std::atomic<int> historyAt{0};
    std::array<std::atomic<float>, kSpectrumSize> history{};
  };

  explicit AudioSide(int outputRate) : rate(outputRate) { gridRate.store(outputRate, std::memory_order_relaxed); }

  void Render(float* out, int frames) noexcept;
  void Apply(const MixerCommand& command) noexcept;
  void Reset(VoiceId voice, bool used) noexcept;
  void EndOneShot(OneShot& shot) noexcept;
  std::int64_t SampleAt(double dspTime) const noexcept {
    return baseSample + std::llround((dspTime - baseSeconds) * rate);
  }
  void RenderVoice(VoiceId index, float* out, int frames) noexcept;
  void MixVoice(VoiceId index, float* out, int frames) noexcept;
  // What a block's sample loop of one voice needs, worked out once for the block.
  struct Span {
    int begin = 0, end = 0;
    std::int64_t pitchAt = -1;  // the sample a grouped pitch switches on; -1 when none
    int clipRate = 0;
    std::int64_t wrapAt = 0, clipFrames = 0;
    bool streamed = false;
    PcmRead pcm;
    float startGain = 1, deltaGain = 0;
  };
  void MixSamples(Voice& v, const Span& span, std::uint64_t step, float* out,
                  std::array<std::atomic<float>, kSpectrumSize>& history) noexcept;
  template <bool Streamed, int Stride, class Sample = float>
  void MixSamplesOf(Voice& v, const Span& span, std::uint64_t step, float* out,
                    std::array<std::atomic<float>, kSpectrumSize>& history) noexcept;
  void ChangeRate(int newRate) noexcept;
  void RenderOneShots(float* out, int frames) noexcept;
  void Publish() noexcept;
  static void PullStream(Voice& voice, std::int64_t needEnd) noexcept;
  static void PrefetchStream(Voice& voice, int samples, std::uint64_t step) noexcept;
  static void ReadStreamed(Voice& voice, float weight, float& left, float& right) noexcept;

  CommandRing<kCommandCapacity> commands;
  std::array<Voice, kMaxVoices> voices{};
  std::array<OneShot, kMaxOneShots> oneShots{};
  int rate;
  double baseSeconds = 0;  // DSP time at baseSample
  std::int64_t baseSample = 0;
  std::int64_t rendered = 0;
  std::uint64_t applied = 0;

  std::array<Report, kMaxVoices> reports{};
  std::array<std::atomic<std::uint32_t>, kMaxOneShots> oneShotsEnded{};  // the generation that ended
  std::atomic<double> dspTime{0};
  // The sample grid (DSP time of sample baseSample, and the rate), written only by a rate change
  // under a sequence count so a reader never pairs a new base with an old rate.
  std::atomic<std::uint32_t> gridSequence{0};
  std::atomic<double> gridSeconds{0};
  std::atomic<int> gridRate{0};
  std::atomic<int> lastBlockFrames{0};
  std::atomic<std::int64_t> renderedReport{0};
  std::atomic<std::uint64_t> appliedReport{0};
};

// A voice as the main thread set it, and what it holds alive for the audio thread.
struct AudioMixer::Control {
  bool used = false;
  std::shared_ptr<AudioClip> clip;
  std::shared_ptr<const PcmData> data;  // what the audio thread was last given
  bool loop = false;
  float volume = 1;
  float pitch = 1;
  // Phase and position as the latest change on its way leaves them (used until it is applied).
  Phase phase = Phase::Stopped;
  std::uint64_t phaseChange = 0;
  std::int64_t frame = 0;
  std::uint64_t frameChange = 0;
};

struct AudioMixer::MainSide {
  // Released once the audio thread has applied change `after`.
  struct Retired {
    std::uint64_t after = 0;
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<const PcmData> data;
  };
  struct HeldOneShot {
    bool busy = false;
    std::uint32_t generation = 0;
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<const PcmData> data;
  };

  explicit MainSide(int outputRate) : rate(outputRate), fft(kiss_fftr_alloc(kSpectrumSize, 0, nullptr, nullptr)) {
    retired.reserve(kMaxVoices * 2);
  }
  ~MainSide() { kiss_fftr_free(fft); }
  MainSide(const MainSide&) = delete;
  MainSide& operator=(const MainSide&) = delete;

  void Retire(std::uint64_t after, std::shared_ptr<AudioClip> clip, std::shared_ptr<const PcmData> data) {
    if (clip || data) retired.push_back({after, std::move(clip), std::move(data)});
  }

  std::array<Control, kMaxVoices> controls{};
  std::array<HeldOneShot, kMaxOneShots> oneShots{};
  std::vector<Retired> retired;
  std::deque<MixerCommand> waiting;  // changes the full ring could not take yet, in order
  std::uint64_t sent = 0;
  int openGroups = 0;
  int rate;
  kiss_fftr_cfg fft;
};

float AudioMixer::SpectrumScale() {
  static const float scale = [] {
    double sum = 0;
    for (float w : Window()) sum += w;
    return static_cast<float>(2.0 / sum);
  }();
  return scale;
}

AudioMixer::AudioMixer(int rate) {
  CheckRate(rate);
  audio_ = std::make_unique<AudioSide>(rate);
  main_ = std::make_unique<MainSide>(rate);
}

AudioMixer::~AudioMixer() = default;

// The main thread's side.

std::uint64_t AudioMixer::Send(MixerCommand command) {
  command.endsGroup = main_->openGroups == 0;
  Flush();
  if (!main_->waiting.empty() || !Offer(command)) main_->waiting.push_back(command);
  return ++main_->sent;
}

// A full ring shows what it holds, so that a group larger than the ring lands in parts rather
// than never.
bool AudioMixer::Offer(const MixerCommand& command) {
  if (!audio_->commands.TryPush(command)) {
    audio_->commands.Publish();
    return false;
  }
  if (command.endsGroup) audio_->commands.Publish();
  return true;
}

void AudioMixer::Flush() {
  auto& waiting = main_->waiting;
  while (!waiting.empty() && Offer(waiting.front())) waiting.pop_front();
}

std::uint64_t AudioMixer::Applied() const { return audio_->appliedReport.load(std::memory_order_acquire); }

AudioMixer::Group::Group(AudioMixer& mixer) : mixer_(mixer) { ++mixer_.main_->openGroups; }

AudioMixer::Group::~Group() {
  MainSide& main = *mixer_.main_;
  if (--main.openGroups > 0) return;
  if (main.waiting.empty())
    mixer_.audio_->commands.Publish();
  else
    main.waiting.back().endsGroup = true;
}

void AudioMixer::Poll() {
  Flush();
  for (VoiceId voice = 0; voice < kMaxVoices; ++voice)
    if (main_->controls[voice].used) RefreshData(voice);
  ReclaimOneShots();
  std::uint64_t applied = Applied();
  std::erase_if(main_->retired, [applied](const MainSide::Retired& r) { return r.after <= applied; });
}

// A clip loaded on a worker, or unloaded, reaches its voice here: the new data is sent and the
// old one kept until the audio thread has taken the change.
void AudioMixer::RefreshData(VoiceId voice) {
  Control& c = main_->controls[voice];
  if (!c.clip || c.clip->IsStreamed()) return;
  std::shared_ptr<const PcmData> now = c.clip->Data();
  if (now == c.data) return;
  std::uint64_t sent = Send({.kind = MixerCommand::Kind::Data, .voice = voice, .data = now.get()});
  main_->Retire(sent, nullptr, std::exchange(c.data, std::move(now)));
}

void AudioMixer::ReclaimOneShots() {
  for (int slot = 0; slot < kMaxOneShots; ++slot) {
    MainSide::HeldOneShot& held = main_->oneShots[slot];
    if (!held.busy || audio_->oneShotsEnded[slot].load(std::memory_order_acquire) != held.generation) continue;
    held.busy = false;
    held.clip.reset();
    held.data.reset();
  }
}

int AudioMixer::Rate() const { return main_->rate; }

void AudioMixer::ChangeRate(int rate) {
  CheckRate(rate);
  main_->rate = rate;
  Send({.kind = MixerCommand::Kind::Rate, .number = rate});
}

double AudioMixer::DspTime() const { return audio_->dspTime.load(std::memory_order_acquire); }

double AudioMixer::SnapToSample(double dsp) const {
  const AudioSide& a = *audio_;
  double base = 0;
  int rate = 0;
  for (;;) {
    std::uint32_t before = a.gridSequence.load(std::memory_order_acquire);
    base = a.gridSeconds.load(std::memory_order_acquire);
    rate = a.gridRate.load(std::memory_order_acquire);
    if ((before & 1u) == 0 && a.gridSequence.load(std::memory_order_acquire) == before) break;
  }
  return base + static_cast<double>(std::llround((dsp - base) * rate)) / rate;
}

std::int64_t AudioMixer::SamplesRendered() const { return audio_->renderedReport.load(std::memory_order_acquire); }

AudioMixer::Control& AudioMixer::At(VoiceId voice) {
  if (voice < 0 || voice >= kMaxVoices || !main_->controls[voice].used)
    throw tiko::ArgumentError("Unknown audio voice");
  return main_->controls[voice];
}

const AudioMixer::Control& AudioMixer::At(VoiceId voice) const { return const_cast<AudioMixer*>(this)->At(voice); }

AudioMixer::Phase AudioMixer::PhaseOf(VoiceId voice) const {
  const Control& c = At(voice);
  return Applied() >= c.phaseChange ? audio_->reports[voice].phase.load(std::memory_order_relaxed) : c.phase;
}

VoiceId AudioMixer::CreateVoice() {
  for (VoiceId voice = 0; voice < kMaxVoices; ++voice) {
    Control& c = main_->controls[voice];
    if (c.used) continue;
    c = Control{};
    c.used = true;
    c.phaseChange = c.frameChange = Send({.kind = MixerCommand::Kind::Create, .voice = voice});
    return voice;
  }
  return -1;
}

void AudioMixer::DestroyVoice(VoiceId voice) {
  Control& c = At(voice);
  std::uint64_t sent = Send({.kind = MixerCommand::Kind::Destroy, .voice = voice});
  main_->Retire(sent, std::move(c.clip), std::move(c.data));
  c = Control{};  // its one-shots are reclaimed once the audio thread reports them ended
}

void AudioMixer::SetClip(VoiceId voice, std::shared_ptr<AudioClip> clip) {
  Control& c = At(voice);
  std::shared_ptr<const PcmData> data = clip && !clip->IsStreamed() ? clip->Data() : nullptr;
  std::uint64_t sent =
      Send({.kind = MixerCommand::Kind::Source, .voice = voice, .clip = clip.get(), .data = data.get()});
  main_->Retire(sent, std::exchange(c.clip, std::move(clip)), std::exchange(c.data, std::move(data)));
  c.phase = Phase::Stopped;
  c.frame = 0;
  c.phaseChange = c.frameChange = sent;
}

std::shared_ptr<AudioClip> AudioMixer::Clip(VoiceId voice) const { return At(voice).clip; }

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
  At(voice).loop = loop;
  Send({.kind = MixerCommand::Kind::Loop, .voice = voice, .value = loop ? 1.0f : 0.0f});
}

void AudioMixer::SetLoopFrames(VoiceId voice, std::int64_t frames) {
  At(voice);
  Send({.kind = MixerCommand::Kind::LoopFrames, .voice = voice, .number = std::max<std::int64_t>(0, frames)});
}

void AudioMixer::SetVolume(VoiceId voice, float volume) {
  float clean = CleanVolume(volume);
  At(voice).volume = clean;
  Send({.kind = MixerCommand::Kind::Volume, .voice = voice, .value = clean});
}

float AudioMixer::Volume(VoiceId voice) const { return At(voice).volume; }

void AudioMixer::SetPitch(VoiceId voice, float pitch) {
  float clean = CleanPitch(pitch);
  At(voice).pitch = clean;
  Send({.kind = MixerCommand::Kind::Pitch, .voice = voice, .value = clean});
}

float AudioMixer::Pitch(VoiceId voice) const { return At(voice).pitch; }

std::uint64_t AudioMixer::VoiceBit(VoiceId voice) const {
  At(voice);
  return std::uint64_t{1} << voice;
}

double AudioMixer::SetPitchAt(std::uint64_t voices, float pitch) {
  float clean = CleanPitch(pitch);
  int block = audio_->lastBlockFrames.load(std::memory_order_acquire);
  double at = SnapToSample(DspTime() + static_cast<double>(block) / Rate());
  for (VoiceId voice = 0; voice < kMaxVoices; ++voice)
    if ((voices >> voice) & 1u) main_->controls[voice].pitch = clean;
  Send({.kind = MixerCommand::Kind::PitchAt, .value = clean, .time = at, .number = static_cast<std::int64_t>(voices)});
  return at;
}

void AudioMixer::SetPosition(VoiceId voice, std::int64_t frame) {
  Control& c = At(voice);
  c.frame = std::max<std::int64_t>(0, frame);
  c.frameChange = Send({.kind = MixerCommand::Kind::Cue, .voice = voice, .number = c.frame});
}

std::int64_t AudioMixer::Position(VoiceId voice) const {
  const Control& c = At(voice);
  return Applied() >= c.frameChange ? audio_->reports[voice].frame.load(std::memory_order_relaxed) : c.frame;
}

void AudioMixer::PlayAt(VoiceId voice, double at) {
  Control& c = At(voice);
  RefreshData(voice);  // a clip that finished loading plays from this start
  c.phase = Phase::Scheduled;
  c.phaseChange = Send({.kind = MixerCommand::Kind::PlayAt, .voice = voice, .time = at});
}

void AudioMixer::Play(VoiceId voice) { PlayAt(voice, DspTime()); }

void AudioMixer::EndAt(VoiceId voice, double at) {
  At(voice);
  Send({.kind = MixerCommand::Kind::EndAt, .voice = voice, .time = at});
}

void AudioMixer::Stop(VoiceId voice) {
  Control& c = At(voice);
  c.phase = Phase::Stopped;
  c.frame = 0;
  c.phaseChange = c.frameChange = Send({.kind = MixerCommand::Kind::Stop, .voice = voice});
}

void AudioMixer::Pause(VoiceId voice) {
  Phase now = PhaseOf(voice);
  Control& c = At(voice);
  c.phase = now == Phase::Playing || now == Phase::Scheduled ? Phase::Paused : now;
  c.phaseChange = Send({.kind = MixerCommand::Kind::Pause, .voice = voice});
}

void AudioMixer::Unpause(VoiceId voice) {
  Phase now = PhaseOf(voice);
  Control& c = At(voice);
  RefreshData(voice);
  c.phase = now == Phase::Paused ? Phase::Playing : now;
  c.phaseChange = Send({.kind = MixerCommand::Kind::Unpause, .voice = voice});
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
  Phase phase = PhaseOf(voice);
  return phase == Phase::Playing || phase == Phase::Scheduled;
}

bool AudioMixer::IsScheduled(VoiceId voice) const { return PhaseOf(voice) == Phase::Scheduled; }

void AudioMixer::PlayOneShot(VoiceId voice, std::shared_ptr<AudioClip> clip, float volume) {
  At(voice);
  if (!clip || clip->IsStreamed()) return;
  std::shared_ptr<const PcmData> data = clip->Data();
  if (!data || data->Frames() == 0) return;  // not loaded: nothing to play
  auto free = [this] {
    auto& held = main_->oneShots;
    return std::find_if(held.begin(), held.end(), [](const MainSide::HeldOneShot& h) { return !h.busy; });
  };
  auto slot = free();
  if (slot == main_->oneShots.end()) {
    ReclaimOneShots();
    slot = free();
    if (slot == main_->oneShots.end()) return;  // every slot sounds: this one is dropped
  }
  slot->busy = true;
  ++slot->generation;
  slot->clip = std::move(clip);
  slot->data = data;
  Send({.kind = MixerCommand::Kind::OneShot,
        .voice = voice,
        .slot = static_cast<int>(slot - main_->oneShots.begin()),
        .value = CleanVolume(volume),
        .number = slot->generation,
        .data = data.get()});
}

std::array<float, AudioMixer::kTapSize> AudioMixer::OutputTap(VoiceId voice) const {
  At(voice);
  const AudioSide::Report& report = audio_->reports[voice];
  int at = report.historyAt.load(std::memory_order_acquire);
  std::array<float, kTapSize> tap{};
  for (int i = 0; i < kTapSize; ++i)
    tap[i] = report.history[(at + kSpectrumSize - kTapSize + i) % kSpectrumSize].load(std::memory_order_relaxed);
  return tap;
}

std::array<float, AudioMixer::kSpectrumBins> AudioMixer::Spectrum(VoiceId voice) const {
  At(voice);
  const AudioSide::Report& report = audio_->reports[voice];
  int at = report.historyAt.load(std::memory_order_acquire);
  std::array<float, kSpectrumSize> samples{};
  for (int i = 0; i < kSpectrumSize; ++i)
    samples[i] = report.history[(at + i) % kSpectrumSize].load(std::memory_order_relaxed) * Window()[i];
  std::array<kiss_fft_cpx, kSpectrumSize / 2 + 1> bins{};
  kiss_fftr(main_->fft, samples.data(), bins.data());
  std::array<float, kSpectrumBins> magnitudes{};
  for (int i = 0; i < kSpectrumBins; ++i) magnitudes[i] = std::hypot(bins[i].r, bins[i].i) * SpectrumScale();
  return magnitudes;
}

// The audio thread's side.

void AudioMixer::Render(float* out, int frames) noexcept { audio_->Render(out, frames); }

void AudioMixer::AudioSide::Render(float* out, int frames) noexcept {
  applied += commands.Drain([this](const MixerCommand& command) { Apply(command); });
  std::fill(out, out + static_cast<std::size_t>(frames) * kChannels, 0.0f);
  for (VoiceId voice = 0; voice < kMaxVoices; ++voice)
    if (voices[voice].used) RenderVoice(voice, out, frames);
  RenderOneShots(out, frames);
  rendered += frames;
  lastBlockFrames.store(frames, std::memory_order_relaxed);
  Publish();
}

void AudioMixer::AudioSide::Reset(VoiceId voice, bool used) noexcept {
  voices[voice] = Voice{};
  voices[voice].used = used;
  Report& report = reports[voice];
  report.phase.store(Phase::Stopped, std::memory_order_relaxed);
  report.frame.store(0, std::memory_order_relaxed);
  report.historyAt.store(0, std::memory_order_relaxed);
  for (auto& sample : report.history) sample.store(0, std::memory_order_relaxed);
  if (used) return;
  for (OneShot& shot : oneShots)
    if (shot.active && shot.owner == voice) EndOneShot(shot);
}

void AudioMixer::AudioSide::EndOneShot(OneShot& shot) noexcept {
  shot.active = false;
  shot.data = nullptr;
  oneShotsEnded[static_cast<std::size_t>(&shot - oneShots.data())].store(shot.generation, std::memory_order_release);
}

void AudioMixer::AudioSide::Apply(const MixerCommand& c) noexcept {
  using Kind = MixerCommand::Kind;
  if (c.kind == Kind::Rate) {
    ChangeRate(static_cast<int>(c.number));
    return;
  }
  if (c.kind == Kind::PitchAt) {
    auto bits = static_cast<std::uint64_t>(c.number);
    for (VoiceId voice = 0; voice < kMaxVoices; ++voice) {
      if (((bits >> voice) & 1u) == 0) continue;
      voices[voice].nextPitch = c.value;
      voices[voice].pitchSample = SampleAt(c.time);
    }
    return;
  }
  if (c.kind == Kind::OneShot) {
    oneShots[static_cast<std::size_t>(c.slot)] = {true,   static_cast<std::uint32_t>(c.number), c.data, 0, 0, c.value,
                                                  c.voice};
    return;
  }
  Voice& v = voices[static_cast<std::size_t>(c.voice)];
  switch (c.kind) {
    case Kind::Create:
    case Kind::Destroy:
      Reset(c.voice, c.kind == Kind::Create);
      break;
    case Kind::Source:
      v.clip = c.clip;
      v.data = c.data;
      v.phase = Phase::Stopped;
      v.Rewind(0);
      break;
    case Kind::Data:
      v.data = c.data;
      break;
    case Kind::Loop:
      v.loop = c.value != 0;
      break;
    case Kind::LoopFrames:
      v.loopFrames = c.number;
      break;
    case Kind::Volume:
      v.volume = c.value;
      break;
    case Kind::Pitch:
      v.pitch = c.value;
      v.pitchSample = -1;
      break;
    case Kind::Cue:
      v.Rewind(c.number);
      break;
    case Kind::PlayAt:
      v.phase = Phase::Scheduled;
      v.startTime = c.time;
      v.endTime = -1;
      v.gain = v.volume;  // a start is not a volume change: the first sample plays at full volume
      break;
    case Kind::EndAt:
      v.endTime = c.time;
      break;
    case Kind::Stop:
      v.phase = Phase::Stopped;
      v.endTime = -1;
      v.Rewind(0);
      break;
    case Kind::Pause:
      if (v.phase == Phase::Playing || v.phase == Phase::Scheduled) v.phase = Phase::Paused;
      break;
    case Kind::Unpause:
      if (v.phase == Phase::Paused) v.phase = Phase::Playing;
      break;
    case Kind::OneShot:
    case Kind::Rate:
    case Kind::PitchAt:
      break;
  }
}

void AudioMixer::AudioSide::ChangeRate(int newRate) noexcept {
  baseSeconds += static_cast<double>(rendered - baseSample) / rate;
  baseSample = rendered;
  rate = newRate;
  gridSequence.fetch_add(1, std::memory_order_acq_rel);
  gridSeconds.store(baseSeconds, std::memory_order_release);
  gridRate.store(rate, std::memory_order_release);
  gridSequence.fetch_add(1, std::memory_order_acq_rel);
}

void AudioMixer::AudioSide::Publish() noexcept {
  for (VoiceId voice = 0; voice < kMaxVoices; ++voice) {
    if (!voices[voice].used) continue;
    Report& report = reports[voice];
    report.phase.store(voices[voice].phase, std::memory_order_relaxed);
    report.frame.store(voices[voice].frame, std::memory_order_relaxed);
    report.historyAt.store(voices[voice].historyAt, std::memory_order_release);
  }
  dspTime.store(baseSeconds + static_cast<double>(rendered - baseSample) / rate, std::memory_order_release);
  renderedReport.store(rendered, std::memory_order_release);
  appliedReport.store(applied, std::memory_order_release);
}

// Makes the voice hold its clip frames up to needEnd (exclusive): what was read before the voice's
// position is dropped, the rest pulled from the reader in one call.
void AudioMixer::AudioSide::PullStream(Voice& voice, std::int64_t needEnd) noexcept {
  int channels = std::clamp(voice.clip->Channels(), 1, kChannels);
  std::int64_t haveEnd = voice.streamBase + voice.streamCount;
  if (needEnd <= haveEnd) return;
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
  if (pull <= 0) return;
  float* into = voice.stream.data() + voice.streamCount * channels;
  std::fill(into, into + pull * channels, 0.0f);
  voice.clip->Reader()(into, pull);
  voice.streamCount += pull;
}

// One reader call for a whole block: every frame its samples will read (each position and the
// next one, for interpolation).
void AudioMixer::AudioSide::PrefetchStream(Voice& voice, int samples, std::uint64_t step) noexcept {
  if (samples <= 0) return;
  std::uint64_t reach = static_cast<std::uint64_t>(voice.fraction) + step * static_cast<std::uint64_t>(samples - 1);
  PullStream(voice, voice.frame + static_cast<std::int64_t>(reach >> 32) + 2);
}

void AudioMixer::AudioSide::ReadStreamed(Voice& voice, float weight, float& left, float& right) noexcept {
  int channels = std::clamp(voice.clip->Channels(), 1, kChannels);
  PullStream(voice, voice.frame + 2);  // only when the block outgrew what was prefetched
  std::int64_t offset = voice.frame - voice.streamBase;
  const float* a = voice.stream.data() + offset * channels;
  const float* b = offset + 1 < voice.streamCount ? a + channels : a;
  left = a[0] + (b[0] - a[0]) * weight;
  right = channels > 1 ? a[1] + (b[1] - a[1]) * weight : left;
}

// A grouped pitch due inside this block switches at its sample; one due before it (or on a voice
// that is silent now) takes effect here, so the voice carries it into its next sound.
void AudioMixer::AudioSide::RenderVoice(VoiceId index, float* out, int frames) noexcept {
  Voice& v = voices[index];
  if (v.pitchSample >= 0 && v.pitchSample <= rendered) {
    v.pitch = v.nextPitch;
    v.pitchSample = -1;
  }
  MixVoice(index, out, frames);
  if (v.pitchSample >= 0 && v.pitchSample < rendered + frames) {
    v.pitch = v.nextPitch;
    v.pitchSample = -1;
  }
}

void AudioMixer::AudioSide::MixVoice(VoiceId index, float* out, int frames) noexcept {
  Voice& v = voices[index];
  if (!v.clip) return;
  int begin = 0;
  if (v.phase == Phase::Scheduled) {
    std::int64_t offset = SampleAt(v.startTime) - rendered;
    if (offset >= frames) return;
    begin = static_cast<int>(std::max<std::int64_t>(0, offset));
    v.phase = Phase::Playing;
    v.gain = v.volume;  // the volume set by now, not the one at the time the start was sent
  }
  if (v.phase != Phase::Playing) return;
  int end = frames;
  bool endsHere = false;
  if (v.endTime >= 0) {
    std::int64_t offset = SampleAt(v.endTime) - rendered;
    if (offset <= frames) {
      end = static_cast<int>(std::max<std::int64_t>(begin, offset));
      endsHere = true;
    }
  }
  bool streamed = v.clip->IsStreamed();
  const PcmData* data = v.data;
  std::int64_t clipFrames = streamed ? INT64_MAX : (data ? data->Frames() : 0);
  std::int64_t wrapAt = !streamed && v.loop && v.loopFrames > 0 ? v.loopFrames : clipFrames;
  int clipRate = streamed ? v.clip->Rate() : (data ? data->rate : 0);
  if (!streamed && (clipFrames <= 0 || clipRate <= 0)) return;  // not loaded: silent, position kept
  std::uint64_t step = StepFor(clipRate, v.pitch, rate);
  std::int64_t pitchAt = v.pitchSample >= 0 ? v.pitchSample - rendered : -1;
  if (pitchAt >= 0 && pitchAt <= begin) {  // due before this sound begins
    v.pitch = v.nextPitch;
    v.pitchSample = -1;
    step = StepFor(clipRate, v.pitch, rate);
  }
  float startGain = v.gain;
  float deltaGain = end > begin ? (v.volume - startGain) / static_cast<float>(end - begin) : 0.0f;
  if (streamed) PrefetchStream(v, pitchAt > begin && pitchAt < end ? pitchAt - begin : end - begin, step);
  PcmRead pcm;
  if (!streamed) {
    const bool compact = data->IsCompact();
    pcm = {compact ? nullptr : data->samples.data(), compact ? data->compact.data() : nullptr, clipFrames,
           data->channels, v.loop && v.loopFrames == 0};
  }
  MixSamples(v, {begin, end, pitchAt, clipRate, wrapAt, clipFrames, streamed, pcm, startGain, deltaGain}, step, out,
             reports[index].history);
  v.gain = v.volume;
  if (endsHere && v.phase == Phase::Playing) {
    v.phase = Phase::Stopped;
    v.endTime = -1;
  }
}

// The voice's samples of one block. Position, fraction and history index live in locals for the
// loop: the stores into the output and the history could alias the voice's fields, which would
// make the compiler reload them at every sample.
void AudioMixer::AudioSide::MixSamples(Voice& v, const Span& block, std::uint64_t step, float* out,
                                       std::array<std::atomic<float>, kSpectrumSize>& history) noexcept {
  if (block.streamed)
    MixSamplesOf<true, 0>(v, block, step, out, history);
  else if (block.pcm.compact != nullptr && block.pcm.channels == 2)
    MixSamplesOf<false, 2, std::int16_t>(v, block, step, out, history);
  else if (block.pcm.compact != nullptr && block.pcm.channels == 1)
    MixSamplesOf<false, 1, std::int16_t>(v, block, step, out, history);
  else if (block.pcm.compact != nullptr)
    MixSamplesOf<false, 0, std::int16_t>(v, block, step, out, history);
  else if (block.pcm.channels == 2)
    MixSamplesOf<false, 2>(v, block, step, out, history);
  else if (block.pcm.channels == 1)
    MixSamplesOf<false, 1>(v, block, step, out, history);
  else
    MixSamplesOf<false, 0>(v, block, step, out, history);
}

// One loop per kind of source (a stream, a clip of one or two channels, any other clip, float or
// 16-bit), so the loop does not ask at every sample what it reads.
template <bool Streamed, int Stride, class Sample>
void AudioMixer::AudioSide::MixSamplesOf(Voice& v, const Span& block, std::uint64_t step, float* out,
                                         std::array<std::atomic<float>, kSpectrumSize>& history) noexcept {
  static_assert((kSpectrumSize & (kSpectrumSize - 1)) == 0, "the history wraps by a mask");
  const Span span = block;  // a copy of its own, kept in registers
  std::int64_t frame = v.frame;
  std::uint32_t fraction = v.fraction;
  int historyAt = v.historyAt;
  for (int i = span.begin; i < span.end; ++i) {
    if (i == span.pitchAt) {
      v.pitch = v.nextPitch;
      v.pitchSample = -1;
      step = StepFor(span.clipRate, v.pitch, rate);
    }
    if (frame >= span.wrapAt) {
      if (!v.loop) {
        v.phase = Phase::Stopped;
        frame = 0;
        fraction = 0;
        break;
      }
      frame %= span.wrapAt;
    }
    float weight = static_cast<float>(fraction / kFractionOne);
    float left = 0, right = 0;
    if constexpr (Streamed) {
      v.frame = frame;
      ReadStreamed(v, weight, left, right);
    } else if (frame < span.clipFrames) {  // past the clip's end a longer loop is silent
      span.pcm.template Read<Stride, Sample>(frame, weight, left, right);
    }
    float gain = span.startGain + span.deltaGain * static_cast<float>(i - span.begin + 1);
    out[2 * i] += left * gain;
    out[2 * i + 1] += right * gain;
    history[static_cast<std::size_t>(historyAt)].store(left * gain, std::memory_order_relaxed);
    historyAt = (historyAt + 1) & (kSpectrumSize - 1);
    Advance(frame, fraction, step);
  }
  v.frame = frame;
  v.fraction = fraction;
  v.historyAt = historyAt;
}

void AudioMixer::AudioSide::RenderOneShots(float* out, int frames) noexcept {
  for (OneShot& shot : oneShots) {
    if (!shot.active) continue;
    const PcmData& data = *shot.data;
    const Voice& owner = voices[shot.owner];
    float gain = shot.volume * owner.volume;
    std::uint64_t step = StepFor(data.rate, owner.pitch, rate);
    std::int64_t length = data.Frames();
    const auto channels = static_cast<std::size_t>(data.channels);
    for (int i = 0; i < frames && shot.frame < length; ++i) {
      const std::size_t at = static_cast<std::size_t>(shot.frame) * channels;
      const float first = data.Sample(at);
      out[2 * i] += first * gain;
      out[2 * i + 1] += (channels > 1 ? data.Sample(at + 1) : first) * gain;
      Advance(shot.frame, shot.fraction, step);
    }
    if (shot.frame >= length) EndOneShot(shot);
  }
}

}  // namespace engine
