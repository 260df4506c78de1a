// The frame driver of a run (the game's late step), the tap handler, the response to every
// judgement with its counters, the fingers carried through a resume, and pausing with its page.

#include <algorithm>
#include <cmath>

#include "base/NumberFormat.h"
#include "core/online/LiveLoungeSession.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPreview.h"
#include "game/platform/TikoHaptics.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Drives a run frame by frame and answers what the player and the system do to it. LateUpdate
// handles lost audio focus and screen changes first, reads the clocks once and passes them to
// DriveRun, which handles the completion moment, the count-in or normal play. In normal play,
// touches reach the session before it advances, and its judgements go through Judged to the
// counters, haptics and stage or into KnockOut. Any of these steps may stop the run, so playing
// and paused are tested again between them. Pausing stops the clock and releases the audio focus,
// and TogglePause must win the focus back before the song goes on.
constexpr const char* kSystemPause = "Pausiert · Anruf oder Systemton";
constexpr const char* kPlayerPause = "Kurze Pause.";
constexpr double kCarryLimit = 3;
constexpr double kUnsettledGrace = 1.0;
constexpr double kEarlyLate = 0.015;

}  // namespace

void TikoGame::LateUpdate() {
  if (!booted) return;
  // A lost focus is handled once, by whatever is making sound: the lounge, the run, or the
  // songbook with its preview.
  if (audioFocus != nullptr && audioFocus->ConsumeLoss()) {
    if (lounge) {
      PauseLiveLounge();
    } else if (playing) {
      PauseForSystem(kSystemPause);
    } else {
      PauseSongbook();
      if (songPreview != nullptr) songPreview->Stop(true);
    }
  }
  if (engine::Screen::Width() != layoutWidth || engine::Screen::Height() != layoutHeight) {
    // The run is paused before the interface is laid out anew, so no notes pass while the lanes
    // change their size.
    if (playing && !paused) TogglePause();
    LayoutInterface();
  }
  // Both times are read once and used for the whole frame, so judging and drawing work from the
  // same moment.
  double judgement = audioClock->Now();
  double visual = audioClock->VisualNow();
  // The first two seconds of audio are left out of the active measurement, as are pauses and
  // menus.
  performance->Tick(playing && !paused && audioClock->AudioNow() > 2.0, judgement, visual);
  double now = engine::Time::RealTime();
  performanceText->Owner().SetActive(profile->showPerformance);
  if (profile->showPerformance && now >= nextFpsLabel) {
    nextFpsLabel = now + 0.5;
    // German, not the device culture: the label is part of the German interface.
    performanceText->SetText(NumberFormat::German().Format(performance->Fps(), "0.0") + " FPS · Ziel " +
                             std::to_string(performance->Target()));
  }
  UpdateShell();
  TickCompetition();
  UpdateArena();
  UpdateLiveLounge();
  if (lounge) return;
  if (!playing) return;
  if (radioActive && liveRadio) {
    // A paused jam keeps its buffer filling; a playing one may pause itself (a thin buffer).
    if (paused) liveRadio->Tick(std::max(0.0, audioClock->AudioNow()));
    if (!paused) UpdateRadio();
  }
  // Tested again after the radio step, since a jam may just have paused itself.
  if (paused) return;
  DriveRun(judgement, visual);
}

void TikoGame::DriveRun(double judgement, double visual) {
  stage->PlaceCamera();
  session->SetLateWindow(stage->RecoverySeconds());
  // A positive completionUntil means that the closing moment is running: the run is no longer
  // judged, and Finish follows when the time is up.
  if (completionUntil > 0) {
    UpdateCompletion();
    UpdateHitFeedback();
    UpdateHudNotices();
    if (engine::Time::UnscaledTime() >= completionUntil) Finish();
    return;
  }
  UpdateStageMoments();
  UpdateDailyGig();
  // During the count-in the stage is drawn but nothing is judged and no touches are drained.
  if (resuming) {
    stage->HideSettled = true;
    stage->Render(*session, visual);
    UpdateRewindHud(-1);
    if (audioClock->IsResuming()) {
      // The count runs in half seconds and rounds up: 1.2 s left shows 3, 0.7 s shows 2 and 0.4 s
      // shows 1.
      resumeText->SetText(std::to_string(static_cast<int>(std::ceil(2 * audioClock->ResumeRemaining()))));
      return;
    }
    resuming = false;
    resumeText->SetText("");
    ClearRewindHud();
    stage->HideSettled = false;
    // Input opens only when the song is running again; fingers already on the screen are then
    // taken over separately, since they send no new touch.
    input->SetAccepting(true);
    AdoptCarriedFingers();
  }
  TickCarriedFingers(judgement);
  // Touches are judged at their own time before the session moves to the present, so a tap made
  // before this frame still reaches its note.
  input->Drain(receiveTap);
  // A touch can end in a knock-out, which sets paused; going on would advance and draw a frozen
  // run.
  if (!playing || paused) return;
  session->AdvanceFrame(judgement);
  if (!playing || paused) return;
  stage->Render(*session, visual);
  UpdateLiveScore();
  UpdateHud();
  double audio = audioClock->AudioNow();
  // The run ends at endTime once the notes are settled, or one second later at the latest. With an
  // end at 180 s that is 180 s for a settled run and 181 s otherwise.
  if (audio < endTime || !(session->Settled() || audio >= endTime + kUnsettledGrace)) return;
  session->CompleteTimeline(endTime);
  if (!playing || paused) return;
  UpdateLiveScore();
  StartCompletion();
}

