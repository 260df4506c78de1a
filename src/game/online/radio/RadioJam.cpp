// One frame of the radio jam: the source ticked with what is heard, its generated notes and the
// recognised songs' charts appended to the growing session, the session compacted now and then,
// active time counted, the stage's pulses and the lyric band kept to what plays.

#include <algorithm>
#include <cmath>

#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "game/audio/TikoAudioClock.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Seconds added to the stage's approach time to get the earliest usable note. At 10 s heard and an
// approach of 1.5 s, notes before 11.7 s are left out.
constexpr double kApproachMargin = 0.2;
// Seconds kept free between the session's last note and the first of a newly recognised song.
constexpr double kAfterLastNote = 0.48;
// The earliest charted note, in seconds, while the session holds no notes yet.
constexpr double kFirstChartedNote = 3.8;
constexpr double kPulseRefresh = 0.2;
constexpr double kPulseKept = 2.0;
constexpr double kPulseGap = 0.06;
constexpr double kActiveAfterHit = 10;
constexpr double kLongestActiveStep = 0.25;
constexpr double kBufferFloor = 0.55;
constexpr const char* kBuffering = "Radio puffert · mit Weiter fortsetzen";

// Turns a time in the chart into radio time, given that source_start sounds at cue.At. With At =
// 100 and source_start = 12, a note at 15 falls due at 103.
double ChartTime(const RadioChartCue& cue, double t) { return cue.At + t - cue.Chart.source_start; }

}  // namespace

// The subscriptions hang on one session object, so this must run again whenever `session` is
// replaced, as UpdateRadio does after compacting. Otherwise judgements would no longer reach the
// game.
void TikoGame::AttachRadioSession() {
  session->StopOnMiss = true;
  session->Judged.Subscribe([this](const Judgement& j) {
    Judged(j);
    // This is the time RadioActiveDelta measures from, so playing on keeps the active time
    // running. A miss does not renew it.
    if (j.IsHit() || j.Grade == Grade::Started) radioLastHit = audioClock->AudioNow();
  });
  session->HoldTicked.Subscribe([this](int, int lane) {
    stage->HoldTick(lane);
    Haptic(4);
  });
}

// Seconds of this frame that count as active play. With the last hit at 15, going from 20.0 to
// 20.016 counts 0.016; with the last hit at 10 the same frame counts 0, since 10.016 reaches the
// limit of 10. A jump of 3 s counts 0.25, and a clock running backwards counts 0.
double TikoGame::RadioActiveDelta(double heard, double lastAt, double lastHit, bool countingDown) {
  if (countingDown || heard - lastHit >= kActiveAfterHit) return 0;
  return std::clamp(heard - lastAt, 0.0, kLongestActiveStep);
}

