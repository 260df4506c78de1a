/*
 * Plays a run's music on mixer voices and keeps a song clock anchored to the output sample they
 * start on. A configure call stops playback, puts clips on the voices and sets the window; StartAt
 * then takes the song, radio or medley path, and each path picks a start ahead of now, anchors the
 * clock there and schedules its voices in one mixer group. Update shapes volume and pitch every
 * frame from the state those calls left. The brake borrows the playing voices after the clock has
 * paused, while the spin-down has voices of its own. Negative voice ids and negative deadlines
 * mean "none".
 */
#include "game/audio/TikoAudioClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Errors.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/audio/AudioOutput.h"
#include "engine/scene/Object.h"
#include "game/audio/ClipLoading.h"

namespace tiko {
namespace {

float Clamp01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }

// The sample a source time lands on: halves go to the even neighbour, clamped into the clip.
std::int64_t CueSample(double sourceTime, const engine::AudioClip& clip) {
  // An empty clip has Frames() - 1 = -1; the inner max lifts the upper bound to 0, because
  // std::clamp is undefined when its upper bound lies below the lower one.
  auto sample = static_cast<std::int64_t>(std::nearbyint(sourceTime * clip.Rate()));
  return std::clamp<std::int64_t>(sample, 0, std::max<std::int64_t>(0, clip.Frames() - 1));
}

// A null clip counts as not loaded, so callers may pass one without checking first.
bool Loaded(const TikoAudioClock::Clip& clip) { return clip && clip->LoadState() == engine::ClipLoadState::Loaded; }

// Dereferences both clips, so callers test Loaded on each before coming here. The rate must match
// exactly; only the length has a tolerance, in seconds.
bool SameShape(const TikoAudioClock::Clip& a, const TikoAudioClock::Clip& b, double tolerance) {
  return a->Rate() == b->Rate() && std::abs(a->Length() - b->Length()) <= tolerance;
}

// Shapes are known once decoded: a clip still decoding on a worker is checked again once both are
// in (by the run start and by every start).
void RequireMatchingStems(const TikoAudioClock::Clip& bed, const TikoAudioClock::Clip& drums) {
  // Stems of 180.00 s and 180.02 s pass; 180.00 s and 180.05 s are refused.
  if (Loaded(bed) && Loaded(drums) && !SameShape(bed, drums, 0.03))
    throw ArgumentError("Musical stems must share a sample rate and duration.");
}

}  // namespace

// ---- Set-up ----

void TikoAudioClock::Awake() {
  engine::App* app = engine::App::Current();
  if (app == nullptr) throw InvalidOperation("The audio clock needs a running app.");
  output_ = &app->Audio();
  EnsureVoices();
}

// ClearMedley finds the child objects created here by the start of their name, so the medley names
// and its search text must change together.
engine::VoiceId TikoAudioClock::MakeVoice(const std::string& name, bool loop) {
  engine::Object::Create(name, &Owner());  // the object carries the name; the clock owns the voice
  engine::VoiceId voice = Mixer().CreateVoice();
  if (voice < 0) throw InvalidOperation("No free audio voice.");
  Mixer().SetLoop(voice, loop);
  return voice;
}

void TikoAudioClock::EnsureVoices() {
  // The main pair is created once; backing_ alone tells whether it exists.
  if (backing_ >= 0) return;
  backing_ = MakeVoice("Backing stem", false);
  percussion_ = MakeVoice("Drum stem", false);
}

void TikoAudioClock::OnEnable() {
  if (subscribed_ || output_ == nullptr) return;
  outputToken_ = output_->OutputChanged.Subscribe([this] {
    // The pause comes before the event is raised, so listeners find the voices already stopped.
    if (Clock.Running()) Pause();
    OutputChanged.Raise();
  });
  subscribed_ = true;
}

void TikoAudioClock::OnDisable() {
  // The handler captured this, so it must not stay subscribed while the component is off.
  if (subscribed_) output_->OutputChanged.Unsubscribe(outputToken_);
  subscribed_ = false;
  if (backing_ >= 0) Stop();
}