void TikoGame::ReceiveTap(const TikoInput::TapEvent& tap) {
  // One drain can deliver several touches, so those behind a knock-out are dropped here.
  if (paused || session == nullptr || session->KnockedOut()) return;
  // The touch's own timestamp is turned into song time, so the frame rate does not shift the
  // judgement.
  double t = audioClock->AtInput(tap.Timestamp);
  switch (tap.Phase) {
    case TikoInput::ContactPhase::Begin: {
      stage->Flash(tap.Lane);
      Judgement j = session->Press(tap.Contact, tap.Lane, t);
      // A press that neither hits nor starts a note still gets the pattern 0 answer.
      if (!j.IsHit() && j.Grade != Grade::Started) Haptic(0);
      break;
    }
    case TikoInput::ContactPhase::Move:
      session->Move(tap.Contact, tap.Horizontal, tap.Vertical, t);
      break;
    case TikoInput::ContactPhase::End:
      // The finger's last position is reported before the release, so a gesture is judged with its
      // full path. A cancelled touch skips this step.
      session->Move(tap.Contact, tap.Horizontal, tap.Vertical, t);
      session->Release(tap.Contact, t, false);
      break;
    case TikoInput::ContactPhase::Cancel:
      session->Release(tap.Contact, t, true);
      break;
  }
}

void TikoGame::Haptic(int pattern) { haptics->PlayPattern(profile->haptics, profile->hapticStyle, pattern); }

void TikoGame::ChordHaptic() { Haptic(2); }

void TikoGame::Judged(const Judgement& j) {
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Judged(j);
  CountPlayStat(j);
  // The stopping miss takes a path of its own: it is counted and shown first, and KnockOut comes
  // last because it freezes the run. None of the usual feedback below follows.
  if (j.Grade == Grade::Miss && session->StopOnMiss) {
    TrackJudgement(j);
    hitFeel.Add(Grade::Miss);
    // The last hit's badge must not stand frozen over the breaking card.
    centralFeedbackLife = 0;
    if (timingAlpha != nullptr) timingAlpha->SetAlpha(0);
    UpdateLiveScore();
    UpdateHitFeedback();
    KnockOut();
    return;
  }
  if (radioActive)
    CountGrade(j.Grade);  // a radio jam keeps no timing of its own
  else
    TrackJudgement(j);
  if (j.Grade == Grade::None) return;
  HudJudged(j);
  int multiplier = session->Multiplier();
  // heardTier remembers the last multiplier, so each rise is announced once. It is updated after
  // both comparisons, as the overdrive's end still needs the old value.
  if (multiplier > heardTier) {
    stage->BeatPunch();
    if (multiplier == 5) {
      ShowNotice("5× OVERDRIVE · VOLLE BÜHNE", 1.65f);
      PlayLiveStageCue("fanfare", 0.62f);
    }
  }
  if (heardTier == 5 && multiplier <= 4) ShowNotice("OVERDRIVE BEENDET · 1×", 1.35f);
  heardTier = multiplier;
  // A judgement without a note can change the multiplier, but the lookups below need a valid
  // index.
  if (j.NoteIndex < 0) return;
  const std::string& kind = session->KindAt(j.NoteIndex);
  bool hold = RhythmSession::IsHold(kind);
  if (j.Grade == Grade::Started) {
    // A started note has no final grade yet, so one is worked out from its timing error for the
    // strike and the haptics.
    Grade g = session->GradeAt(j.NoteIndex, j.Error);
    Haptic(!hold ? 0 : g == Grade::PerfectPlus ? 2 : 1);
    stage->Strike(j.Lane, !hold, false, 0, g, true);
    return;
  }
  if (!j.IsHit()) return;
  bool completed = session->GestureCompletedAt(j.NoteIndex);
  bool kick = TextOf(session->VoiceAt(j.NoteIndex)) == "kick";
  // The strongest reason wins: a completed gesture gives pattern 3, a PerfectPlus or a kick gives
  // 2, and other hits give 1.
  Haptic(completed ? 3 : (j.Grade == Grade::PerfectPlus || kick) ? 2 : 1);
  if (kick && j.Grade != Grade::Good) stage->BeatPunch();
  stage->Strike(j.Lane, false, hold, completed ? session->DirectionAt(j.NoteIndex) : 0, j.Grade, true);
}

