// The stage moment overlay and the three moments it frames: the count-in, the completion moment
// and the finish that turns the run into a TikoRun; the gold finale; the live score.

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "base/NumberFormat.h"
#include "base/Time.h"
#include "core/practice/ApproachPolicy.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/Progression.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/results/TikoRewardMotion.h"
#include "game/run/RunCounts.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Drives one overlay of title, detail line and medal badge through the count-in and the completion
// moment, then closes the run. StartEntrance and StartCompletion each stamp a start time and lay
// out the texts, and their update methods compute every frame from the age since then. A positive
// entranceStarted means the count-in is running, completionUntil marks the completion moment.
// Finish clears both, gathers the result and either shows it directly or starts the save.
constexpr float kCompletionSeconds = 2.6f;
constexpr double kNoEntrance = -100;

std::string Upper(std::string text) {
  // The cast to unsigned char is required: bytes of multi-byte characters can be negative as char,
  // which toupper does not accept.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Takes minimum and maximum corners, unlike Copy, which takes position and size: 0.27 with height
// 0.32 there is 0.27 to 0.59 here.
void Place(engine::Text& text, float minX, float minY, float maxX, float maxY) {
  TikoGame::Anchor(*engine::RectTransform::Of(text.Owner()), minX, minY, maxX, maxY);
}

void SetScale(engine::RectTransform& rect, float scale) { rect.Owner().SetLocalScale({scale, scale, 1}); }

}  // namespace