void TikoGame::UpdateRadio() {
  if (!radioActive || !liveRadio) return;
  const double heard = std::max(0.0, audioClock->AudioNow());
  liveRadio->Tick(heard);
  DrainRadioCharts();
  if (!liveRadio->Detector.Ready.empty()) {
    AppendDetectedNotes(heard);
    DrainRadioCharts();
  }
  if (!liveRadio->Detector.Beats.empty()) {
    // The detector gives one list of beats, which serves as both beats and kicks; charted songs
    // bring a list for each.
    radioBeats.insert(radioBeats.end(), liveRadio->Detector.Beats.begin(), liveRadio->Detector.Beats.end());
    radioKicks.insert(radioKicks.end(), liveRadio->Detector.Beats.begin(), liveRadio->Detector.Beats.end());
    liveRadio->Detector.Beats.clear();
  }
  if (heard >= radioNextPulseRefresh) {
    radioNextPulseRefresh = heard + kPulseRefresh;
    RefreshRadioBeats();
  }
  // After a knockout the source is still ticked and notes are still appended above, but active
  // time, titles, lyrics and the run HUD stand still.
  if (session->KnockedOut()) return;
  // A null result means there is nothing to swap. Otherwise the old session is destroyed by the
  // assignment, so its subscriptions must be made anew and the bound lyrics bound again with the
  // same offset and end.
  if (std::unique_ptr<RhythmSession> compact = session->CompactRadio()) {
    session = std::move(compact);
    AttachRadioSession();
    if (radioLyricsBound && radioLyricCue)
      BindStageLyrics(radioLyricCue->Song, radioLyricCue->Chart.source_start - radioLyricCue->At,
                      std::max(0.0, radioLyricCue->At), radioLyricEnd);
  }
  const bool countingDown = audioClock->IsResuming();
  // Has to come before radioLastAt moves on, or the step would be zero. radioLastAt also follows
  // during the countdown, so that time is not counted afterwards.
  radioEngaged += RadioActiveDelta(heard, radioLastAt, radioLastHit, countingDown);
  radioLastAt = heard;
  if (liveRadio->Title() != radioLastTitle || liveRadio->Cover() != radioLastCover) {
    radioLastTitle = liveRadio->Title();
    radioLastCover = liveRadio->Cover();
    NoteRadioTitle(radioLastTitle);
    UpdateRadioCover(radioLastTitle, radioLastCover);
  }
  TickRadioLyrics(heard);
  UpdateRadioHud(heard);
  // Pauses before the sound runs dry, with less than 0.55 s buffered. During the resume countdown
  // the check is left out, so a thin buffer does not break off the countdown itself.
  if (liveRadio->Ahead() < kBufferFloor && !countingDown) PauseForSystem(kBuffering);
}

// The generator's notes so far. Those that could no longer fly in in time are dropped, as charted
// ones are: the look-ahead and a thin buffer would show them a fraction of a second before due.
void TikoGame::AppendDetectedNotes(double heard) {
  const double earliest = heard + stage->ApproachSeconds + kApproachMargin;
  radioIncoming.clear();
  // Kept notes are moved out and late ones left behind; clearing the whole list afterwards
  // disposes of both, so no note is offered twice.
  for (NoteData& note : liveRadio->Detector.Ready)
    if (note.time >= earliest) radioIncoming.push_back(std::move(note));
  liveRadio->Detector.Ready.clear();
  session->AppendRadio(radioIncoming);
}

// Remembers what was played: the number of keys becomes the run's track count, and the song found
// becomes the one offered when there is no title. The connecting placeholder and titles with an
// empty key are not counted.
void TikoGame::NoteRadioTitle(const std::string& title) {
  if (title.empty() || title == TikoLiveRadio::ConnectingTitle) return;
  std::string key = RadioTitleKey(TikoLiveRadio::CleanTitle(title));
  if (key.empty()) return;
  radioPlayedTitles.insert(std::move(key));
  if (std::int32_t index = FindRadioPlayableSongIndex(title); index >= 0) radioLastPlayableIndex = index;
}

// Each waiting cue starts a feed and thereby ends the one before, so after several cues only the
// last is still fed, while all of them have queued their lyrics. The feed also ends when the
// source is no longer charted. Before the jam is active, lyrics are followed at time 0.
void TikoGame::DrainRadioCharts() {
  if (!liveRadio) return;
  while (!liveRadio->ChartCues.empty()) {
    RadioChartCue cue = std::move(liveRadio->ChartCues.front());
    liveRadio->ChartCues.pop_front();
    StartRadioFeed(std::move(cue));
  }
  if (radioFeed && !liveRadio->Charted()) EndRadioFeed();
  FeedRadioChart();
  FollowRadioLyrics(radioActive ? audioClock->AudioNow() : 0);
}

void TikoGame::StartRadioFeed(RadioChartCue cue) {
  EndRadioFeed();
  const double now = radioActive ? audioClock->AudioNow() : 0;
  const int count = session->Count();
  const double afterLast = count > 0 ? session->TimeAt(count - 1) + kAfterLastNote : kFirstChartedNote;
  // The later of two limits applies. At 30 s with an approach of 1.5 s the first is 31.7; with the
  // last note at 33 the second is 33.48, so the song starts at 33.48. The feed copies the cue,
  // which must happen before the next line moves it away.
  radioFeed = RadioFeed{cue, std::max(now + stage->ApproachSeconds + kApproachMargin, afterLast)};
  radioLyricsQueue.push_back(std::move(cue));
}