void TikoAudioClock::OnDestroy() {
  // Spin and medley voices can only be given back through the output's mixer, so there is nothing
  // to do without one. Setting the ids to -1 at the end makes a second call return here.
  if (output_ == nullptr || backing_ < 0) return;
  StopSpin();
  DestroyGig();
  Mixer().DestroyVoice(backing_);
  Mixer().DestroyVoice(percussion_);
  backing_ = percussion_ = -1;
}

engine::AudioMixer& TikoAudioClock::Mixer() const { return output_->Mixer(); }
double TikoAudioClock::DspNow() const { return output_ != nullptr ? output_->ReadClock().dsp : 0.0; }
double TikoAudioClock::Unscaled() { return engine::Time::UnscaledTimeDouble(); }

// ---- Configuration ----

void TikoAudioClock::ResetMode() {
  // Stop goes first because it ends a brake: SetPlaybackRate leaves the pitch alone while braking.
  // ClearMedley follows, so only the two main voices are left to reset.
  Stop();
  ClearMedley();
  SetPlaybackRate(1);
  monitorMix_ = 0;
}

void TikoAudioClock::Configure(const Clip& bed, const Clip& drums) {
  ResetMode();
  radio_ = false;
  radioSeek_ = nullptr;
  // The reset has already run, so a refused call still leaves playback stopped and at rate 1.
  if (!bed || !drums) throw ArgumentError("Missing musical stems.");
  StartLoading(bed);
  StartLoading(drums);
  RequireMatchingStems(bed, drums);
  Mixer().SetClip(backing_, bed);
  Mixer().SetClip(percussion_, drums);
  // ConfigureRadio turns looping on for this same voice, so a song has to turn it off again.
  Mixer().SetLoop(backing_, false);
  sourceStart_ = 0;
  windowDuration_ = bed->Length();
}

void TikoAudioClock::CheckStems() const {
  // A medley plays on its own voices while the main pair may still hold an earlier song's stems,
  // which have no say in it. The radio has no drum stem to compare.
  if (!radio_ && !IsMedley()) RequireMatchingStems(Mixer().Clip(backing_), Mixer().Clip(percussion_));
}

double TikoAudioClock::BackingLength() const {
  Clip bed = Mixer().Clip(backing_);
  return bed ? bed->Length() : 0;
}

void TikoAudioClock::SetWindow(double start, double duration) {
  Clip bed = Mixer().Clip(backing_);
  // The end may overshoot the clip by 0.05 s: with a 120 s bed, start 60 and duration 60.04 pass,
  // but duration 60.1 throws.
  bool valid = AudioReady() && bed && std::isfinite(start) && std::isfinite(duration) && duration > 0 && start >= 0 &&
               start + duration <= bed->Length() + 0.05;
  if (!valid) throw ArgumentError("Invalid musical window.");
  // Song time 0 now falls on this second of the clip: with start 30, song time 10 is cued at
  // source second 40.
  sourceStart_ = start;
  windowDuration_ = duration;
}

void TikoAudioClock::ConfigureRadio(Clip clip, std::function<void(double)> seek) {
  ResetMode();
  radio_ = true;
  // Kept for later: StartRadio calls it with the song time on each start, since the voice itself
  // is always cued at sample 0.
  radioSeek_ = std::move(seek);
  Mixer().SetClip(backing_, std::move(clip));
  Mixer().SetLoop(backing_, true);
  Mixer().SetClip(percussion_, nullptr);
  sourceStart_ = 0;
  // A looping clip has no end to fade towards, and StartRadio schedules none.
  windowDuration_ = std::numeric_limits<double>::max();
}