void TikoGame::CountPlayStat(const Judgement& j) {
  if (radioActive || !runChart || !runChart->notes || j.NoteIndex < 0 ||
      j.NoteIndex >= static_cast<int>(runChart->notes->size()))
    return;
  // The statistics are cleared on the first countable judgement of a new run, which is recognised
  // by its id.
  if (statsRun != runId) ResetPlayStats(runId);
  bool miss = j.Grade == Grade::Miss;
  if (!j.IsHit() && !miss) return;
  const NoteData& note = (*runChart->notes)[static_cast<std::size_t>(j.NoteIndex)];
  statsLast = std::max(statsLast, note.time);
  int kind = PlayStatIndex(std::string(TextOf(note.kind)));
  if (kind < 0) return;
  (miss ? statMisses : statHits)[static_cast<std::size_t>(kind)] += 1;
  // A negative value means that no miss has been counted yet, so later misses leave it alone. The
  // time counts from the run's start: a miss on a note at 47.5 s in a run from 12 s is stored as
  // 35.5.
  if (miss && statsFirstMiss < 0) statsFirstMiss = std::max(0.0, note.time - runStart);
}

void TikoGame::CountGrade(Grade grade) {
  if (grade == Grade::PerfectPlus) ++plusCount;
  if (grade == Grade::Perfect) ++perfectCount;
  if (grade == Grade::Good) ++goodCount;
}

// Each note's timing counts once. A flag per note, kept between runs, so judging allocates
// nothing once the first run has sized it.
bool TikoGame::FirstMeasure(int note) {
  auto index = static_cast<std::size_t>(note);
  // Grows to the session's note count in one go, so later notes of the run find their flag ready.
  if (index >= measuredStarts.size())
    measuredStarts.resize(std::max<std::size_t>(index + 1, session ? session->Count() : 0), false);
  if (measuredStarts[index]) return false;
  measuredStarts[index] = true;
  return true;
}

void TikoGame::TrackJudgement(const Judgement& j) {
  if (sectionPerformance) sectionPerformance->Record(j);
  CountGrade(j.Grade);
  // A hold reports both its start and its hit. FirstMeasure lets the first of them through, so one
  // note adds one timing sample.
  if (!(j.IsHit() || j.Grade == Grade::Started) || j.NoteIndex < 0) return;
  if (!FirstMeasure(j.NoteIndex)) return;
  timingMeasurement.Add(j.Error);
  ++errorSamples;
  sumError += j.Error;
  // Negative errors are early. -0.020 s counts as early, while 0.010 s lies within the 15 ms band
  // and is neither early nor late.
  if (j.Error < -kEarlyLate) ++earlyCount;
  if (j.Error > kEarlyLate) ++lateCount;
}

void TikoGame::AdoptCarriedFingers() {
  carriedFingers.clear();
  if (!session) return;
  // A finger carried through the resume may wait three seconds for a note; after that it must be
  // lifted and set down again.
  double until = audioClock->Now() + kCarryLimit;
  for (const TikoInput::HeldFinger& held : input->AdoptHeldFingers()) carriedFingers.push_back({held.Id, -1, until});
}

