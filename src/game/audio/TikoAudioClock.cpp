#include "game/audio/TikoAudioClock.h"

#include <algorithm>

#include "base/Errors.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"

namespace tiko {

double TikoAudioClock::Dsp() {
  engine::App* app = engine::App::Current();
  return app != nullptr ? app->Audio().DspNow() : 0.0;
}

double TikoAudioClock::AudioNow() const { return Clock.AudioTime(Dsp()); }
double TikoAudioClock::Now() const { return Clock.JudgementTime(Dsp()); }

double TikoAudioClock::VisualNow() {
  double dsp = Dsp();
  return Presentation.Sample(Clock.JudgementTime(dsp), engine::Time::RealTime(), Clock.IsAdvancing(dsp));
}

double TikoAudioClock::AtInput(double timestamp) const {
  return Clock.AtInput(Dsp(), engine::Time::RealTime(), timestamp);
}

void TikoAudioClock::StartAt(double songTime, double leadSeconds, bool allowPreroll) {
  Calls.push_back("StartAt");
  if (!FailStartWith.empty()) throw InvalidOperation(FailStartWith);
  Clock.Schedule(Dsp() + std::max(0.15, leadSeconds) / rate_, songTime, allowPreroll);
  Presentation.Reset();
}

void TikoAudioClock::Pause() {
  Calls.push_back("Pause");
  resumeDeadline_ = 0;
  Clock.Pause(Dsp());
  Presentation.Reset();
}

void TikoAudioClock::BrakePause() {
  Calls.push_back("BrakePause");
  Clock.Pause(Dsp());
  Presentation.Reset();
}

void TikoAudioClock::Stop() {
  Calls.push_back("Stop");
  resumeDeadline_ = 0;
  Clock.Stop();
  Presentation.Reset();
}

void TikoAudioClock::SetPlaybackRate(float rate) {
  rate_ = std::clamp(rate, 0.5f, 1.0f);
  Clock.SetRate(rate_);
  Presentation.Rate = rate_;
}

void TikoAudioClock::Configure(std::shared_ptr<engine::AudioClip> bed, std::shared_ptr<engine::AudioClip> drums) {
  Stop();
  Calls.push_back("Configure");
  SetPlaybackRate(1);
  bed_ = std::move(bed);
  drums_ = std::move(drums);
  windowStart = 0;
  windowDuration = bed_ != nullptr ? bed_->Length() : 0;
  if (bed_ != nullptr) bed_->LoadNow();
  if (drums_ != nullptr) drums_->LoadNow();
}

void TikoAudioClock::SetWindow(double start, double duration) {
  Calls.push_back("SetWindow");
  windowStart = start;
  windowDuration = duration;
}

void TikoAudioClock::ReleaseAudio(bool unload) {
  Stop();
  Calls.push_back("ReleaseAudio");
  if (unload && bed_ != nullptr) bed_->Unload();
  if (unload && drums_ != nullptr) drums_->Unload();
  bed_.reset();
  drums_.reset();
}

bool TikoAudioClock::AudioReady() const {
  return bed_ != nullptr && drums_ != nullptr && bed_->LoadState() == engine::ClipLoadState::Loaded &&
         drums_->LoadState() == engine::ClipLoadState::Loaded;
}

void TikoAudioClock::Resume() {
  Calls.push_back("Resume");
  constexpr double kLeadIn = 1.5;
  double from = std::max(0.0, Clock.AudioTime(Dsp()));
  resumeDeadline_ = Dsp() + kLeadIn / rate_;
  Clock.Schedule(resumeDeadline_, from, true);
  Presentation.Reset();
}

double TikoAudioClock::ResumeRemaining() const { return std::max(0.0, resumeDeadline_ - Dsp()); }

void TikoAudioClock::Awake() {
  engine::App* app = engine::App::Current();
  if (app == nullptr) return;
  outputToken_ = app->Audio().OutputChanged.Subscribe([this] {
    // A running clock is paused before listeners hear of the new output.
    if (Clock.Running()) Pause();
    Calls.push_back("OutputChanged");
    OutputChanged.Raise();
  });
  subscribed_ = true;
}

void TikoAudioClock::OnDestroy() {
  engine::App* app = engine::App::Current();
  if (subscribed_ && app != nullptr) app->Audio().OutputChanged.Unsubscribe(outputToken_);
  subscribed_ = false;
}

}  // namespace tiko