void TikoGame::BuildStageMoments() {
  engine::RectTransform& root = *engine::RectTransform::Of(canvas->Owner());
  BuildComboMoments();
  momentRoot = FixedPanel("Stage moment", root, {0, 0, 0, 0}, 0.12f, 0.43f, 0.76f, 0.31f);
  if (auto* image = momentRoot->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  momentAlpha = momentRoot->Owner().AddComponent<engine::CanvasGroup>();
  // The overlay starts invisible and lets touches through, so it can stay active above the stage
  // without getting in the way.
  momentAlpha->SetAlpha(0);
  momentAlpha->SetBlocksRaycasts(false);
  momentAlpha->SetInteractable(false);
  momentTitle = Copy("", *momentRoot, 58, 0, 0.27f, 1, 0.32f, true, engine::TextAnchor::MiddleCenter);
  momentDetail = Copy("", *momentRoot, 26, 0, 0.1f, 1, 0.15f, false, engine::TextAnchor::MiddleCenter);
  momentDetail->SetColor(gold);
  for (engine::Text* line : {momentTitle, momentDetail}) {
    auto* outline = line->Owner().AddComponent<engine::Outline>();
    outline->SetEffectColor({0, 0, 0, 0.8f});
    outline->SetEffectDistance({2, -2});
  }
}

void TikoGame::StartEntrance() {
  entranceStarted = engine::Time::RealTime();
  entranceReady = false;
  startCue = "";
  stage->BeginEntrance();
  const Song* song = SelectedSong();
  momentTitle->SetText(song != nullptr ? song->title : "");
  momentTitle->SetFontSize(54);
  // StartCompletion moves both lines lower to make room for the badge, so each entrance puts them
  // back.
  Place(*momentTitle, 0, 0.27f, 1, 0.59f);
  momentDetail->SetText(Upper(difficultyNames[static_cast<std::size_t>(std::clamp(difficulty, 0, 3))]) +
                        "  /  BÜHNE FREI");
  Place(*momentDetail, 0, 0.1f, 1, 0.25f);
  SetScale(*momentRoot, 1);
  momentAlpha->SetAlpha(0);
  ResetStageMomentLines();
}

// Does nothing unless the count-in is running. Works in real time, independent of the audio clock.
void TikoGame::UpdateStageMoments() {
  if (entranceStarted <= 0) return;
  double age = engine::Time::RealTime() - entranceStarted;
  std::string cue = ApproachPolicy::StartCue(age);
  // Text and haptic change only when the cue does, giving one pulse per step rather than one per
  // frame. The longer "LOS!" gets a smaller font than the other cues.
  if (cue != startCue) {
    startCue = cue;
    if (!cue.empty()) {
      momentTitle->SetText(cue);
      momentTitle->SetFontSize(cue == "LOS!" ? 70 : 110);
      Haptic(0);
    }
  }
  if (age >= ApproachPolicy::ReadyAt && !entranceReady) {
    entranceReady = true;
    input->SetAccepting(true);
  }
  // Time since the current step began, so the scale punch restarts with every step: 1.1 at its
  // start, about 1.025 after 0.1 s.
  double band = age < ApproachPolicy::TitleUntil ? age
                : age < 1.0                      ? age - ApproachPolicy::TitleUntil
                : age < 1.7                      ? age - 1.0
                : age < ApproachPolicy::ReadyAt  ? age - 1.7
                                                 : age - ApproachPolicy::ReadyAt;
  SetScale(*momentRoot, reducedEffects() ? 1.0f : static_cast<float>(1 + 0.1 * std::exp(-14 * band)));
  // Fades in over the first 0.12 s and out over the last 0.18 s before CountdownEnd; the lower
  // value wins.
  float opacity = std::min(std::clamp(static_cast<float>(age / 0.12), 0.0f, 1.0f),
                           std::clamp(static_cast<float>((ApproachPolicy::CountdownEnd - age) / 0.18), 0.0f, 1.0f));
  if (auto* fade = menu->Owner().GetComponent<engine::CanvasGroup>(); fade != nullptr && menu->Owner().ActiveSelf())
    opacity *= 1 - fade->Alpha();
  momentAlpha->SetAlpha(opacity);
  if (age >= ApproachPolicy::CountdownEnd) {
    // Ends the count-in for good; later calls return at the first line.
    entranceStarted = kNoEntrance;
    momentAlpha->SetAlpha(0);
    SetScale(*momentRoot, 1);
    stage->EndPresentation();
  }
}

void TikoGame::CancelEntrance() {
  entranceStarted = kNoEntrance;
  momentAlpha->SetAlpha(0);
  stage->ResetComboMoments();
  stage->EndPresentation();
}

// Also reached from StopGameplay, where stage and overlay may not exist yet, hence the null
// checks. The badge pointer is cleared after destruction because UpdateCompletion and
// StartCompletion test it.
void TikoGame::ResetStageMoments() {
  if (stage != nullptr) {
    stage->ResetComboMoments();
    stage->EndPresentation();
  }
  liveMedal = 0;
  entranceStarted = kNoEntrance;
  if (momentAlpha != nullptr) momentAlpha->SetAlpha(0);
  ResetStageMomentLines();
  if (momentMedal != nullptr) {
    momentMedal->Owner().SetActive(false);
    engine::Object::Destroy(&momentMedal->Owner());
    momentMedal = nullptr;
  }
}

// Undoes what StageMomentLine does to the lines, which could otherwise start the next moment
// transparent or shifted.
void TikoGame::ResetStageMomentLines() {
  for (engine::Text* line : {momentTitle, momentDetail}) {
    if (line == nullptr) continue;
    engine::Color c = line->GetColor();
    c.a = 1;
    line->SetColor(c);
    engine::RectTransform::Of(line->Owner())->SetAnchoredPosition({0, 0});
  }
}

// Fades and lifts a line over 0.22 s with a smoothstep. With start 0.16 and age 0.27, t and s are
// 0.5: half opacity, 13 units below its place.
void TikoGame::StageMomentLine(engine::Text& line, float age, float start) {
  float t = std::clamp((age - start) / 0.22f, 0.0f, 1.0f);
  float s = 3 * t * t - 2 * t * t * t;
  engine::Color c = line.GetColor();
  c.a = s;
  line.SetColor(c);
  engine::RectTransform::Of(line.Owner())->SetAnchoredPosition({0, -26 * (1 - s)});
}

// Opacity alone is not enough, since the completion moment uses the same overlay; a positive start
// time tells the two apart.
bool TikoGame::EntranceVisible() const {
  return momentRoot != nullptr && entranceStarted > 0 && momentAlpha->Alpha() > 0;
}

void TikoGame::StartCompletion() {
  stage->ResetComboMoments();
  if (GoldFinaleWon()) {
    stage->FinaleBurst();
    ShowNotice("GOLD-FINALE GESCHAFFT · +5 V", 2.4f);
  }
  input->SetAccepting(false);
  audioClock->Stop();
  entranceStarted = kNoEntrance;
  completionStarted = engine::Time::UnscaledTime();
  completionUntil = completionStarted + kCompletionSeconds;
  celebration->Gain = profile->cueVolume * profile->volume;
  celebration->Cue(practice ? "training" : "finale", 1);
  int medal = session->ScoreMedal();
  momentTitle->SetText(practice     ? "TRAINING GESCHAFFT"
                       : medal <= 0 ? "SONG GESCHAFFT"
                                    : Upper(Progression::MedalName(medal)));
  momentTitle->SetFontSize(56);
  momentDetail->SetText(session->Misses() == 0 ? "VOLLER DURCHLAUF · 0 FEHLER" : "DEIN SONG. DEIN FORTSCHRITT.");
  Place(*momentTitle, 0, 0.12f, 1, 0.32f);
  Place(*momentDetail, 0, 0, 1, 0.12f);
  // A badge left from before is destroyed first, so two never overlap.
  if (momentMedal != nullptr) engine::Object::Destroy(&momentMedal->Owner());
  momentMedal = RankBadge(*momentRoot, medal, 0.24f, 0.35f, 0.52f, 0.65f);
  momentAlpha->SetAlpha(0);
  stage->EndPresentation();
  stage->BeatPunch();
}

void TikoGame::UpdateCompletion() {
  float age = engine::Time::UnscaledTime() - completionStarted;
  float span = completionUntil - completionStarted;
  stage->CompletionPulse(age / span);
  // The clock is stopped by now, so the stage is moved on past endTime by the age of the moment.
  stage->Render(*session, endTime + age);
  // Fades out in the last 0.22 s: with a span of 2.6 s, age 2.49 gives 0.5.
  float out = std::clamp((span - age) / 0.22f, 0.0f, 1.0f);
  SetScale(*momentRoot, 1);
  if (reducedEffects()) {
    momentAlpha->SetAlpha(std::min(std::clamp(age / 0.16f, 0.0f, 1.0f), out));
    return;
  }
  momentAlpha->SetAlpha(std::min(std::clamp(age / 0.08f, 0.0f, 1.0f), out));
  if (momentMedal != nullptr) {
    // The wobble begins where its sine is 0, so it joins the pop-in without a jump.
    float wobble = age > 0.46f ? 0.014f * std::sin((age - 0.46f) * 2.6f) : 0.0f;
    SetScale(*momentMedal, 0.42f + 0.58f * TikoRewardMotion::Overshoot(age / 0.46f) + wobble);
    // The badge turns from -9 degrees to upright in 0.4 s; at 0.2 s it stands at -4.5.
    momentMedal->Owner().SetLocalEulerAngles({0, 0, -9 * (1 - std::clamp(age / 0.4f, 0.0f, 1.0f))});
  }
  StageMomentLine(*momentTitle, age, 0.16f);
  StageMomentLine(*momentDetail, age, 0.34f);
}

std::int32_t TikoGame::RunScore() const {
  if (!session) return 0;
  return encoreActive ? BackstageRules::EncoreScore(session->Score()) : session->Score();
}

std::int32_t TikoGame::RunMaximum() const {
  if (!session) return 0;
  return encoreActive ? BackstageRules::EncoreScore(session->MaxPossibleScore()) : session->MaxPossibleScore();
}

// The finale is the last 15 s of a run of at least 30 s: with endTime 180 it lasts from 165 to
// 180. Call it repeatedly while playing, because the entry state is sampled on the first call
// inside that span.
void TikoGame::TickGoldFinale(double now) {
  bool finale = endTime >= 30 && endTime - 15 <= now && now <= endTime;
  stage->GoldFinale = finale;
  if (!finale || !session) return;
  if (!finaleEntered) {
    finaleEntered = true;
    // Misses from before the finale do not count against it. The entry does require multiplier 5
    // and combo 25, otherwise it is lost from the start.
    finaleMisses = session->Misses();
    finaleBroken = session->Multiplier() < 5 || session->Combo() < 25;
    ShowNotice(finaleBroken ? "GOLD-FINALE · DEIN LETZTER REFRAIN" : "GOLD-FINALE · HALTE DEN FLOW · +5 V", 2);
  }
  // Once broken it stays broken, even if the multiplier recovers.
  if (session->Misses() > finaleMisses || session->Multiplier() <= 4) finaleBroken = true;
}

bool TikoGame::GoldFinaleWon() const {
  return finaleEntered && !finaleBroken && !practice && !calibrationRun && !radioActive && !encoreActive &&
         !abortedRun && revivesUsed == 0;
}

// Closes the run once: playing is cleared here, so a second call returns at the top. The profile's
// state before the run is captured ahead of the save, so that the result can show what changed.
void TikoGame::Finish() {
  if (!playing) return;
  SendPlayStats(abortedRun ? "failed" : "complete");
  CancelFailurePresentation();
  ResetStageMoments();
  completionUntil = 0;
  performance->End();
  input->SetAccepting(false);
  audioClock->Stop();
  playing = false;
  hud->Owner().SetActive(false);
  stage->SetVisible(false);
  menu->Owner().SetActive(true);
  if (!abortedRun) RecordReach(chart->duration);
  // A gig handles its own result, so none of the single-song record code below applies to it.
  if (gigActive) return FinishDailyGig();
  const Song* song = SelectedSong();
  for (const NoteData& note : chart->notes.value_or(std::vector<NoteData>{})) {
    if (TextOf(note.kind) == "slide") profile->seenSlides = true;
    if (TextOf(note.kind) == "small") profile->seenSmall = true;
  }
  std::string key = CompletedRecordKey();
  const TikoRecord* found = profile->ExactBest(key);
  // Copied so that the comparison values do not depend on the profile's own entry staying as it
  // is.
  std::optional<TikoRecord> record = found != nullptr ? std::optional<TikoRecord>(*found) : std::nullopt;
  // Equalling the old score is no new best; a first record always is.
  newBest = !record || record->score < RunScore();
  previousLevel = profile->Level();
  previousXp = profile->xp;
  previousV = profile->vBalance;
  std::string songId = song != nullptr ? song->id : std::string(TextOf(chart->song_id));
  int oldRank = profile->SongMedal(songId, difficulty);
  bool hadFull = profile->CanPlayFull(songId);
  bool hadNormal = profile->CanPlay(songId, 1), hadHard = profile->CanPlay(songId, 2);
  saveHadExtreme = profile->CanPlay(songId, 3);
  TikoRun run;
  run.id = runId;
  run.song = songId;
  // Pages that show the run without its song (the arena's last-result card) read its title.
  run.title = song != nullptr ? song->title : std::string(TextOf(chart->title));
  run.key = key;
  run.date = FormatRoundTrip(profile->TimeSource().UtcNow());
  run.genreId = song == nullptr ? "" : !song->genreId.empty() ? song->genreId : song->genre;
  run.previousAccuracy = record ? record->best_accuracy : 0;
  run.aborted = abortedRun;
  run.revives = revivesUsed;
  // Still valid after ResetStageMoments, which leaves the finale flags alone; they are cleared
  // when the next run's statistics start.
  run.goldFinale = GoldFinaleWon();
  run.difficulty = difficulty;
  run.encore = encoreActive;
  run.noteSkin = profile->equippedNoteSkin;
  run.padSkin = profile->equippedPadSkin;
  run.hitEffect = profile->equippedHitEffect;
  run.finish = profile->equippedFinish;
  run.theme = profile->stageTheme;
  CountRun(*this, run, record ? &*record : nullptr);
  lastRun = run;
  bool hadChapter = profile->SongOpen("nakvedo");
  rankImproved = chapterJustOpened = openedNormal = openedHard = openedFullSong = openedExtreme = false;
  // Practice and aborted runs go straight to the result page and never reach StartResultSave. A
  // completed practice still shows its medal, an aborted run gets 0.
  if (practice || abortedRun) {
    lastRun->medal = practice && !abortedRun ? session->ScoreMedal() : 0;
    CompletePracticeReview();
    ResultScreen();
    return;
  }
  StartResultSave(false, oldRank, hadFull, hadNormal, hadHard, hadChapter);
}

}  // namespace tiko