// The song the feed follows is over on the ring from what is written now: no more of its notes,
// and its lyrics end there.
void TikoGame::EndRadioFeed() {
  if (!radioFeed) return;
  const double cut = liveRadio ? liveRadio->WrittenSeconds() : 0;
  const RadioChartCue& cue = radioFeed->cue;
  // Song and start time must both agree, because the same song may be queued a second time at
  // another place.
  auto cutLyrics = [&](RadioChartCue& other) { return other.Song.id == cue.Song.id && other.At == cue.At; };
  if (radioLyricCue && cutLyrics(*radioLyricCue)) radioLyricEnd = std::min(radioLyricEnd, cut);
  // A queued cue is cut through its duration, which counts from its start: written up to 130 with
  // At = 100 leaves at most 30 s. The bound cue above is cut through radioLyricEnd, which is
  // already radio time.
  for (RadioChartCue& queued : radioLyricsQueue)
    if (cutLyrics(queued)) queued.Chart.duration = std::min(queued.Chart.duration, cut - queued.At);
  // Comes last because `cue` refers into the feed.
  radioFeed.reset();
}

// Hands over the notes whose sound has been written since the last call. feed.note keeps the place
// between calls, and the loop stops at the first note past the limit, which relies on the notes
// being in order of time. Notes before feed.earliest are passed over for good. The caller must
// have made sure that liveRadio exists.
void TikoGame::FeedRadioChart() {
  if (!radioFeed) return;
  RadioFeed& feed = *radioFeed;
  const double limit = liveRadio->WrittenSeconds();
  const std::vector<NoteData>& notes = *feed.cue.Chart.notes;
  radioIncoming.clear();
  for (; feed.note < notes.size(); ++feed.note) {
    const NoteData& note = notes[feed.note];
    const double t = ChartTime(feed.cue, note.time);
    if (t > limit) break;
    if (t < feed.earliest) continue;
    // Only the copy gets radio time; the chart's own note keeps chart time.
    NoteData copy = RhythmSession::Copy(note);
    copy.time = t;
    copy.end_time = RhythmSession::IsHold(note.kind) ? ChartTime(feed.cue, note.end_time) : 0;
    radioIncoming.push_back(std::move(copy));
  }
  session->AppendRadio(radioIncoming);
  // `next` is a reference to the feed's own counter, so beats and kicks each go on where they
  // stopped. The result is true only if a pulse was added, which spares the stage a refresh for
  // skipped ones.
  auto pulses = [&](const std::optional<std::vector<double>>& times, std::size_t& next, std::vector<double>& into) {
    if (!times) return false;
    bool added = false;
    for (; next < times->size() && ChartTime(feed.cue, (*times)[next]) <= limit; ++next) {
      const double t = ChartTime(feed.cue, (*times)[next]);
      if (t < feed.earliest) continue;
      into.push_back(t);
      added = true;
    }
    return added;
  };
  bool beats = pulses(feed.cue.Chart.beat_times, feed.beat, radioBeats);
  bool kicks = pulses(feed.cue.Chart.kick_times, feed.kick, radioKicks);
  if (beats || kicks) RefreshRadioBeats();
}