void TikoAudioClock::ConfigureMedley(const std::vector<Clip>& beds, const std::vector<Clip>& drums,
                                     std::shared_ptr<const MedleyPlan> plan) {
  ResetMode();
  radio_ = false;
  radioSeek_ = nullptr;
  if (beds.size() != 3 || drums.size() != 3 || !plan) throw ArgumentError("Three loaded stem pairs are required.");
  for (int i = 0; i < 3; ++i) {
    // Loaded is tested first on both clips because SameShape and Length dereference them. The
    // planned source section may run past the bed by at most 0.02 s.
    bool whole = Loaded(beds[i]) && Loaded(drums[i]) && SameShape(beds[i], drums[i], 0.03) &&
                 plan->SourceStarts()[i] + plan->Durations()[i] <= beds[i]->Length() + 0.02;
    if (!whole) throw ArgumentError("Gig audio is incomplete.");
    std::string name = "Gig stem " + std::to_string(i);
    gig_[i].bed = MakeVoice(name + " bed", false);
    gig_[i].drums = MakeVoice(name + " drums", false);
    Mixer().SetClip(gig_[i].bed, beds[i]);
    Mixer().SetClip(gig_[i].drums, drums[i]);
  }
  // The plan is stored last: IsMedley looks only at this pointer, so it turns true only when all
  // three pairs have their voices and clips.
  gigPlan_ = std::move(plan);
  sourceStart_ = 0;
  windowDuration_ = gigPlan_->Chart().duration;
}

void TikoAudioClock::DestroyGig() {
  for (Gig& g : gig_) {
    for (engine::VoiceId voice : {g.bed, g.drums}) {
      if (voice < 0) continue;
      Mixer().Stop(voice);
      Mixer().DestroyVoice(voice);
    }
    // Back to ids of -1, so AllVoices skips this slot and a second call destroys nothing twice.
    g = Gig{};
  }
}

void TikoAudioClock::ClearMedley() {
  DestroyGig();
  // Walks a copy of the list, since destroying a child may change the original during the loop.
  // The prefix test leaves the objects of the two main stems alone.
  for (engine::Object* child : std::vector<engine::Object*>(Owner().Children()))
    if (child->Name().rfind("Gig stem ", 0) == 0) engine::Object::Destroy(child);
  gigPlan_.reset();
}

void TikoAudioClock::ReleaseAudio(bool unload) {
  Stop();
  for (engine::VoiceId voice : {backing_, percussion_}) {
    // This local pointer keeps the clip alive after the voice lets go of it, so it can still be
    // unloaded.
    Clip clip = Mixer().Clip(voice);
    Mixer().SetClip(voice, nullptr);
    if (unload && clip) clip->Unload();
  }
}

void TikoAudioClock::SetPlaybackRate(float rate) {
  // A rate of 0.3 becomes 0.5, 1.4 becomes 1, and NaN or infinity becomes 1.
  float clamped = std::isfinite(rate) ? std::clamp(rate, 0.5f, 1.0f) : 1.0f;
  // Only a running song needs the re-anchoring path. The radio and the medley set rate 1 on each
  // start, and during a brake the clock is already paused.
  bool running = Clock.Running() && !radio_ && !IsMedley() && !Braking();
  if (running && clamped != playbackRate_) {
    RateWhileRunning(clamped);
    return;
  }
  playbackRate_ = clamped;
  Clock.SetRate(playbackRate_);
  presentation_.Rate = playbackRate_;
  // AdvanceBrake owns the pitch while braking; CancelBrake applies the rate stored here once it is
  // over.
  if (!Braking()) SetPitchAll(playbackRate_);
}

// The voices change pitch on one output sample; the clock re-anchors on that sample at the song
// time the old rate reached there, and the voices' end moves with the new rate.
void TikoAudioClock::RateWhileRunning(float rate) {
  std::array<engine::VoiceId, 2> stems{backing_, percussion_};
  double at = Mixer().SetPitch(stems, rate);
  // Read before Clock.SetRate, while the clock still counts at the old rate. A change inside the
  // lead-in lands before the first sound, so the max keeps the planned start as the anchor.
  double song = Clock.AudioTime(std::max(at, anchorDsp_));
  double from = std::max(at, anchorDsp_);
  playbackRate_ = rate;
  Clock.SetRate(rate);
  presentation_.Rate = rate;
  Anchor(from, song, anchorPreroll_);
  // What is left of the window is stretched by the new rate: with a window of 60, song time 20
  // reached at output time 20 and rate 0.5, the end moves from 60 to 20 + 40 / 0.5 = 100.
  double end = from + std::max(0.01, (windowDuration_ - song) / rate);
  for (engine::VoiceId voice : stems) Mixer().EndAt(voice, end);
}

// The balance indexes the three-entry tables below, so it must stay within 0 to 2.
void TikoAudioClock::SetMonitorMix(int mix) { monitorMix_ = std::clamp(mix, 0, 2); }

