/*
 * Keeps the radio's sample ring filled on the main thread, from the platform decoder or from a
 * two-stem mix of local tracks. StartRadio chooses the source and begins loading a local track in
 * both cases; Tick then applies due titles, advances the load and tops the ring up, and StopRadio
 * ends it. Both sources meet in Write, which blends a source change, feeds the note detector and
 * stores the block. Titles and chart cues are stamped with written ring time, so they lie ahead of
 * what is heard. Once a tick has switched to local, later ticks no longer ask the decoder.
 */
#include "game/online/radio/TikoLiveRadio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioClip.h"
#include "engine/web/WebClient.h"
#include "game/platform/Bridge.h"

namespace tiko {

namespace {

// Counted in interleaved floats, not frames: 4096 floats hold 2048 stereo frames or 4096 mono
// ones.
constexpr int StemBuffer = 4096;
constexpr int MonoBlock = 2048;
constexpr std::int64_t OutputFrames = 13'230'000;  // 600 s: the clip's nominal length
constexpr double StemLoadLimit = 10.0;

double Now() { return engine::Time::RealTime(); }

// A song without a webId gives an empty path, which ApplyTitleCues reads as "keep the cover
// already shown".
std::string CoverOf(const Song& song) {
  return song.webId.empty() ? std::string() : "assets/covers/" + song.webId + ".jpg";
}

// Divides by channels, so the caller must pass at least 1; MixLocalBlock ensures that with
// std::max.
float ChannelMean(const float* frame, int channels) {
  float sum = 0;
  for (int c = 0; c < channels; ++c) sum += frame[c];
  return sum / static_cast<float>(channels);
}

// A built-in song's stems are engine resources (names without extension), a package's are files.
// A missing resource gives a clip that fails to decode, as a missing file does.
std::shared_ptr<engine::AudioClip> StemClip(const RadioTrack& track, const std::string& stem, const char* part) {
  if (!track.Resource) return engine::AudioClip::FromFile(track.Song.id + part, stem);
  std::optional<engine::AssetBytes> bytes = engine::Resources::LoadAudioBytes(stem);
  return engine::AudioClip::FromBytes(track.Song.id + part,
                                      bytes ? std::move(bytes->bytes) : std::vector<std::uint8_t>{});
}

bool Loaded(const std::shared_ptr<engine::AudioClip>& clip) {
  return clip && clip->LoadState() == engine::ClipLoadState::Loaded;
}

}  // namespace

// Walks outwards from the first colon over the digits on both sides, so text around them is
// ignored: "noch 3:25 min" gives 3 * 60 + 25 = 205. Seconds above 59 are not rejected, and a
// number too large for int gives 0.
double TikoLiveRadio::ParseRemainingSeconds(const std::string& remaining) {
  std::size_t colon = remaining.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == remaining.size()) return 0;
  std::size_t minutesFrom = colon;
  while (minutesFrom > 0 && std::isdigit(static_cast<unsigned char>(remaining[minutesFrom - 1]))) --minutesFrom;
  std::size_t secondsTo = colon + 1;
  while (secondsTo < remaining.size() && std::isdigit(static_cast<unsigned char>(remaining[secondsTo]))) ++secondsTo;
  int minutes = 0, seconds = 0;
  auto m = std::from_chars(remaining.data() + minutesFrom, remaining.data() + colon, minutes);
  auto s = std::from_chars(remaining.data() + colon + 1, remaining.data() + secondsTo, seconds);
  if (m.ec != std::errc() || s.ec != std::errc() || minutesFrom == colon || secondsTo == colon + 1) return 0;
  return seconds + 60.0 * minutes;
}

// With no elapsed time, "1:00" left of a 200 s song gives 140. If the remaining time is unusable,
// the same song gives its middle, 100.
double TikoLiveRadio::ElapsedOf(double elapsed, const std::string& remaining, double duration) {
  if (elapsed > 0) return elapsed;
  double left = ParseRemainingSeconds(remaining);
  if (left > 0 && left < duration) return duration - left;
  return duration > 10 ? duration * 0.5 : 0;
}

TikoLiveRadio::TikoLiveRadio()
    : ring_(std::make_shared<RadioRing>()),
      localA_(StemBuffer),
      localB_(StemBuffer),
      mono_(MonoBlock),
      crossfade_(BlendLength) {}

TikoLiveRadio::~TikoLiveRadio() { StopRadio(); }