void TikoGame::TickCarriedFingers(double t) {
  if (carriedFingers.empty()) return;
  if (!session || !playing || resuming) {
    carriedFingers.clear();
    return;
  }
  if (paused || session->KnockedOut()) return;
  // Runs backwards, so erasing an entry does not shift the ones still to be visited.
  for (std::size_t i = carriedFingers.size(); i-- > 0;) {
    CarriedFinger& finger = carriedFingers[i];
    if (!input->IsHeld(finger.contact) || finger.until < t) {
      carriedFingers.erase(carriedFingers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    int lane = input->LaneOf(finger.contact);
    // A resting finger presses as soon as the session has a note due for it in its lane; until
    // then it stays in the list.
    if (lane < 0 || !session->CarriedPressDue(lane, t)) continue;
    input->Rebase(finger.contact, lane);
    stage->Flash(lane);
    session->Press(finger.contact, lane, t);
    // Removed after its one press; from here on the finger's moves and release arrive as ordinary
    // touches.
    carriedFingers.erase(carriedFingers.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TikoGame::TogglePause() {
  if (!playing || completionUntil > 0 || failureTransition || exitRunning) return;
  // A knocked-out run cannot simply go on, so the button leads back to the revive page.
  if (session && session->KnockedOut()) {
    ShowRevive(false);
    return;
  }
  if (!paused) {
    PauseForSystem(kPlayerPause);
    return;
  }
  // Without the focus the run stays paused, and the page changes its message to the system's
  // reason.
  if (!audioFocus->Acquire()) {
    PauseForSystem(kSystemPause);
    return;
  }
  paused = false;
  menu->Owner().SetActive(false);
  hud->Owner().SetActive(true);
  // A run paused in its closing moment starts that moment again; its song is over, so there is no
  // audio to resume.
  if (completionPaused) {
    completionPaused = false;
    StartCompletion();
    return;
  }
  audioClock->Resume();
  resuming = true;
  resumeText->SetText("3");
  // Touches stay closed through the count-in, and DriveRun opens them when it ends.
  input->SetAccepting(false);
}

void TikoGame::PauseForSystem(const std::string& message) {
  if (lounge) {
    PauseLiveLounge();
    return;
  }
  // The record exit cannot be interrupted: it finishes the run within a second and a half.
  if (!playing || exitRunning) return;
  // Worked out before paused is set below; a repeated pause for the same reason then keeps its
  // page instead of building it again.
  bool samePage = paused && shellPage == "pause" && lastPauseReason == message;
  // A pause in the middle of the failure sequence drops its overlay, but the session stays knocked
  // out, so continuing leads to the revive page.
  CancelFailurePresentation();
  audioClock->Pause();
  CancelEntrance();
  resuming = false;
  resumeText->SetText("");
  if (session) session->Suspend(audioClock->Now());
  paused = true;
  input->SetAccepting(false);
  stage->HideSettled = false;
  celebration->StopAll();
  audioFocus->Release();
  if (completionUntil > 0) {
    completionUntil = 0;
    // The interrupted closing moment is remembered here, so TogglePause can start it again.
    completionPaused = true;
    completionStarted = 0;
  }
  if (!samePage) ShowPause(message);
}

void TikoGame::ShowPause(const std::string& message) {
  lastPauseReason = message;
  PauseScreen(message);
}

std::string TikoGame::PauseRunStatus() const {
  // Practice runs and runs without a judged note show no status, so a fresh run is not praised as
  // faultless.
  if (practice || !session || session->Hits() + session->Misses() == 0) return "";
  int misses = session->Misses();
  // The pace line is written at every judgement, so it is this run's from the first note on.
  return "  ·  " + (misses > 0 ? std::to_string(misses) + " Fehler" : std::string("Fehlerfrei")) +
         (paceLine.empty() ? "" : "  ·  " + paceLine);
}

// Picks the last section in the list that has started: with starts at 0, 30 and 62 s, a time of 45
// s gives the second. Before the first start it gives the first. The pointer leads into the chart
// and is valid only as long as the chart's sections are.
const SongSection* TikoGame::CurrentPracticeSection(double time) const {
  if (!chart || !chart->sections || chart->sections->empty()) return nullptr;
  const SongSection* found = &chart->sections->front();
  for (const SongSection& s : *chart->sections) {
    if (s.start <= time) found = &s;
  }
  return found;
}

void TikoGame::PauseScreen(const std::string& message) {
  if (radioActive) return RadioPauseScreen(message);
  const Song* song = SelectedSong();
  hud->Owner().SetActive(false);
  menu->Owner().SetActive(true);
  engine::RectTransform* page = Shell("Kurze Pause", "pause", false);
  if (song != nullptr) CoverArt(*page, *song, 0.25f, 0.575f, 0.5f, 0.255f);
  Copy(song != nullptr ? song->title : "", *page, 40, 0, 0.505f, 1, 0.058f, true, engine::TextAnchor::MiddleCenter);
  std::string status = difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))] + "  ·  " +
                       (practice ? "Training · " : "") + ModeName() + PauseRunStatus();
  engine::Text* statusLine = Copy(status, *page, 24, 0, 0.466f, 1, 0.034f, false, engine::TextAnchor::MiddleCenter);
  statusLine->SetColor(muted);
  statusLine->SetBestFit(true, 16, 24);
  Copy(message == kPlayerPause ? "Dein Song wartet auf dich · tippe auf die Wellenform zum Abschnitt-Üben" : message,
       *page, 22, 0, 0.426f, 1, 0.036f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  // The clock reads 0 in the completion moment: the song is then at its end.
  double time = completionPaused ? endTime : std::max(0.0, audioClock->AudioNow());
  double duration = chart && chart->duration > 0 ? chart->duration : song != nullptr ? song->duration : 1;
  // The share is measured over the part being played, not the whole song: halfway from 60 to 90 s,
  // at 75 s, it is 50 %. The floor of 0.1 s avoids a division by zero.
  double percent = std::clamp(std::nearbyint((time - runStart) / std::max(0.1, endTime - runStart) * 100), 0.0, 100.0);
  engine::RectTransform* card =
      FixedPanel("Pause timing waveform card", *page, {0.024f, 0.036f, 0.045f, 0.96f}, 0, 0.262f, 1, 0.152f);
  FinishPanel(*card, false);
  Copy("STAND IM SONG · " + Duration(time) + " / " + Duration(duration) + " (" +
           std::to_string(static_cast<int>(percent)) + " %)",
       *card, 16, 0.028f, 0.73f, 0.48f, 0.22f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  const SongSection* section = CurrentPracticeSection(time);
  // Without sections a stretch of 24 s is offered, starting 4 s before the present place: at 50 s
  // that is 46 to 70 s, cut at the song's end.
  double from = section != nullptr ? section->start : std::max(0.0, time - 4);
  double to = section != nullptr ? section->end : std::min(duration, from + 24);
  std::string title = section != nullptr ? std::string(TextOf(section->title)) : "Aktuelle Stelle";
  std::string span = Duration(from) + "–" + Duration(to);
  pauseSelection = {from, to, title};
  pauseSectionHeader = Copy("Abschnitt: " + title + " [" + span + "]", *card, 16, 0.48f, 0.73f, 0.492f, 0.22f, false,
                            engine::TextAnchor::MiddleRight);
  pauseSectionHeader->SetColor(cream);
  PlacePauseTimingMap(*card, song, time, duration);
  ActionButton(
      "Weiter", *page, [this] { TogglePause(); }, 0, 0.166f, 1, 0.07f, true);
  ActionButton(
      "Neu starten", *page,
      [this] {
        if (gigActive) return RestartDailyGig();
        // The restart keeps the kind of run, so a practice or calibration run begins again as one.
        StartRoutine(Begin(practice, calibrationRun));
      },
      0, 0.073f, 0.32f, 0.062f, false);
  ActionButton(
      "So spielst du", *page, [this] { OpenHelp("pause"); }, 0.34f, 0.073f, 0.32f, 0.062f, false)
      ->Owner()
      .SetName("Pause help");
  ActionButton(
      "Songauswahl", *page,
      [this] {
        StopGameplay();
        MainMenu();
      },
      0.68f, 0.073f, 0.32f, 0.062f, false);
  if (!practice && section != nullptr) {
    engine::Button* practiceSection = ActionButton(
        "Diesen Abschnitt üben · " + title + " (" + span + ")", *page,
        [this, section] {
          if (gigActive) return PracticeGigSection(*section);
          // The selection is read when the button is pressed, not when the page is built, so a
          // change made meanwhile counts. A gig takes the captured section instead.
          practiceFrom = pauseSelection.from;
          practiceUntil = pauseSelection.to;
          RequestSelectedStart(true, false);
        },
        0, 0.002f, 1, 0.055f, false);
    if (auto* caption = practiceSection->Owner().GetComponentInChildren<engine::Text>(true)) {
      caption->SetFontSize(22);
      caption->SetBestFit(true, 17, 23);
      pausePracticeCaption = caption;
    }
  }
}

}  // namespace tiko
