// What the radio plays: the server's status and now-playing answers become title cues on the
// ring's time axis, and a title that is an installed song is recognised by its loudness envelope,
// so the song's own chart takes over in sync with what is heard.

#include <cmath>

#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Text.h"
#include "core/catalog/GameServer.h"
#include "core/radio/RadioEnvelope.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/online/radio/TikoLiveRadio.h"
#include "game/platform/Bridge.h"

namespace tiko {

namespace {

constexpr double StatusTimeout = 6.0;
constexpr std::int64_t StatusBytes = 64 * 1024;
// Must be a whole multiple of LoudnessHop: 66'150 / 441 gives exactly 150 windows. With a
// remainder the last window would stop short of the newest sample, and the end time LiveLoudness
// returns would no longer fit.
constexpr std::int64_t LoudnessSamples = 66'150;  // the last 3 s
constexpr int LoudnessHop = 441;                  // 20 ms

// Gives the log just the kind of error, not its message text.
std::string ErrorType(const std::exception& error) {
  if (const auto* known = dynamic_cast<const Error*>(&error)) return std::string(known->Kind());
  return "exception";
}

}  // namespace

// Trims the title and takes off one station prefix, written with a hyphen or an en dash and in any
// letter case: "ostrabel - Abendrot" becomes "Abendrot". Other titles are only trimmed.
std::string TikoLiveRadio::CleanTitle(std::string_view title) {
  std::string_view clean = Trim(title);
  for (std::string_view prefix : {std::string_view("OSTRABEL -"), std::string_view("OSTRABEL –")})
    if (clean.size() >= prefix.size() && EqualsIgnoreCase(clean.substr(0, prefix.size()), prefix))
      return std::string(Trim(clean.substr(prefix.size())));
  return std::string(clean);
}

bool TikoLiveRadio::SameTitle(std::string_view a, std::string_view b) {
  return EqualsIgnoreCase(CleanTitle(a), CleanTitle(b));
}

// Returns null without a running app. The callers store that as it is, and it then counts as no
// request being out.
std::shared_ptr<engine::WebRequest> TikoLiveRadio::AskServer(const std::string& path) {
  engine::App* app = engine::App::Current();
  if (!app) return nullptr;
  const engine::AppSettings& settings = app->Settings();
  engine::WebRequestOptions options;
  options.url = GameServer{settings.serverHost, settings.serverPort}.Origin() + path;
  options.timeoutSeconds = StatusTimeout;
  options.maxBytes = StatusBytes;
  return app->Web().Send(std::move(options));
}

void TikoLiveRadio::StartMetadata() {
  if (statusRequest_ || nowRequest_) return;  // the last poll is still out
  statusRequest_ = AskServer("/api/status");
}

// Runs one poll as a chain: the now-playing request goes out once the status request has finished,
// even if that one failed. Each request is taken out of its member before its answer is handled.
// Once the radio has stopped or gone local, answers are dropped and the chain ends.
void TikoLiveRadio::AdvanceMetadata() {
  if (statusRequest_ && statusRequest_->IsFinished()) {
    auto answer = std::exchange(statusRequest_, nullptr);
    if (stopped_ || local_) return;
    if (answer->Succeeded()) OnStatus(answer->Body());
    nowRequest_ = AskServer("/api/radio/now");
  }
  if (nowRequest_ && nowRequest_->IsFinished()) {
    auto answer = std::exchange(nowRequest_, nullptr);
    if (stopped_ || local_ || !answer->Succeeded()) return;
    OnNowPlaying(answer->Body());
  }
}

// Without a bridge, or when the call fails, nothing counts as waiting, so a title cue lands at the
// end of what is written.
std::int64_t TikoLiveRadio::Queued() {
  if (!bridge_) return 0;
  try {
    return Bridge::Call<std::int32_t>(*bridge_, "queued");
  } catch (const BridgeError&) {
    return 0;
  }
}

void TikoLiveRadio::OnStatus(const std::string& body) {
  RadioStatus status;
  try {
    status = JsonRead<RadioStatus>(body);
  } catch (const std::exception& error) {
    LogWarning("Radio-Titel nicht lesbar: " + ErrorType(error));
    return;
  }
  if (IsBlank(status.title)) return;
  // With 2 s queued and 10 s written, the title's cue lies at 12 s on the ring's axis.
  double pending = static_cast<double>(Queued()) / Rate;  // on air now, in the ring after these
  double at = pending + WrittenSeconds();
  std::string cover = status.cover.value_or(std::string());
  if (!cover.empty() && cover_.empty()) cover_ = cover;
  // The first real title replaces the connecting text at once instead of waiting for its cue to be
  // reached.
  if (title_ == ConnectingTitle) {
    title_ = status.title;
    if (!cover.empty()) cover_ = cover;
  }
  // nullopt marks what an answer does not carry: the lyrics here, the cover in OnNowPlaying.
  titles_.push_back({at, status.title, std::nullopt, cover});
  const RadioTrack* track = TrackTitled(CleanTitle(status.title));
  // The chart stays while the server keeps naming the matched song. An unknown title or another
  // song gives it up before a new match is tried.
  if (!track || (!matchedSong_.empty() && track->Song.id != matchedSong_)) ReleaseChart();
  double elapsed = track ? ElapsedOf(status.elapsed, status.remaining, track->Song.duration) : 0;
  // The server's position belongs to the sound still queued, so the ring ends earlier in the song:
  // 60 s elapsed with 2 s queued puts the ring's end near 58 s. An elapsed time of 0 starts no
  // match.
  if (track && elapsed > 0) MatchKnownTrack(*track, elapsed - pending);
  // Set after the match attempt, which may just have changed charted_.
  message_ = charted_ ? "LIVE · Original-Chart am Audio ausgerichtet" : "LIVE · mehrbandige Musikanalyse";
}

// The detector takes the notes over again: the server names another song than the recognised one.
void TikoLiveRadio::ReleaseChart() {
  charted_ = false;
  matchedSong_.clear();
  Detector.Ready.clear();
  Detector.SetEnabled(true);
}

void TikoLiveRadio::OnNowPlaying(const std::string& body) {
  RadioStatus now;
  try {
    now = JsonRead<RadioStatus>(body);
  } catch (const std::exception&) {
    liveLine_.clear();
    return;
  }
  if (IsBlank(now.title)) return;
  double at = static_cast<double>(Queued()) / Rate + WrittenSeconds();
  titles_.push_back({at, now.title, now.lyrics.value_or(std::string()), std::nullopt});
}

// The pointer leads into tracks_ and holds only as long as that list is not changed.
const RadioTrack* TikoLiveRadio::TrackTitled(const std::string& cleanTitle) const {
  for (const RadioTrack& track : tracks_)
    if (EqualsIgnoreCase(track.Song.title, cleanTitle)) return &track;
  return nullptr;
}

std::optional<std::vector<double>> TikoLiveRadio::StoredEnvelope(const RadioTrack& track) {
  if (track.Envelope.empty()) {
    LogWarning("Radio-Abgleich ohne Hüllkurve übersprungen: " + track.Song.id);
    return std::nullopt;
  }
  auto bytes = engine::Resources::LoadBytes("Tiko/RadioEnvelopes/" + track.Envelope);
  if (!bytes) {
    LogWarning("Radio-Abgleich ohne Hüllkurve übersprungen: " + track.Song.id);
    return std::nullopt;
  }
  try {
    return RadioEnvelope::Decode(*bytes);
  } catch (const std::exception&) {
    LogWarning("Radio-Hüllkurve unlesbar: " + track.Song.id);
    return std::nullopt;
  }
}

// The last 3 s of the ring as 150 loudness values, and the ring time they end at.
double TikoLiveRadio::LiveLoudness(std::vector<double>& live) {
  // Needs at least 3 s in the ring, or the first window would start at a negative position.
  // MatchKnownTrack asks for 4 s before it calls.
  std::lock_guard lock(gate);
  std::int64_t end = ring_->Written();
  live.assign(LoudnessSamples / LoudnessHop, 0.0);
  for (std::size_t k = 0; k < live.size(); ++k) {
    std::int64_t from = end - LoudnessSamples + LoudnessHop * static_cast<std::int64_t>(k);
    double sum = 0;
    for (std::int64_t n = from; n < from + LoudnessHop; ++n) sum += static_cast<double>(ring_->At(n)) * ring_->At(n);
    live[k] = std::sqrt(sum / LoudnessHop);
  }
  return static_cast<double>(end) / Rate;
}

// Does nothing while a match is running, without a chart, with too little sound, or when this song
// is already matched, so repeated polls do not add the same chart again.
void TikoLiveRadio::MatchKnownTrack(const RadioTrack& track, double estimatedEnd) {
  if (matching_ || !track.Chart || ring_->Written() < 4 * Rate || matchedSong_ == track.Song.id) return;
  matching_ = true;
  std::optional<std::vector<double>> envelope = StoredEnvelope(track);
  if (envelope && !stopped_ && !local_) {
    std::vector<double> live;
    double written = LiveLoudness(live);
    RadioMatch match = RadioEnvelope::Match(live, *envelope, estimatedEnd);
    matchConfidence_ = match.best;
    // Written time minus matched end is where the song's zero lies in the ring, and source_start
    // moves it to the chart's start: 100 − 40 + 1.5 puts the cue at 61.5 s.
    if (match.Accepted()) AcceptMatch(track, written - match.MatchedEnd() + track.Chart->source_start);
  }
  matching_ = false;
}

void TikoLiveRadio::AcceptMatch(const RadioTrack& track, double at) {
  charted_ = true;
  matchedSong_ = track.Song.id;
  // Switched off before Ready is emptied, so detected notes do not mix with those of the chart.
  Detector.SetEnabled(false);
  Detector.Ready.clear();
  ChartCues.push_back({track.Song, *track.Chart, at});
  message_ = "LIVE · Original-Chart am Audio ausgerichtet";
}

}  // namespace tiko