float TikoAudioClock::BackingFactor() const {
  // Balance 1 lowers the bed to 0.42 and lifts the drums to 1.18; balance 2 lifts the bed to 1.05
  // and lowers the drums to 0.22.
  static constexpr std::array<float, 3> factors{1.0f, 0.42f, 1.05f};
  return factors[static_cast<std::size_t>(monitorMix_)];
}

float TikoAudioClock::DrumFactor() const {
  static constexpr std::array<float, 3> factors{1.0f, 1.18f, 0.22f};
  return factors[static_cast<std::size_t>(monitorMix_)];
}

// ---- Play control ----

std::vector<engine::VoiceId> TikoAudioClock::AllVoices() const {
  std::vector<engine::VoiceId> voices{backing_, percussion_};
  for (const Gig& g : gig_)
    if (g.bed >= 0) voices.insert(voices.end(), {g.bed, g.drums});
  return voices;
}

void TikoAudioClock::StopVoices() {
  // The group makes one change set of the stops, so no stem sounds on after the others.
  engine::AudioMixer::Group group(Mixer());
  for (engine::VoiceId voice : AllVoices()) Mixer().Stop(voice);
}

void TikoAudioClock::SetPitchAll(float pitch) {
  if (backing_ >= 0) Mixer().SetPitch(AllVoices(), pitch);
}

// The clock is scheduled nowhere else, so the saved anchor always matches it. RateWhileRunning and
// ResumeFrom read that anchor back. The drawing clock is reset because its smoothing must not run
// across a jump in song time.
double TikoAudioClock::Anchor(double dspStart, double songStart, bool allowPreroll) {
  Clock.Schedule(dspStart, songStart, allowPreroll);
  anchorDsp_ = dspStart;
  anchorSong_ = songStart;
  anchorPreroll_ = allowPreroll;
  presentation_.Reset();
  return dspStart;
}

void TikoAudioClock::StartAt(double songTime, double leadSeconds, bool allowPreroll) {
  // The checks come before any change, so a refused start leaves the current playback as it was.
  if (!FailStartWith.empty()) throw InvalidOperation(FailStartWith);
  if (!radio_ && !IsMedley()) {
    Clip bed = Mixer().Clip(backing_), drums = Mixer().Clip(percussion_);
    if (!bed || !drums) throw InvalidOperation("Choose a song first.");
    if (!Loaded(bed) || !Loaded(drums)) throw InvalidOperation("Song audio is still loading.");
    RequireMatchingStems(bed, drums);
  }
  // Ends the brake before the new start; otherwise Update would go on slowing the new voices and
  // then stop them.
  CancelBrake();
  if (radio_)
    StartRadio(songTime, leadSeconds, allowPreroll);
  else if (IsMedley())
    StartMedley(songTime, leadSeconds, allowPreroll);
  else
    StartSong(songTime, leadSeconds, allowPreroll);
}

void TikoAudioClock::StartSong(double songTime, double leadSeconds, bool allowPreroll) {
  resumeDeadline_ = -1;
  StopVoices();
  float rate = std::clamp(playbackRate_, 0.5f, 1.0f);
  Clock.SetRate(rate);  // the float pitch widened: the clock runs exactly as the voices play
  presentation_.Rate = rate;
  Clip bed = Mixer().Clip(backing_);
  std::int64_t cue = CueSample(sourceStart_ + songTime, *bed);
  // The lead is given in song seconds and grows as the rate falls: 1.5 s at rate 0.5 is 3 s of
  // output time. The floor of 0.15 leaves time to schedule the voices before their start sample.
  double start = Mixer().SnapToSample(DspNow() + std::max(0.15, leadSeconds) / rate);
  // Anchors on the song time of the rounded sample, not on the requested one. At 44100 Hz and
  // source start 0, a request for 1.00001 s is cued at sample 44100, so the clock is anchored at
  // exactly 1.0.
  Anchor(start, static_cast<double>(cue) / bed->Rate() - sourceStart_, allowPreroll);
  // The floor of 0.01 keeps the end after the start even when songTime lies at or past the end of
  // the window.
  double end = start + std::max(0.01, (windowDuration_ - songTime) / rate);
  engine::AudioMixer::Group group(Mixer());
  // Each stem is cued by its own clip's rate: the same source time in both.
  for (engine::VoiceId voice : {backing_, percussion_}) {
    Mixer().SetPitch(voice, rate);
    Mixer().SetPosition(voice, CueSample(sourceStart_ + songTime, *Mixer().Clip(voice)));
    Mixer().PlayAt(voice, start);
    Mixer().EndAt(voice, end);
  }
  // The per-frame fade sets the sounding volume; a start inside the fade-in begins silent.
  UpdateVolumes();
}

