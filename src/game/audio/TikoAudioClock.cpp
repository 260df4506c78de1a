#include "game/audio/TikoAudioClock.h"

#include <algorithm>

#include "engine/app/App.h"
#include "engine/app/Time.h"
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
  Clock.Schedule(Dsp() + std::max(0.15, leadSeconds) / rate_, songTime, allowPreroll);
  Presentation.Reset();
}

void TikoAudioClock::Pause() {
  Calls.push_back("Pause");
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
  Clock.Stop();
  Presentation.Reset();
}

void TikoAudioClock::SetPlaybackRate(float rate) {
  rate_ = std::clamp(rate, 0.5f, 1.0f);
  Clock.SetRate(rate_);
  Presentation.Rate = rate_;
}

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
