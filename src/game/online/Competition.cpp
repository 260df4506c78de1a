// Leaderboard records and the bounty: every eligible finished run is queued with a score trace
// sampled while it played, the queue is flushed at once and retried every minute, and V won by a
// record that topped the live bounty is shown once no other reward display is in the way. The
// frame tick also keeps the arena's state and the day's setlist fresh.

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "base/Numbers.h"
#include "core/chart/ChartData.h"
#include "core/online/LiveLoungeSession.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/results/TikoAwardStudios.h"
#include "game/results/TikoRewardMotion.h"
#include "game/run/TikoHudLines.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// A run travels from score trace to leaderboard record to payout. TickCompetition splits the
// frame: during play it samples the score into runTrace, otherwise it works through the timers for
// refresh, retry and reward display. QueueCompetition turns lastRun into a record holding a copy
// of runTrace, appends it to the profile's pending list, saves and flushes, so the trace must not
// be reset between the end of a run and that call. A settled receipt returns through
// BookBountyReward into waitingBountyReward, which the idle tick later hands to
// ShowCompetitionReward.
constexpr double StateRefreshSeconds = 45, RetrySeconds = 60, HomeTickSeconds = 0.5;
constexpr std::size_t TraceLimit = 47;
constexpr const char* CompetitionSaveFailure = "Rangliste noch nicht gespeichert. Dein lokaler Rekord bleibt erhalten.";

}  // namespace

void TikoGame::InitialiseCompetition() {
  arenaClient->CompetitionSettled.Subscribe([this](const CompetitionReceipt& receipt) { BookBountyReward(receipt); });
  arenaClient->Settled.Subscribe(
      [this](const ArenaReceipt& receipt, std::int32_t before) { ArenaSettled(receipt, before); });
  StartRoutine(arenaClient->RefreshDaily());
}

void TikoGame::BookBountyReward(const CompetitionReceipt& receipt) {
  if (receipt.reward <= 0) return;
  // The balance shown is refreshed right away, while the celebration itself waits for a free
  // moment in the idle tick.
  if (currencyHeader != nullptr) currencyHeader->SetText("V " + std::to_string(profile->vBalance));
  if (rewardMotion != nullptr) rewardMotion->walletBalance = profile->vBalance;
  // Several rewards may wait for one overlay; the sum never wraps.
  waitingBountyReward =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{waitingBountyReward} + receipt.reward, INT32_MAX));
}

// With nextTrace at 0 the first sampled frame of the new run is recorded immediately, giving the
// trace its starting point.
void TikoGame::ResetCompetitionTrace() {
  runTrace.clear();
  nextTrace = 0;
  finaleEntered = false;
  finaleBroken = false;
}

void TikoGame::TickCompetition() {
  TickSongbook();
  if (!playing) return TickCompetitionIdle();
  // The clock reads 0 in the completion moment: nothing to sample then.
  if (paused || practice || radioActive || encoreActive || !session || completionUntil > 0) return;
  // A negative clock reading counts as 0, so no sample carries a time before the start of the
  // song.
  double now = std::max(0.0, audioClock->AudioNow());
  if (now >= nextTrace && runTrace.size() < TraceLimit) {
    runTrace.push_back({RoundHalfEven(now * 100) / 100, session->Score()});
    // The next sample is measured from this one and not from a fixed grid, so a long frame costs a
    // sample instead of causing a burst of late ones.
    nextTrace = now + TraceSpacing(endTime);
  }
  TickGoldFinale(now);
}

// Keeps the trace inside TraceLimit for any length. A 60 second run uses the 3 second minimum and
// gets about 21 samples; a 220 second run is spaced at 5 seconds and gets about 45, still under
// 47.
double TikoGame::TraceSpacing(double runEnd) { return std::max(3.0, runEnd / 44); }

void TikoGame::TickCompetitionIdle() {
  double now = engine::Time::RealTime();
  // The reward waits while a run is being prepared, another reward or the arena overlay is open,
  // or a lounge exists. On the result page it also waits for the reward motion to complete.
  if (!preparing && waitingBountyReward > 0 && competitionReward == nullptr && arenaOverlay == nullptr && !lounge &&
      (shellPage != "result" || rewardMotion == nullptr || rewardMotion->Complete())) {
    std::int32_t earned = waitingBountyReward;
    // Cleared before the overlay is built, so the same sum is not shown again on a later tick;
    // rewards arriving meanwhile collect from 0 for the next overlay.
    waitingBountyReward = 0;
    ShowCompetitionReward(earned);
  }
  // Refreshing needs the app in focus, whereas the retry of queued records further down does not.
  if (!preparing && engine::App::Current()->HasFocus() && now >= nextCompetitionRefresh) {
    nextCompetitionRefresh = now + StateRefreshSeconds;
    StartRoutine(arenaClient->Refresh());
    // The setlist is fetched again when there is none or when its day differs from the current UTC
    // day, which covers an app left open past midnight UTC.
    if (!arenaClient->Daily || arenaClient->Daily->day != profile->TimeSource().UtcDayKeyNow())
      StartRoutine(arenaClient->RefreshDaily());
  }
  if (shellPage == "home" && now >= nextHuntRefresh) {
    nextHuntRefresh = now + HomeTickSeconds;
    UpdateHomeRadioTeaser();
    MaybeAskPlayStats();
  }
  if (now >= nextCompetitionRetry) {
    nextCompetitionRetry = now + RetrySeconds;
    StartRoutine(arenaClient->FlushCompetition(*profile));
  }
}