void TikoAudioClock::StartRadio(double songTime, double leadSeconds, bool allowPreroll) {
  SetPlaybackRate(1);
  monitorMix_ = 0;
  resumeDeadline_ = -1;
  StopVoices();
  // The callback learns the song time before the voice is scheduled, and the clock below is
  // anchored on the same value.
  if (radioSeek_) radioSeek_(songTime);
  double start = Mixer().SnapToSample(DspNow() + std::max(0.15, leadSeconds));
  Anchor(start, songTime, allowPreroll);
  engine::AudioMixer::Group group(Mixer());
  Mixer().SetPosition(backing_, 0);
  Mixer().SetVolume(backing_, MasterGain);
  Mixer().PlayAt(backing_, start);
}

void TikoAudioClock::StartMedley(double songTime, double leadSeconds, bool allowPreroll) {
  SetPlaybackRate(1);
  monitorMix_ = 0;
  resumeDeadline_ = -1;
  StopVoices();
  double start = Mixer().SnapToSample(DspNow() + std::max(0.15, leadSeconds));
  Anchor(start, songTime, allowPreroll);
  const MedleyPlan& plan = *gigPlan_;
  engine::AudioMixer::Group group(Mixer());
  for (int i = 0; i < 3; ++i) {
    // Segments that are already over at this song time get no start.
    if (plan.Ends()[i] <= songTime) continue;
    // Take a segment from 40 to 80 with source start 12. Starting at song time 50 gives from 50
    // and source 22, playing at once and ending 30 s later. Starting at song time 10 gives from 40
    // and source 12, playing 30 s after the start.
    double from = std::max(songTime, plan.Starts()[i]);
    double source = from + plan.SourceStarts()[i] - plan.Starts()[i];
    for (engine::VoiceId voice : {gig_[i].bed, gig_[i].drums}) {
      Mixer().SetPosition(voice, CueSample(source, *Mixer().Clip(voice)));
      // Silent until UpdateVolumes sets the plan's gain for this segment on a later frame.
      Mixer().SetVolume(voice, 0);
      Mixer().PlayAt(voice, Mixer().SnapToSample(start + (from - songTime)));
      Mixer().EndAt(voice, Mixer().SnapToSample(start + (plan.Ends()[i] - songTime)));
    }
  }
}

void TikoAudioClock::Pause() {
  CancelBrake();
  if (Clock.Running()) {
    // One reading serves both the re-anchor and the pause, so no time passes between them.
    // Resuming at 30 and pausing 0.5 s into the 1.5 s lead-in keeps 30 instead of 29, and repeated
    // pauses do not creep backwards.
    double dsp = DspNow();
    // A pause inside the lead-in keeps the resume point rather than the pre-rolled time.
    if (resumeDeadline_ > dsp) Anchor(dsp, resumeSong_, false);
    Clock.Pause(dsp);
    resumeDeadline_ = -1;
    presentation_.Reset();
  }
  // Outside the check on purpose of order: voices are stopped even when the clock was not running.
  StopVoices();
}

// Audio time can be below 0 during a pre-roll, so the resume point is held at 0 or later.
void TikoAudioClock::Resume() { ResumeFrom(std::max(0.0, AudioNow())); }
void TikoAudioClock::ResumeAt(double time) { ResumeFrom(std::max(0.0, time)); }

void TikoAudioClock::ResumeFrom(double songTime) {
  // Has to run before the two lines below: the start clears resumeDeadline_ and sets the anchor
  // they rely on.
  StartAt(songTime, ResumeLead, true);
  resumeSong_ = songTime;
  resumeDeadline_ = anchorDsp_;  // the sample the sound continues on: ResumeLead / rate from now
}