void TikoLiveRadio::StartRadio(std::vector<RadioTrack> fallback, bool forceLocal) {
  tracks_ = std::move(fallback);
  stopped_ = false;
  running_ = true;
  // lastPcm_ starts at the present time so that the silence limit also covers a decoder that
  // starts but never delivers a sample.
  startedAt_ = lastPcm_ = Now();
  local_ = forceLocal;
  output_ = engine::AudioClip::Streamed("OSTRABEL buffered live PCM", 1, Rate, OutputFrames,
                                        [ring = ring_](float* out, int frames) { ring->Read(out, frames); });
  // While local_ is false, bridge_ must be set, because TopUpLive and DecoderError use it
  // unchecked. A failed look-up or start therefore clears the handle and sets local_ together.
  if (!forceLocal) {
    try {
      bridge_ = Bridge::Find(RadioClasses::Decoder);
      Bridge::Call<void>(*bridge_, "start");
    } catch (const std::exception& error) {
      bridge_.reset();
      message_ = "Live-Verbindung nicht verfügbar · lokaler Mix";
      LogWarning(message_ + " " + (dynamic_cast<const BridgeError*>(&error) ? "BridgeError" : "exception"));
      local_ = true;
    }
  }
  // Loaded in live mode too, so that the stems can already be in memory when the decoder fails.
  LoadFallback();
}

void TikoLiveRadio::SetDifficulty(int difficulty) { Detector.SetDifficulty(std::clamp(difficulty, 0, 3)); }

// Rounds to the nearest sample: 2.5 s becomes sample 55,125.
void TikoLiveRadio::Seek(double seconds) { ring_->Seek(static_cast<std::int64_t>(std::nearbyint(seconds * Rate))); }

void TikoLiveRadio::Tick(double heardTime) {
  if (stopped_ || !running_) return;
  double now = Now();
  ApplyTitleCues(heardTime);
  AdvanceLoading();
  AdvanceMetadata();
  if (!local_) {
    TopUpLive(now);
    TestLiveFailure(now);
    // TestLiveFailure may just have set local_; the same tick then goes on to MixLocal instead of
    // losing a turn.
    if (!local_) return PollMetadata(now);
  }
  MixLocal();
}

// Looks only at the front of the queue, so cues take effect in the order they were pushed, up to
// 0.05 s early. A cue without a line clears the live line, while a missing or empty cover leaves
// the old one.
void TikoLiveRadio::ApplyTitleCues(double heardTime) {
  while (!titles_.empty() && titles_.front().At <= heardTime + 0.05) {
    TitleCue cue = std::move(titles_.front());
    titles_.pop_front();
    // The now-playing name of the song on air ("Titel A" after "OSTRABEL - Titel A") keeps its title.
    if (!SameTitle(cue.Value, title_)) title_ = std::move(cue.Value);
    liveLine_ = cue.Line.value_or(std::string());
    if (cue.Cover && !cue.Cover->empty()) cover_ = *cue.Cover;
  }
}

// Asks for more blocks until 8 s are buffered, the decoder has none ready or 12 have been taken,
// which bounds the work of one tick.
void TikoLiveRadio::TopUpLive(double now) {
  for (int take = 0; take < MaxTakes && Ahead() < TopUpTarget; ++take) {
    std::vector<float> block;
    try {
      block = Bridge::Call<std::vector<float>>(*bridge_, "take");
    } catch (const BridgeError&) {
      return;  // the failure test below hears it through error()
    }
    if (block.empty()) return;
    Write(block.data(), static_cast<int>(block.size()));
    lastPcm_ = now;
    liveSamples_ += static_cast<std::int64_t>(block.size());
  }
}

std::string TikoLiveRadio::DecoderError() {
  try {
    BridgeValue answer = bridge_->CallStatic("error", {});
    if (const std::string* text = std::get_if<std::string>(&answer)) return *text;
  } catch (const BridgeError&) {
  }
  return "No decoder";
}

// A failure alone doesn't switch the source: live audio already buffered plays on until less than
// 4 s remain. The failure is judged anew each tick, so a decoder that recovers before then stays
// in use.
void TikoLiveRadio::TestLiveFailure(double now) {
  std::string error = DecoderError();
  bool failing = !error.empty() || now - lastPcm_ > SilenceLimit;
  if (failing && Ahead() < SwitchBelow) SwitchToLocal();
}