// Besides refusing runs that do not count, this prevents duplicates: a run already marked in the
// profile or still in the pending list is not queued a second time.
bool TikoGame::CompetitionEligible(const TikoRun& run) const {
  if (resultSavePending || practice || run.aborted || run.encore || run.song == "live-radio" || run.score <= 0)
    return false;
  if (profile->Marked("competition:" + run.id)) return false;
  return std::none_of(profile->competitionPending.begin(), profile->competitionPending.end(),
                      [&](const CompetitionSubmission& queued) { return queued.run == run.id; });
}

std::optional<CompetitionSubmission> TikoGame::CompetitionRecord(const TikoRun& run) {
  CompetitionSubmission record;
  // The run's own id doubles as the transaction id, so every retry of a record carries the same
  // identity.
  record.tx = record.run = run.id;
  record.alias = profile->arenaAlias;
  record.song = run.song;
  std::int32_t level = std::clamp(run.difficulty, 0, 3);
  record.difficulty = difficultyKeys[static_cast<std::size_t>(level)];
  record.mode = gigResult ? "daily" : profile->arcadeMode ? "arcade" : "full";
  record.revision = chart ? std::string(TextOf(chart->chart_revision)) : "";
  if (gigResult) {
    if (gigCompetitionPlan.empty()) return std::nullopt;  // a gig without the day's plan is never queued
    record.plan = gigCompetitionPlan;
    record.medleyVersion = 2;
    // One unreadable chart discards the whole record, since a list lacking one song's revision
    // would no longer line up with the setlist.
    try {
      for (const Song& song : gigSongs)
        record.sourceRevisions.push_back(std::string(TextOf(ReadChart(song, level, true).chart_revision)));
    } catch (const std::exception& error) {
      LogWarning("Tages-Gig-Partitur nicht lesbar · keine Ranglisten-Meldung. " + std::string(ErrorKind(error)));
      return std::nullopt;
    }
  }
  record.score = run.score;
  record.combo = run.combo;
  record.misses = run.misses;
  record.accuracy = run.accuracy;
  record.trace = runTrace;
  return record;
}

void TikoGame::QueueCompetition() {
  // The null check on the profile must come before CompetitionEligible, which dereferences it.
  if (!lastRun || profile == nullptr || !CompetitionEligible(*lastRun)) return;
  std::optional<CompetitionSubmission> record = CompetitionRecord(*lastRun);
  if (!record) return;
  profile->competitionPending.push_back(std::move(*record));
  // Saving comes before sending so that the record survives if the app closes during the request.
  try {
    profile->Save();
  } catch (const std::exception& error) {
    errorMessage = CompetitionSaveFailure;
    LogWarning(std::string(CompetitionSaveFailure) + " " + std::string(ErrorKind(error)));
    return;  // the record waits in memory for the next minute's flush
  }
  StartRoutine(arenaClient->FlushCompetition(*profile));
}

void TikoGame::ShowCompetitionReward(std::int32_t earned) {
  if (earned <= 0 || competitionReward != nullptr) return;
  RectTransform* spotlight = FixedPanel("Bounty won spotlight", *RectTransform::Of(canvas->Owner()),
                                        {0.005f, 0.01f, 0.015f, 0.94f}, 0, 0, 1, 1);
  competitionReward = spotlight;
  RectTransform* safe = FixedPanel("Bounty reward safe area", *spotlight, {0, 0, 0, 0}, 0, 0, 1, 1);
  results::IgnoreTouches(*safe);
  // The spotlight covers the whole canvas, while the card sits in an area that copies the menu's
  // anchors and so lines up with the pages beneath.
  safe->SetAnchorMin(menu->AnchorMin());
  safe->SetAnchorMax(menu->AnchorMax());
  RectTransform* card = FixedPanel("Confirmed bounty payout", *safe, panelColor, 0.04f, 0.26f, 0.92f, 0.5f);
  FinishPanel(*card, true);
  Copy("KOPFGELD GEHOLT", *card, 40, 0.05f, 0.82f, 0.9f, 0.13f, true, TextAnchor::MiddleCenter)->SetColor(gold);
  Copy("Dein Auftritt hat die Bestmarke geschlagen.", *card, 25, 0.05f, 0.73f, 0.9f, 0.08f, false,
       TextAnchor::MiddleCenter);
  TikoVSeal* seal = AddVSeal(*card, 0.22f, 0.28f, 0.56f, 0.42f);
  seal->SetFill(0);
  engine::Text* amount = Copy("+0 V", *card, 46, 0.05f, 0.16f, 0.9f, 0.11f, true, TextAnchor::MiddleCenter);
  amount->SetColor(gold);

  RectTransform* transfer = FixedPanel("Bounty V transfer", *safe, {0, 0, 0, 0}, 0, 0, 1, 1);
  // The balance already contains the payout, so the count starts at the balance minus the amount
  // earned: with 120 V after winning 20, it runs from 100.
  AddCreditMotion(*card, *seal, *amount, currencyHeader, profile->vBalance - earned, earned, *transfer);
  engine::Button* close = ActionButton(
      "Gutgeschrieben · weiter", *card, [this] { CloseCompetitionReward(); }, 0.05f, 0.025f, 0.9f, 0.095f, true);
  results::TextOf(*close)->SetFontSize(26);
}

// Resetting the pointer is what lets the idle tick show the next waiting reward.
void TikoGame::CloseCompetitionReward() {
  if (competitionReward != nullptr) engine::Object::Destroy(&competitionReward->Owner());
  competitionReward = nullptr;
}

}  // namespace tiko
