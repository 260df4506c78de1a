// Play statistics: with the player's consent one anonymous record per run, posted once and never
// stored or retried. Statistics never disturb play: errors are logged and the record dropped.

#include <exception>
#include <numeric>
#include <typeinfo>

#include "base/Log.h"
#include "core/online/PlayStats.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Builds one record from the counters of the current run and posts it, and asks for the consent
// this depends on. SendPlayStats is the gate: it checks consent and run state, refuses runs
// already sent or without a judged note, then has PlayStatsJson read the live fields and starts
// PostPlayStats with the finished text. statsRun names the run the counters belong to and
// statsSent the last run handled, and together they keep counts from mixing and records from
// repeating. Consent is 0 while unanswered, 1 for yes and 2 for no.
std::string ModeOf(const TikoGame& game) {
  // A gig is tested first because it decides the mode on its own; the encore, practice and arcade
  // flags matter only outside one. SongOf follows the same order, so both fields describe the same
  // kind of run.
  if (game.gigActive) return game.customGigActive ? "setlist" : "daily";
  if (game.encoreActive) return "encore";
  if (game.practice) return "practice";
  return game.profile->arcadeMode ? "arcade" : "full";
}

std::string SongOf(const TikoGame& game) {
  if (game.gigActive) return game.customGigActive ? "eigene-setlist" : "tages-gig";
  const Song* song = game.SelectedSong();
  return song ? song->id : "";
}

}  // namespace

// The value -1 marks that no note has been judged or missed yet, as 0 would be a valid position.
void TikoGame::ResetPlayStats(const std::string& run) {
  statsRun = run;
  statHits = {};
  statMisses = {};
  statsLast = -1;
  statsFirstMiss = -1;
}

void TikoGame::SendPlayStats(const std::string& reason) {
  // The end each run reported first, whatever the consent: the run director's own record.
  if (sentPlayStats.insert(runId).second) sentPlayStatReasons.push_back(reason);
  if (profile == nullptr || profile->statsConsent != 1 || radioActive || !session || runId.empty() ||
      statsSent == runId)
    return;
  // Counters left over from another run are cleared here instead of being sent under the wrong id;
  // the sum below is then 0 and nothing goes out.
  if (statsRun != runId) ResetPlayStats(runId);
  const int counted =
      std::accumulate(statHits.begin(), statHits.end(), 0) + std::accumulate(statMisses.begin(), statMisses.end(), 0);
  // Returning before statsSent is set leaves the run open, so a later call can still send it once
  // notes have been judged.
  if (counted == 0) return;
  // Set before the record is built, so a failure while building also uses up the run's single
  // attempt.
  statsSent = runId;
  std::string record;
  try {
    record = PlayStatsJson(reason);
  } catch (const std::exception& error) {
    LogWarning(std::string("Spielmessung nicht erstellt: ") + typeid(error).name());
    return;
  }
  StartRoutine(PostPlayStats(std::move(record)));
}

// Reads the counters and settings as they stand at the call, so it has to run before the next run
// resets them. A missing clock, session or stage is replaced by 0, 0 and 1.75.
std::string TikoGame::PlayStatsJson(const std::string& end) const {
  PlayStatsRun run;
  run.app = engine::App::Current()->VersionName();
  run.song = SongOf(*this);
  run.mode = ModeOf(*this);
  run.level = PlayStats::Level(difficulty);
  run.end = end;
  std::copy(PlayStatKinds.begin(), PlayStatKinds.end(), run.kinds.begin());
  run.hits = statHits;
  run.misses = statMisses;
  run.runStart = runStart;
  run.endTime = endTime;
  run.audioNow = audioClock ? audioClock->AudioNow() : 0;
  run.lastJudged = statsLast;
  run.firstMiss = statsFirstMiss;
  run.plus = plusCount;
  run.perfect = perfectCount;
  run.good = goodCount;
  run.sessionMisses = session ? session->Misses() : 0;
  run.early = earlyCount;
  run.late = lateCount;
  run.errorSamples = errorSamples;
  run.sumError = sumError;
  run.revives = revivesUsed;
  run.approachSeconds = stage ? stage->ApproachSeconds : 1.75f;
  run.reduced = profile->reducedEffects;
  run.offset = profile->offset;
  run.freeRun = profile->freeRun;
  run.practice = practice;
  run.practiceTempo = practiceTempo;
  return PlayStats::Json(run);
}