void TikoAudioClock::Stop() {
  StopSpin();
  CancelBrake();
  resumeDeadline_ = -1;
  Clock.Stop();
  presentation_.Reset();
  // Lets Stop run before Awake has made the voices, when there may be no mixer to ask.
  if (backing_ >= 0) StopVoices();
}

void TikoAudioClock::BrakePause() {
  // Song time freezes at once while the voices play on. AdvanceBrake slows them over the next 0.42
  // s, and CancelBrake stops them.
  Clock.Pause(DspNow());
  resumeDeadline_ = -1;
  presentation_.Reset();
  brakeUntil_ = Unscaled() + BrakeSeconds;
}

void TikoAudioClock::CancelBrake() {
  if (!Braking()) return;
  // The voices stop before their pitch goes back to the playback rate, so the jump in pitch is not
  // heard.
  StopVoices();
  brakeUntil_ = -1;
  SetPitchAll(playbackRate_);
}

void TikoAudioClock::AdvanceBrake() {
  // The share of the brake still left, from 1 down to 0. Halfway at rate 1, r = 0.5 gives pitch
  // 0.12 + 0.88 × 0.25 = 0.34 and about 0.71 of the starting volume.
  double r = (brakeUntil_ - Unscaled()) / BrakeSeconds;
  if (r <= 0) {
    CancelBrake();
    return;
  }
  r = std::min(1.0, r);
  auto pitch = static_cast<float>(0.12 + (playbackRate_ - 0.12) * std::min(1.0, r * r));
  auto volume = static_cast<float>(MasterGain * StemGain * std::sqrt(r));
  std::vector<engine::VoiceId> voices = AllVoices();
  Mixer().SetPitch(voices, pitch);
  for (engine::VoiceId voice : voices) Mixer().SetVolume(voice, volume);
}

void TikoAudioClock::SpinDown(double songTime, double seconds, float gain) {
  StopSpin();
  Clip bed = Mixer().Clip(backing_);
  if (radio_ || IsMedley() || !bed) return;
  CancelBrake();
  Clip drums = Mixer().Clip(percussion_);
  spinBed_ = Mixer().CreateVoice();
  // Without a drum clip the id stays -1, and the loop below skips that entry before it
  // dereferences the clip.
  spinDrums_ = drums ? Mixer().CreateVoice() : -1;
  engine::AudioMixer::Group group(Mixer());
  for (auto [voice, clip] : {std::pair{spinBed_, bed}, std::pair{spinDrums_, drums}}) {
    if (voice < 0) continue;
    Mixer().SetClip(voice, clip);
    Mixer().SetPosition(voice, CueSample(sourceStart_ + songTime, *clip));
    // The same pitch AdvanceSpin computes at its first instant, so the glide starts without a
    // step. The volume is 0 until then.
    Mixer().SetPitch(voice, 0.62f);
    Mixer().SetVolume(voice, 0);
    Mixer().Play(voice);
  }
  spinStarted_ = Unscaled();
  // AdvanceSpin divides by this, so it must not reach 0.
  spinSeconds_ = std::max(0.1, seconds);
  spinGain_ = Clamp01(gain);
}

void TikoAudioClock::StopSpin() {
  // Goes through pointers so the members themselves become -1, which makes repeated calls
  // harmless.
  for (engine::VoiceId* voice : {&spinBed_, &spinDrums_}) {
    if (*voice < 0) continue;
    Mixer().Stop(*voice);
    Mixer().DestroyVoice(*voice);
    *voice = -1;
  }
  spinStarted_ = -1;
}

void TikoAudioClock::AdvanceSpin() {
  if (spinStarted_ < 0) return;
  double t = (Unscaled() - spinStarted_) / spinSeconds_;
  if (t >= 1) {
    StopSpin();
    return;
  }
  // The pitch drops fast at first and then levels out. Halfway, e = 0.75 gives pitch 0.62 - 0.435
  // = 0.185 while the volume factor is still 0.75; at the end the pitch nears 0.04 and the volume
  // 0.
  double e = Clamp01(1 - (1 - t) * (1 - t));
  auto volume = static_cast<float>((1 - t * t) * MasterGain * 0.55 * spinGain_);
  std::vector<engine::VoiceId> voices{spinBed_};
  if (spinDrums_ >= 0) voices.push_back(spinDrums_);
  Mixer().SetPitch(voices, static_cast<float>(0.62 - 0.58 * e));
  for (engine::VoiceId voice : voices) Mixer().SetVolume(voice, volume);
}