void TikoLiveRadio::SwitchToLocal() {
  local_ = true;
  StopDecoder();
  // Must come before the cues below: taking back the tail shortens the written time, and
  // WrittenSeconds has to be the point where the local mix begins.
  BlendSource();
  charted_ = hasLoadedTrack_ && loadedTrack_.Chart.has_value() && bed_ != nullptr;
  Detector.SetEnabled(!charted_);
  if (charted_) {
    double backingRate = std::max(1, bed_->Rate());
    // The chart's zero point is moved back by the part of the bed already played. With 60 s
    // written and the bed at its start, At is 60.
    ChartCues.push_back({loadedTrack_.Song, *loadedTrack_.Chart, WrittenSeconds() - localSample_ / backingRate});
  }
  message_ = "Verbindung unterbrochen · lokaler Radio-Mix";
  if (!tracks_.empty()) {
    int count = static_cast<int>(tracks_.size());
    // LoadFallback has already moved nextTrack_ on, so the current track is the one before it.
    // Adding count keeps the index from going negative: with 3 tracks and nextTrack_ 0, -1 becomes
    // 2.
    const RadioTrack& current = tracks_[((nextTrack_ - 1) % count + count) % count];
    titles_.push_back({WrittenSeconds(), current.Song.title, std::nullopt, std::nullopt});
  }
}

// At most every 5 s, and only after 4 s of new samples; the first poll starts at once.
void TikoLiveRadio::PollMetadata(double now) {
  if (now < nextMetadata_ || ring_->Written() - metadataSample_ <= 4 * Rate) return;
  metadataSample_ = ring_->Written();
  nextMetadata_ = now + 5.0;
  StartMetadata();
}

void TikoLiveRadio::StopDecoder() {
  if (!bridge_) return;
  try {
    Bridge::Call<void>(*bridge_, "stop");
  } catch (const BridgeError& error) {
    LogWarning(std::string("Radio-Decoder ließ sich nicht stoppen: ") + error.what());
  }
}

// Up to eight blocks a tick until 8 s are buffered: one block a tick would starve the ring below
// about 22 frames a second.
void TikoLiveRadio::MixLocal() {
  for (int block = 0; block < LocalBlocksPerTick && Ahead() < TopUpTarget; ++block) {
    // During a load the old stems may still be set, but mixing pauses and the ring lives on what
    // it has buffered.
    if (!bed_ || !drums_ || loading_) return;
    if (!MixLocalBlock()) return;
  }
}

// Mixes one block by stepping through the source at localRate_ frames per output sample and taking
// the frame at or before each position. Stereo stems at 44,100 Hz give 2048 frames and a rate of
// 2, so 1024 samples are written and localSample_ moves on by 2048.
bool TikoLiveRadio::MixLocalBlock() {
  int bedChannels = std::max(1, bed_->Channels()), drumChannels = std::max(1, drums_->Channels());
  int frames = std::min(StemBuffer / bedChannels, StemBuffer / drumChannels);
  // A block that would reach the end of the shorter stem is not mixed; it starts the next track's
  // load instead.
  if (localSample_ + frames >= std::min(bed_->Frames(), drums_->Frames())) {
    LoadFallback();
    return false;
  }
  if (bed_->ReadFrames(localSample_, localA_.data(), frames) != frames ||
      drums_->ReadFrames(localSample_, localB_.data(), frames) != frames) {
    message_ = "Lokale Audiospur konnte nicht analysiert werden";
    LoadFallback();
    return false;
  }
  int count = std::min(MonoBlock, static_cast<int>(frames / localRate_));
  for (int i = 0; i < count; ++i) {
    int s = static_cast<int>(localRate_ * static_cast<float>(i));
    float b = ChannelMean(localA_.data() + s * bedChannels, bedChannels);
    float d = ChannelMean(localB_.data() + s * drumChannels, drumChannels);
    // Two full-scale stems would sum to 1.42 even after the gain, hence the clamp.
    mono_[i] = std::clamp((b + d) * 0.71f, -1.0f, 1.0f);
  }
  Write(mono_.data(), count);
  localSample_ += static_cast<std::int32_t>(std::nearbyint(localRate_ * static_cast<float>(count)));
  message_ = "Lokaler Radio-Mix";
  return true;
}