// The record is taken by value because the routine is suspended while the request runs and needs
// its own copy after SendPlayStats has returned.
engine::Routine TikoGame::PostPlayStats(std::string record) {
  const double timeout = arenaClient ? arenaClient->timeouts.stats : 10;
  auto options = TikoArenaClient::Request("/api/arena/stats", timeout);
  options.method = "POST";
  options.body = std::move(record);
  options.headers = {{"Content-Type", "application/json"}};
  auto request = engine::App::Current()->Web().Send(std::move(options));
  co_await engine::WaitFor{request};
  // A request that never reached the Done state has no usable status, so 0 is logged for it; a
  // finished one logs the server's code.
  if (!request->Succeeded())
    LogWarning("Spielmessung nicht gesendet: " +
               std::to_string(request->State() == engine::WebState::Done ? request->Status() : 0));
}

}  // namespace tiko

namespace tiko {

// Called on every home tick, so all conditions must hold at once: consent still unanswered,
// tutorial seen, no run active or in preparation, the home page showing and no other modal open.
// The check on statsModal keeps a second question from being stacked on the first.
void TikoGame::MaybeAskPlayStats() {
  if (statsModal != nullptr || profile == nullptr || profile->statsConsent != 0 || !profile->tutorialSeen || playing ||
      preparing || shellPage != "home" || spendModal != nullptr)
    return;
  engine::RectTransform& root = *engine::RectTransform::Of(canvas->Owner());
  // Over the whole interface, not the page: it stays until answered, whatever page is beneath.
  statsModal = FixedPanel("Play statistics consent", root, {0.018f, 0.022f, 0.025f, 0.97f}, 0, 0, 1, 1);
  engine::RectTransform* card =
      FixedPanel("Play statistics card", *statsModal, TikoMenuDesign::Surface, 0.09f, 0.25f, 0.82f, 0.46f);
  DressMenuSurface(*card, true);
  card->Owner().AddComponent<TikoSheetReveal>()->reduced = reducedEffects();
  MenuKicker("OSTRABEL ZELM · MITHELFEN", *card, 0.07f, 0.86f, 0.86f, 0.065f);
  Copy("Spiel besser machen?", *card, 40, 0.07f, 0.695f, 0.86f, 0.145f, true, engine::TextAnchor::MiddleCenter)
      ->SetColor(cream);
  Copy(
      "Nach jedem Song schickt ZELM anonym, welche Noten gut klappen und wo es hakt – ohne Namen, ohne "
      "Gerätenummer. Du kannst das jederzeit in den Einstellungen ändern.",
      *card, 27, 0.08f, 0.3f, 0.84f, 0.37f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  // Both answers are stored as nonzero values, so a refusal ends the asking just as agreement
  // does.
  ActionButton(
      "Ja, gern mithelfen", *card, [this] { AnswerPlayStats(1); }, 0.07f, 0.16f, 0.86f, 0.105f, true)
      ->Owner()
      .SetName("Play statistics yes");
  ActionButton(
      "Nein, danke", *card, [this] { AnswerPlayStats(2); }, 0.07f, 0.035f, 0.86f, 0.095f, false)
      ->Owner()
      .SetName("Play statistics no");
}

// The answer is stored and saved before the modal goes away. Clearing the pointer matters as much
// as destroying the object, because MaybeAskPlayStats tests it on the next tick.
void TikoGame::AnswerPlayStats(std::int32_t consent) {
  profile->statsConsent = consent;
  SaveSettings();
  if (statsModal != nullptr) engine::Object::Destroy(&statsModal->Owner());
  statsModal = nullptr;
}

}  // namespace tiko