// ---- Per frame ----

void TikoAudioClock::Update() {
  AdvanceSpin();
  // Returns after the brake step, so the song's fade does not overwrite the volumes the brake has
  // just set.
  if (Braking()) {
    AdvanceBrake();
    return;
  }
  if (Clock.Running()) UpdateVolumes();
}

void TikoAudioClock::UpdateVolumes() {
  double audio = AudioNow();
  if (radio_) {
    Mixer().SetVolume(backing_, MasterGain);
  } else if (IsMedley()) {
    for (int i = 0; i < 3; ++i) {
      // The plan's gain does all the fading between segments; the stem balance has no part in a
      // medley.
      auto volume = static_cast<float>(MasterGain * StemGain * gigPlan_->Gain(i, audio));
      Mixer().SetVolume(gig_[i].bed, volume);
      Mixer().SetVolume(gig_[i].drums, volume);
    }
  } else {
    // Fades in over the first 0.12 s and out over the last 0.65 s of song time, so slower rates
    // stretch both. Pre-roll times are negative and give 0. The next line rounds the ramp off: at
    // 0.03 s, x = 0.25 gives an envelope of about 0.16.
    double x = Clamp01(std::max(0.0, std::min(audio / 0.12, (windowDuration_ - audio) / 0.65)));
    double envelope = 3 * x * x - 2 * x * x * x;
    Mixer().SetVolume(backing_, static_cast<float>(envelope * MasterGain * StemGain * BackingFactor()));
    Mixer().SetVolume(percussion_, static_cast<float>(envelope * MasterGain * StemGain * DrumFactor()));
  }
}

// ---- Queries ----

double TikoAudioClock::AudioNow() const { return Clock.AudioTime(DspNow()); }
double TikoAudioClock::Now() const { return Clock.JudgementTime(DspNow()); }

double TikoAudioClock::VisualNow() {
  // Output time and real time come from a single reading, so the two belong to the same instant.
  engine::DspReading reading = output_ != nullptr ? output_->ReadClock() : engine::DspReading{};
  return presentation_.Sample(Clock.JudgementTime(reading.dsp), reading.real, Clock.IsAdvancing(reading.dsp));
}

double TikoAudioClock::AtInput(double timestamp) const {
  engine::DspReading reading = output_ != nullptr ? output_->ReadClock() : engine::DspReading{};
  return Clock.AtInput(reading.dsp, reading.real, timestamp);
}

// Without a resume under way the deadline is -1, which the max turns into 0.
double TikoAudioClock::ResumeRemaining() const { return std::max(0.0, resumeDeadline_ - DspNow()); }

bool TikoAudioClock::AudioReady() const {
  if (backing_ < 0) return false;
  // The radio needs only a clip on the voice; it is not asked to be fully decoded, as song stems
  // are.
  if (radio_) return Mixer().Clip(backing_) != nullptr;
  return Loaded(Mixer().Clip(backing_)) && Loaded(Mixer().Clip(percussion_));
}

double TikoAudioClock::MedleySourcePosition(int segment) const {
  if (!IsMedley() || segment < 0 || segment > 2) return -1;
  engine::VoiceId voice = gig_[static_cast<std::size_t>(segment)].bed;
  Clip clip = Mixer().Clip(voice);
  // Seconds within the segment's own clip, not song time; -1 stands for no medley, no such segment
  // or no usable clip.
  return clip && clip->Rate() > 0 ? static_cast<double>(Mixer().Position(voice)) / clip->Rate() : -1;
}

bool TikoAudioClock::MedleySourcePlaying(int segment) const {
  if (!IsMedley() || segment < 0 || segment > 2) return false;
  return Mixer().IsPlaying(gig_[static_cast<std::size_t>(segment)].bed);
}

}  // namespace tiko