// Changes data in place while a blend is running. blendPosition_ carries over between calls, so
// the 3969 samples can span several blocks: with blocks of 1024, three whole ones and 897 samples
// of the fourth.
void TikoLiveRadio::Write(float* data, int count) {
  for (int i = 0; i < count && blendPosition_ < BlendLength; ++i, ++blendPosition_) {
    // The angle runs from 0 to just under a quarter turn, so the old tail starts at full gain,
    // both sides are near 0.707 halfway, and the squared gains add up to 1.
    float theta = static_cast<float>(blendPosition_) / BlendLength * std::numbers::pi_v<float> / 2;
    data[i] = std::cos(theta) * crossfade_[blendPosition_] + std::sin(theta) * data[i];
  }
  // The detector is fed before the ring because WrittenSeconds must still be the start time of
  // this block.
  Detector.Feed(data, count, WrittenSeconds());
  ring_->Write(data, count);
}

// Needs 3969 + 22,050 = 26,019 unread samples, which leaves the reader at least a second after the
// tail is taken. With fewer, the new source simply follows without a fade.
void TikoLiveRadio::BlendSource() {
  if (ring_->TakeBackTail(crossfade_.data(), BlendLength, BlendLength + Rate)) blendPosition_ = 0;
}

// A step-wise load: started here, advanced once a tick by AdvanceLoading.
void TikoLiveRadio::LoadFallback() {
  if (loading_ || tracks_.empty()) return;
  pending_ = tracks_[nextTrack_ % static_cast<int>(tracks_.size())];
  nextTrack_ += 1;
  loading_ = true;
  pendingBed_ = StemClip(pending_, pending_.Bed, " backing");
  pendingDrums_ = StemClip(pending_, pending_.Drums, " drums");
  loadStartedAt_ = Now();
  for (const auto& clip : {pendingBed_, pendingDrums_}) {
    if (LoadStemsNow) {
      clip->LoadNow();
    } else {
      clip->Load(engine::Workers::Shared());
    }
  }
  // Stems decoded by LoadNow are finished here, so they are installed in this call rather than a
  // tick later.
  AdvanceLoading();
}

void TikoLiveRadio::AdvanceLoading() {
  if (!loading_) return;
  auto failed = [](const std::shared_ptr<engine::AudioClip>& clip) {
    return clip->LoadState() == engine::ClipLoadState::Failed;
  };
  // Tested before the time limit, so stems that finish late but are ready at this check are still
  // used.
  bool done = Loaded(pendingBed_) && Loaded(pendingDrums_);
  if (!done && !failed(pendingBed_) && !failed(pendingDrums_) && Now() - loadStartedAt_ < StemLoadLimit) return;
  if (!done) {
    message_ = "Lokaler Song nicht lesbar · nächster Titel";
    pendingBed_.reset();
    pendingDrums_.reset();
    loading_ = false;
    return;
  }
  InstallLoaded();
  loading_ = false;
}

// Makes the pending stems current. In live mode it stops once they are held ready, and
// SwitchToLocal later announces the song; in local mode it blends first and then stamps the cues
// with the shortened written time.
void TikoLiveRadio::InstallLoaded() {
  ReleaseLocal();
  bed_ = std::move(pendingBed_);
  drums_ = std::move(pendingDrums_);
  localSample_ = 0;
  localRate_ = static_cast<float>(bed_->Rate()) / Rate;
  if (local_) BlendSource();
  loadedTrack_ = pending_;
  hasLoadedTrack_ = true;
  if (!local_) return;
  charted_ = loadedTrack_.Chart.has_value();
  Detector.SetEnabled(!charted_);
  std::string cover = CoverOf(loadedTrack_.Song);
  // Almost nothing has been written yet, so the first song's title and cover show at once instead
  // of waiting for the heard time to reach the cue.
  if (WrittenSeconds() < 0.1) {
    title_ = loadedTrack_.Song.title;
    cover_ = cover;
  }
  if (charted_) ChartCues.push_back({loadedTrack_.Song, *loadedTrack_.Chart, WrittenSeconds()});
  titles_.push_back({WrittenSeconds(), loadedTrack_.Song.title, std::nullopt, cover});
}

void TikoLiveRadio::ReleaseLocal() {
  bed_.reset();
  drums_.reset();
}

// Once: also from the destructor. A voice still holding Output keeps the ring alive through the
// clip's reader and drains what is left, then silence.
void TikoLiveRadio::StopRadio() {
  if (stopped_ || !running_) return;
  stopped_ = true;
  // Needs bridge_, so the handle is released only afterwards.
  StopDecoder();
  bridge_.reset();
  ReleaseLocal();
  pendingBed_.reset();
  pendingDrums_.reset();
  loading_ = false;
  for (auto* request : {&statusRequest_, &nowRequest_})  // an answer still out does nothing now
    if (auto out = std::exchange(*request, nullptr)) out->Abort();
  output_.reset();
}

}  // namespace tiko