// Binds the cues whose start has come. If several are due at once they are taken in turn and the
// last stays bound.
void TikoGame::FollowRadioLyrics(double now) {
  while (!radioLyricsQueue.empty() && radioLyricsQueue.front().At <= now) {
    radioLyricCue = std::move(radioLyricsQueue.front());
    radioLyricsQueue.pop_front();
    radioLyricsBound = true;
    radioLineShown = false;
    radioLyricEnd = radioLyricCue->At + radioLyricCue->Chart.duration;
    // The offset is ChartTime turned round: with source_start = 12 and At = 100 it is -88, which
    // takes radio time 103 back to 15 in the chart.
    BindStageLyrics(radioLyricCue->Song, radioLyricCue->Chart.source_start - radioLyricCue->At,
                    std::max(0.0, radioLyricCue->At), radioLyricEnd);
    // The path is built in the shape ResolveRadioCoverWebId takes apart again. Without a web id it
    // stays empty and the cover is sought by title.
    const std::string& webId = radioLyricCue->Song.webId;
    UpdateRadioCover(radioLyricCue->Song.title, webId.empty() ? "" : "assets/covers/" + webId + ".jpg");
  }
  if (radioLyricsBound && now > radioLyricEnd) {
    radioLyricsBound = false;
    radioLyricCue.reset();
    radioLineShown = false;
    if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Clear();
  }
}

// A bound song's lyrics run on the song's own words; otherwise the band shows the radio's line.
void TikoGame::TickRadioLyrics(double heard) {
  auto* lyrics = Owner().GetComponent<TikoStageLyrics>();
  if (lyrics == nullptr) return;
  lyrics->Enabled = profile->stageLyrics;
  if (radioLyricsBound) {
    lyrics->Tick(heard, !resuming, profile->reducedEffects);
    return;
  }
  const std::string& line = liveRadio->LiveLine();
  if (radioLineShown && line == radioShownLine) return;  // laid out again only when it changes
  // The flag is needed besides the text: a bound song's lyrics replace the line on the band while
  // radioShownLine still holds it, and clearing the flag then forces the line to be shown again.
  radioLineShown = true;
  radioShownLine = line;
  lyrics->ShowLiveLine(line.empty() ? std::nullopt : std::optional<std::string>(line), profile->stageLyrics);
}

// Lets go of pulses more than 2 s behind the audio clock before handing the lists over; at 50 s
// those before 48 go. Without this both lists would grow for as long as the jam lasts.
void TikoGame::RefreshRadioBeats() {
  const double now = audioClock->AudioNow() - kPulseKept;
  auto old = [now](double t) { return t < now; };
  std::erase_if(radioBeats, old);
  std::erase_if(radioKicks, old);
  stage->SetBeats(RadioPulseList(radioBeatLists, radioBeats));
  stage->SetKickTimes(RadioPulseList(radioKickLists, radioKicks));
}

// Two lists per kind, taking turns: the one the stage does not hold is refilled, so a refresh
// reuses storage instead of allocating.
std::shared_ptr<const std::vector<double>> TikoGame::RadioPulseList(
    std::array<std::shared_ptr<std::vector<double>>, 2>& lists, std::vector<double>& values) {
  std::shared_ptr<std::vector<double>>* free = nullptr;
  // A use count of 1 means only this array holds the list, so refilling it changes nothing under a
  // reader.
  for (auto& list : lists)
    if (!list || list.use_count() == 1) free = &list;
  // Both lists are still held elsewhere, so neither may be written to and a new one is allocated
  // for this refresh.
  if (free == nullptr) return std::make_shared<const std::vector<double>>(OrderedRadioPulses(values));
  if (!*free) *free = std::make_shared<std::vector<double>>();
  OrderedRadioPulses(values, **free);
  return *free;
}

std::vector<double> TikoGame::OrderedRadioPulses(std::vector<double>& values) {
  std::vector<double> kept;
  OrderedRadioPulses(values, kept);
  return kept;
}

// Sorts the caller's list in place and copies it without near doubles, which arise because
// detector and chart write into the same list. The gap is measured from the last pulse kept: of
// 1.00, 1.05 and 1.10 the second goes, being 0.05 away, and the third stays, being 0.10 away.
void TikoGame::OrderedRadioPulses(std::vector<double>& values, std::vector<double>& kept) {
  std::sort(values.begin(), values.end());
  kept.clear();
  for (double t : values)
    if (kept.empty() || t - kept.back() > kPulseGap) kept.push_back(t);
}

}  // namespace tiko
