// The result page: three dark surfaces (record scene, performance, receipt) that the composition
// places for the screen, a row of quiet buttons, and the reward motion that reveals them.

#include <algorithm>

#include "base/Log.h"
#include "core/progression/Progression.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoTurntablePreview.h"
#include "game/platform/TikoHaptics.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/results/TikoMedals.h"
#include "game/results/TikoResultComposition.h"
#include "game/results/TikoRewardMotion.h"
#include "game/shell/LateOrder.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// ResultScreen runs the phases of the page in order: shell and dressing, the three surfaces, the
// sections between them, the bottom row, then the reward motion and the composition. The surface
// builders return structs of pointers to the objects they made, and a null there means the part
// does not exist for this run. PlaceResultSections finds several parts by object name, so those
// names bind the builders together. Parts are anchored as shares of their surface, so they follow
// when the composition gives the surface another box.
engine::CanvasGroup* GroupOn(engine::Object& object) {
  auto* group = object.GetComponent<engine::CanvasGroup>();
  return group != nullptr ? group : object.AddComponent<engine::CanvasGroup>();
}

using results::IgnoreTouches;
using results::TextOf;

// The result page's parts that the reward motion and the composition take over once built.
struct RecordParts {
  RectTransform* surface = nullptr;
  RectTransform* sleeve = nullptr;
  engine::CanvasGroup* sleeveAlpha = nullptr;
};

// The medal, its alpha and its halo stay null for a rank below 1, and the reward motion receives
// them that way.
struct PerformanceParts {
  RectTransform* surface = nullptr;
  engine::Text *accuracy = nullptr, *points = nullptr;
  RectTransform* medal = nullptr;
  engine::CanvasGroup* medalAlpha = nullptr;
  TikoRewardHalo* halo = nullptr;
  RectTransform* stats = nullptr;
  std::array<engine::Text*, 4> counts{};
  std::array<engine::CanvasGroup*, 4> rows{};
};

// In practice just the surface is set; the counters stay null because the advice text takes their
// place.
struct ReceiptParts {
  RectTransform* surface = nullptr;
  engine::Text *level = nullptr, *xp = nullptr, *v = nullptr, *detail = nullptr;
  RectTransform* fill = nullptr;
};

// ---- Page phases ----

// The stage behind the page shows the song's artwork; the title leaves room for the share button
// and the arena's line.
void DressResultPage(TikoGame& g, RectTransform& body, const std::optional<Song>& song) {
  // A failure to load or set the artwork is logged and the page goes on, since the result matters
  // more than the picture behind it.
  if (g.stage != nullptr && song) {
    try {
      g.stage->SetArtwork(g.SongArtwork(*song), song->accent);
    } catch (const std::exception& error) {
      LogFailure("Bühnenbild nicht gesetzt", error);
    }
  }
  // Moves just the right edge of the title and keeps its height, by writing back the y it already
  // has.
  if (RectTransform* title = TikoGame::NamedRect(body, "Shell page title"))
    title->SetAnchorMax({0.55f, title->AnchorMax().y});
  // lastRun is dereferenced unchecked; ResultScreen has returned before this point if there is
  // none.
  engine::Button* share = g.BuildResultShare(body, song ? &*song : nullptr, *g.lastRun);
  g.QuietResultButton(*share, 26);
  // Anchor takes corners, not a size. The share button fills 0.34 to 0.66, between the evaluation
  // button that ends at 0.32 and the return button that starts at 0.68.
  TikoGame::Anchor(*RectTransform::Of(share->Owner()), 0.34f, 0.002f, 0.66f, 0.05f);
  g.BuildResultArena(body);
}

// The active listening room's turntable with the song's cover; the flat cover stays where the
// room cannot be drawn.
void BuildResultSleeve(TikoGame& g, RecordParts& record, const Song* song) {
  RectTransform* mount =
      g.FixedPanel("Result record mount", *record.surface, {0, 0, 0, 0}, 0.025f, 0.24f, 0.95f, 0.55f);
  IgnoreTouches(*mount);
  record.sleeve = RectTransform::Of(*engine::Object::Create("Result sleeve", &mount->Owner()));
  TikoGame::Anchor(*record.sleeve, 0, 0, 1, 1);
  auto* sleeveImage = record.sleeve->Owner().AddComponent<engine::RawImage>();
  sleeveImage->raycastTarget = false;
  // Without a song the cover is null, and both the flat image and the turntable receive that null.
  std::shared_ptr<engine::Texture2D> cover = song != nullptr ? g.SongArtwork(*song) : nullptr;
  sleeveImage->SetTexture(cover);
  auto* turntable = record.sleeve->Owner().AddComponent<TikoTurntablePreview>();
  // 1280 by 800 is the ratio 1.6 that the fitter below keeps, so the drawn room is not distorted.
  // Change both together.
  turntable->Size(1280, 800);
  turntable->Spin(!g.reducedEffects());
  turntable->Show(g.profile->ActiveRoom(), cover);
  auto* sleeveFit = record.sleeve->Owner().AddComponent<engine::AspectRatioFitter>();
  sleeveFit->SetAspectMode(engine::AspectMode::FitInParent);
  sleeveFit->SetAspectRatio(1.6f);
  record.sleeveAlpha = GroupOn(record.sleeve->Owner());
}

// The record scene: the song's title (a way to its details), level and mode, the sleeve on its
// turntable and the run's headline.
RecordParts BuildRecordScene(TikoGame& g, RectTransform& body, const Song* song, const TikoRun& run) {
  RecordParts record;
  record.surface = g.ResultSurface("Result record scene", body, 0, 0.594f, 1, 0.291f);
  // A song that is no longer found still gets a heading from the title stored in the run.
  std::string songTitle = song != nullptr ? song->title : run.title;
  // In a gig the title has no arrow and its press does nothing, since the check sits inside the
  // handler.
  engine::Button* titleButton = g.ActionButton(
      g.gigResult ? songTitle : songTitle + "  ›", *record.surface,
      [&g] {
        if (!g.gigResult) g.SongDetails(true);
      },
      0.055f, 0.858f, 0.89f, 0.115f, false);
  titleButton->Owner().SetName("Songdetails nach Ergebnis");
  g.QuietResultButton(*titleButton, 38);
  TextOf(*titleButton)->SetAlignment(TextAnchor::MiddleLeft);
  // The order is a priority: practice hides the gig, and a gig hides the profile's mode.
  std::string modeWord = g.practice              ? "Training"
                         : g.gigResult           ? "Tages-Gig"
                         : g.profile->arcadeMode ? "Arcade"
                                                 : "Voller Song";
  // The difficulty is limited to 0 to 3 before it indexes the names.
  engine::Text* mode =
      g.Copy(g.difficultyNames[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))] + " · " + modeWord,
             *record.surface, 23, 0.06f, 0.797f, 0.88f, 0.06f, false, TextAnchor::MiddleLeft);
  mode->Owner().SetName("Result mode");
  mode->SetColor(g.muted);
  BuildResultSleeve(g, record, song);
  engine::Text* headline =
      g.Copy(g.ResultHeadline(), *record.surface, 27, 0.06f, 0.13f, 0.88f, 0.09f, true, TextAnchor::MiddleLeft);
  headline->Owner().SetName("Result achievement");
  headline->SetColor(g.gold);
  headline->SetBestFit(true, 25, 27);
  return record;
}

// The medal of the run's rank in its light ring, hidden until the reward motion shows it.
void BuildResultMedal(TikoGame& g, PerformanceParts& perf, int rank, engine::Color accent) {
  perf.medal = g.FixedPanel("Result medal", *perf.surface, {0, 0, 0, 0}, 0.66f, 0.44f, 0.28f, 0.52f);
  IgnoreTouches(*perf.medal);
  perf.medalAlpha = GroupOn(perf.medal->Owner());
  perf.medalAlpha->SetAlpha(0);
  // A group with alpha 0 can still catch touches. The medal's box overlaps the right part of the
  // rank button, so both switches keep that button reachable, before and after the medal appears.
  perf.medalAlpha->SetBlocksRaycasts(false);
  perf.medalAlpha->SetInteractable(false);
  RectTransform* ring = RectTransform::Of(*engine::Object::Create("Medal light ring", &perf.medal->Owner()));
  TikoGame::Anchor(*ring, 0, 0, 1, 1);
  perf.halo = ring->Owner().AddComponent<TikoRewardHalo>();
  perf.halo->SetColor(accent);
  perf.halo->raycastTarget = false;
  RectTransform* medallion =
      RectTransform::Of(*engine::Object::Create("Medal " + Progression::MedalName(rank), &perf.medal->Owner()));
  // The medallion leaves a margin of 0.14 on each side, in which the light ring behind it stays
  // visible.
  TikoGame::Anchor(*medallion, 0.14f, 0.14f, 0.86f, 0.86f);
  auto* slot = medallion->Owner().AddComponent<TikoSlotMedallion>();
  slot->rank = rank;
  slot->showStarCore = true;
  slot->raycastTarget = false;
}

// The four judgement columns whose counts the reward motion runs up.
void BuildJudgementColumns(TikoGame& g, PerformanceParts& perf) {
  // The four columns are each a quarter of the panel wide. Their counts start empty, and their
  // groups let the motion reveal them one at a time.
  perf.stats = g.FixedPanel("Trefferverteilung", *perf.surface, {0, 0, 0, 0}, 0.05f, 0.025f, 0.9f, 0.246f);
  IgnoreTouches(*perf.stats);
  const std::array<const char*, 4> labels{"Perfect +", "Perfect", "Gut", "Verpasst"};
  for (std::size_t j = 0; j < 4; ++j) {
    RectTransform* column = g.FixedPanel("Judgement column " + std::to_string(j), *perf.stats, {0, 0, 0, 0},
                                         0.25f * static_cast<float>(j), 0, 0.25f, 1);
    IgnoreTouches(*column);
    perf.rows[j] = GroupOn(column->Owner());
    perf.counts[j] = g.Copy("", *column, 35, 0, 0.48f, 1, 0.49f, true, TextAnchor::MiddleCenter);
    g.Copy(labels[j], *column, 20, 0, 0.16f, 1, 0.3f, false, TextAnchor::MiddleCenter)->SetColor(g.muted);
  }
}

// The performance: accuracy, the rank (a way to the artist's leaderboard), the medal, the points
// and the judgement columns.
PerformanceParts BuildPerformance(TikoGame& g, RectTransform& body, const TikoRun& run, int rank) {
  // The rank passed in is 0 for practice, so the accent can differ from the one that run.medal
  // would give.
  engine::Color accent = TikoRankStyle::Accent(rank);
  PerformanceParts perf;
  perf.surface = g.ResultSurface("Result performance", body, 0, 0.351f, 1, 0.233f);
  // Accuracy and points are created empty because the reward motion writes them. Their objects get
  // names, so that they can be found without a visible text.
  perf.accuracy = g.Copy("", *perf.surface, 100, 0.055f, 0.635f, 0.9f, 0.3f, true, TextAnchor::MiddleLeft);
  perf.accuracy->Owner().SetName("Result accuracy");
  perf.accuracy->SetBestFit(true, 60, 100);
  g.Copy("Genauigkeit", *perf.surface, 24, 0.065f, 0.545f, 0.52f, 0.09f, false, TextAnchor::MiddleLeft)
      ->SetColor(g.muted);
  // In practice the button is a plain caption: the handler checks the mode and opens nothing. The
  // text names run.medal, while the colour follows the rank passed in.
  engine::Button* rankButton = g.ActionButton(
      g.practice ? "Training" : Progression::MedalName(run.medal) + "  ·  Rangliste  ›", *perf.surface,
      [&g] {
        if (!g.practice) g.PlayerLeaderboard(true, g.gigResult);
      },
      0.053f, 0.426f, 0.9f, 0.108f, false);
  rankButton->Owner().SetName(g.practice ? "Result rank caption" : "Result artist leaderboard");
  g.QuietResultButton(*rankButton, 27);
  TextOf(*rankButton)->SetAlignment(TextAnchor::MiddleLeft);
  TextOf(*rankButton)->SetColor(g.practice ? g.muted : accent);
  // Rank 0 has no medal, so the medal fields of perf stay null.
  if (rank >= 1) BuildResultMedal(g, perf, rank, accent);
  perf.points = g.Copy("", *perf.surface, 25, 0.065f, 0.309f, 0.9f, 0.105f, false, TextAnchor::MiddleLeft);
  perf.points->Owner().SetName("Result points");
  perf.points->SetColor(g.muted);
  perf.points->SetBestFit(true, 23, 25);
  g.ResultRule(*perf.surface, 0.065f, 0.28f, 0.87f);
  BuildJudgementColumns(g, perf);
  return perf;
}

// The receipt's level, XP and V lines that the reward motion counts up; the V line leads to the
// wallet.
void BuildReceiptProgress(TikoGame& g, ReceiptParts& parts) {
  RectTransform& receipt = *parts.surface;
  g.ResultRule(receipt, 0.06f, 0.52f, 0.88f);
  parts.level = g.Copy("", receipt, 24, 0.06f, 0.33f, 0.4f, 0.16f, true, TextAnchor::MiddleLeft);
  parts.xp = g.Copy("", receipt, 25, 0.47f, 0.33f, 0.23f, 0.16f, true, TextAnchor::MiddleLeft);
  parts.xp->SetColor(g.gold);
  // The button is created without a caption, and its own text becomes the V counter that the
  // motion writes.
  engine::Button* vButton = g.ActionButton(
      "", receipt, [&g] { g.OpenWallet(); }, 0.72f, 0.02f, 0.24f, 0.47f, false);
  vButton->Owner().SetName("Result V receipt");
  g.QuietResultButton(*vButton, 25);
  parts.v = TextOf(*vButton);
  parts.v->SetColor(g.gold);
  // Lifts the counter into the upper 0.66 of the button, because the small receipt caption takes
  // the lower 0.34.
  TikoGame::Anchor(parts.v->GetRectTransform(), 0, 0.34f, 1, 1);
  g.Copy("Beleg  ›", *RectTransform::Of(vButton->Owner()), 23, 0, 0, 1, 0.34f, false, TextAnchor::MiddleCenter)
      ->SetColor(g.muted);
  RectTransform* track = g.FixedPanel("XP track", receipt, {0.2f, 0.23f, 0.24f, 1}, 0.06f, 0.254f, 0.62f, 0.018f);
  IgnoreTouches(*track);
  // Starts with width 0 inside the track, so its width is directly the share of the level reached.
  parts.fill = g.FixedPanel("XP progress", *track, g.gold, 0, 0, 0, 1);
  IgnoreTouches(*parts.fill);
  parts.detail = g.Copy("", receipt, 22, 0.06f, 0.055f, 0.62f, 0.18f, false, TextAnchor::MiddleLeft);
  parts.detail->SetColor(g.muted);
  parts.detail->SetBestFit(true, 19, 22);
}

// The receipt: the personal insight (a way to the weekly goal or the season when it names them),
// the focus line, and either the training's advice or the run's progress lines.
ReceiptParts BuildReceipt(TikoGame& g, RectTransform& body, const TikoRun& run) {
  ReceiptParts parts;
  parts.surface = g.ResultSurface("Result receipt", body, 0, 0.205f, 1, 0.136f);
  RectTransform& receipt = *parts.surface;
  std::string insightText = g.PersonalResultInsight();
  engine::Text* insight = g.Copy(insightText, receipt, 22, 0.06f, 0.747f, 0.88f, 0.153f, true, TextAnchor::MiddleLeft);
  insight->Owner().SetName("Personal result insight");
  insight->SetBestFit(true, 21, 24);
  // Season points alone are not enough for a link, because another insight may have been chosen
  // over the season's. A run with 5 season points and better accuracy shows the accuracy text,
  // which has no closing arrow, and so stays plain text.
  bool seasonLink = !g.practice && run.seasonPoints >= 1 && insightText.ends_with("›");
  if (run.weeklyV >= 1 || seasonLink) {
    // The button sits on the text object itself, so the text has to accept touches for a press to
    // arrive.
    insight->raycastTarget = true;
    auto* link = insight->Owner().AddComponent<engine::Button>();
    // The weekly flag is copied, so the handler does not depend on the run after the page is
    // built. If both links apply, the week wins, as it does in the insight text.
    link->onClick.Subscribe([&g, weekly = run.weeklyV >= 1] {
      if (weekly) return g.OpenWeekly();
      // Tab 3 is the season. It must be set before the call, which reads it while it builds.
      g.progressTab = 3;
      g.ProgressScreen();
    });
  }
  engine::Text* focus =
      g.Copy(g.ResultFocusLine(), receipt, 22, 0.06f, 0.53f, 0.88f, 0.21f, false, TextAnchor::MiddleLeft);
  focus->Owner().SetName("Personal result focus");
  focus->SetColor(g.muted);
  focus->SetBestFit(true, 20, 22);
  // Practice shows its advice in the area that the counters would fill, and a calibration run has
  // advice of its own.
  if (g.practice)
    g.Copy(g.calibrationRun ? g.CalibrationAdvice() : g.PracticeReceipt(), receipt, 22, 0.06f, 0.1f, 0.88f, 0.37f,
           false, TextAnchor::UpperLeft)
        ->SetColor(g.muted);
  else
    BuildReceiptProgress(g, parts);
  return parts;
}

// The quiet bottom row: the detailed evaluation and the way back to the songs.
void BuildResultBottomRow(TikoGame& g, RectTransform& body) {
  engine::Button* detail = g.ActionButton(
      "Auswertung", body, [&g] { g.ResultDetail(); }, 0, 0.002f, 0.32f, 0.048f, false);
  g.QuietResultButton(*detail, 26);
  // Practice started from the home page leads back to the song, so the caption differs there; the
  // press runs the same return in each case.
  engine::Button* back = g.ActionButton(
      g.practice && g.songOrigin == "home" ? "Zum Song" : g.SongReturnLabel(), body, [&g] { g.ReturnToSongOrigin(); },
      0.68f, 0.002f, 0.32f, 0.048f, false);
  back->Owner().SetName("Result return to songs");
  g.QuietResultButton(*back, 26);
}

// What the reward motion counts: the run's judgements, score, V and XP.
void SetRewardValues(TikoRewardMotion& motion, const TikoGame& g, const TikoRun& run) {
  // The order has to match the labels in BuildJudgementColumns, because the motion pairs values,
  // counts and rows by index.
  motion.values = {run.perfectPlus, run.perfect, run.good, run.misses};
  motion.finalAccuracy = run.accuracy;
  motion.score = run.score;
  motion.combo = run.combo;
  motion.previousScore = run.previousScore;
  // A first record has no earlier score to compare with, so the difference needs a previous score
  // above 0 as well as an earned record.
  motion.showScoreDelta = TikoRecordMoment::Earned(&run, g.practice, g.gigResult) && run.previousScore > 0;
}

// The reward motion reveals the page's parts and counts the run up on them; it plays once per
// result, at once with reduced effects.
void StartRewardMotion(TikoGame& g, RectTransform& body, const TikoRun& run, int rank, const RecordParts& record,
                       const PerformanceParts& perf, const ReceiptParts& parts) {
  // The motion keeps bare pointers to objects of this page and sits on the page's body, next to
  // the parts it moves.
  auto* motion = body.Owner().AddComponent<TikoRewardMotion>();
  motion->reduced = g.profile->reducedEffects;
  motion->trophy = record.sleeve;
  motion->trophyAlpha = record.sleeveAlpha;
  motion->medal = perf.medal;
  motion->medalAlpha = perf.medalAlpha;
  motion->medalHalo = perf.halo;
  motion->accuracy = perf.accuracy;
  motion->points = perf.points;
  motion->counts = perf.counts;
  motion->rows = perf.rows;
  SetRewardValues(*motion, g, run);
  motion->vHeader = g.currencyHeader;
  motion->vLabel = parts.v;
  motion->fromV = run.vBefore;
  // The end value comes from the run and not from the wallet: with 120 V before and 15 earned it
  // counts from 120 to 135. The balance is handed over separately, as it may have changed since.
  motion->toV = run.vBefore + run.vEarned;
  motion->walletBalance = g.profile->vBalance;
  // previousXp is the total from before the run and the profile holds the total after it, so the
  // bar can run from one to the other.
  motion->fromXp = g.previousXp;
  motion->toXp = g.profile->xp;
  motion->practice = g.practice;
  motion->xpLabel = parts.xp;
  motion->levelLabel = parts.level;
  motion->xpDetail = parts.detail;
  motion->xpFill = parts.fill;
  motion->audio = g.celebration;
  motion->rank = rank;
  // The haptics and the settings are read when the impact happens, not now, so a change made in
  // between takes effect.
  motion->Impact = [&g] {
    if (g.haptics != nullptr) g.haptics->PlayPattern(g.profile->haptics, g.profile->hapticStyle, 0);
  };
  // These groups fade whole sections; GroupOn reuses a group that is already on the object, so two
  // motions on one object share one alpha.
  motion->statsAlpha = GroupOn(perf.stats->Owner());
  motion->xpAlpha = GroupOn(parts.surface->Owner());
  motion->accuracyAlpha = GroupOn(perf.accuracy->Owner());
  motion->pointsAlpha = GroupOn(perf.points->Owner());
  if (g.celebration != nullptr) g.celebration->Gain = g.profile->volume;
  // Must be read before resultSeen is set in the next statement; in the other order the first
  // showing would count as seen and skip the animation. Coming back from the evaluation or the
  // wallet shows the final state at once.
  motion->immediate = g.profile->reducedEffects || g.resultSeen;
  g.resultSeen = true;
  g.rewardMotion = motion;
}

// The composition places the three surfaces for the screen's shape.
void ComposeResultPage(RectTransform& body, const RecordParts& record, const PerformanceParts& perf,
                       const ReceiptParts& parts) {
  auto* composition = body.Owner().AddComponent<TikoResultComposition>();
  composition->record = record.surface;
  composition->performance = perf.surface;
  composition->receipt = parts.surface;
  // Runs after the three fields are set, because Layout skips a null surface. Calling it here
  // places the page at once instead of waiting for a change of screen size.
  composition->Layout();
}

}  // namespace

// ---- Surfaces ----

RectTransform* TikoGame::ResultSurface(const std::string& name, RectTransform& parent, float x, float y, float w,
                                       float h) {
  // The surface ignores touches; the buttons placed on it still take theirs.
  RectTransform* surface = FixedPanel(name, parent, {0.045f, 0.052f, 0.057f, 0.97f}, x, y, w, h);
  IgnoreTouches(*surface);
  return surface;
}

void TikoGame::ResultRule(RectTransform& parent, float x, float y, float w) {
  IgnoreTouches(*FixedPanel("Quiet divider", parent, {0.76f, 0.78f, 0.77f, 0.18f}, x, y, w, 0.002f));
}

// ---- Texts ----

std::string TikoGame::ResultHeadline() const {
  // The returns are ordered by weight, and the first that fits is shown: practice, a win over the
  // artist, a new best, then whether notes were missed. A run that wins and also sets a record
  // reports the win.
  if (practice) return "Deine Passage. Dein Fortschritt.";
  const TikoRun* run = lastRun ? &*lastRun : nullptr;
  if (run != nullptr && run->artistWon) return "OSTRABEL geschlagen";
  // Practice has already returned above, so false is passed for it.
  if (newBest || TikoRecordMoment::Earned(run, false, gigResult)) return "Neue persönliche Bestmarke";
  if (run != nullptr && run->misses > 0) return "Auftritt abgeschlossen";
  return "Fehlerfrei gespielt";
}

std::string TikoGame::PersonalResultInsight() const {
  // An empty run stands in when there is none, so the checks below need no null test; its numbers
  // then decide the text.
  TikoRun run = lastRun.value_or(TikoRun{});
  // Stands before the practice check, so a weekly goal reached by practising is announced too.
  if (run.weeklyV > 0)
    return "Wochenziel geschafft · +" + std::to_string(run.weeklyV) + " V & +" + std::to_string(run.weeklyXp) +
           " XP  ›";
  if (practice) return PracticeInsight();
  if (run.seasonUp)
    return "Season-Stufe " + std::to_string(run.seasonTier) + " erreicht · +" + std::to_string(run.seasonPoints) +
           " SP  ›";
  // The gain is shown with one decimal, and the margin keeps out gains that would round to 0.0.
  // From 92.30 to 92.34 is passed over; from 92.30 to 92.40 is shown as 0.1. A previous accuracy
  // of 0 means there is nothing to compare.
  if (run.previousAccuracy > 0 && run.accuracy > run.previousAccuracy + 0.049)
    return "Genauigkeit verbessert · +" + results::OneDecimal(run.accuracy - run.previousAccuracy) + " Prozentpunkte";
  if (run.previousCombo > 0 && run.previousCombo < run.combo)
    return "Beste Kombo verbessert · " + std::to_string(run.previousCombo) + " → " + std::to_string(run.combo);
  // The closing arrow is more than decoration: BuildReceipt looks for it at the end of the text to
  // decide whether the line opens the season.
  if (run.seasonPoints > 0) return SeasonResultLine() + "  ›";
  if (run.misses == 0) return "Jeder Anschlag zählt · fehlerfrei geschafft";
  if (run.misses == 1) return "Eine verpasste Note · die nächste Chance wartet";
  return std::to_string(run.misses) + " verpasste Noten · gezielt weiterüben";
}

// Unlocks come before a new record, and a record before the general caption. Several unlocks share
// one line: Normal and a new chapter give "Freigeschaltet: Normal · Neues Kapitel".
std::string TikoGame::ResultFocusLine() const {
  std::vector<std::string> unlocks;
  if (openedFullSong) unlocks.emplace_back("Voller Song");
  if (openedNormal) unlocks.emplace_back("Normal");
  if (openedHard) unlocks.emplace_back("Schwer");
  if (openedExtreme) unlocks.emplace_back("Extrem");
  if (chapterJustOpened) unlocks.emplace_back("Neues Kapitel");
  // The claimed fields hold chapter numbers, and 0 means that nothing was claimed.
  if (newlyClaimedChapterStage > 0)
    unlocks.push_back("Kapitel " + std::to_string(newlyClaimedChapterStage) + " · Etappe");
  if (newlyClaimedChapterBoss > 0)
    unlocks.push_back(TikoChapterMastery::ForChapter(newlyClaimedChapterBoss).CrownTitle);
  if (!unlocks.empty()) {
    std::string line = "Freigeschaltet: ";
    for (std::size_t i = 0; i < unlocks.size(); ++i) line += (i > 0 ? " · " : "") + unlocks[i];
    return line;
  }
  const TikoRun* run = lastRun ? &*lastRun : nullptr;
  // Earned is false for a null run, so the lines below can use the pointer without a check of
  // their own.
  if (!TikoRecordMoment::Earned(run, practice, gigResult)) return ResultFocusCaption();
  // Without an earlier score the comparison would start at 0, so the first record gets its own
  // sentence.
  if (run->previousScore < 1) return "Deine erste Bestmarke · " + results::Grouped(run->score) + " Punkte";
  return results::Grouped(run->previousScore) + " → " + results::Grouped(run->score) + " Punkte · Neuer Rekord";
}

// ---- Sections ----

void TikoGame::PlaceResultSections(RectTransform& body, RectTransform& record, const Song* song, const TikoRun& run) {
  // The weakest passage comes from the session, so without one the waveform is built with no
  // passage marked.
  std::optional<WeakPassage> weak = session != nullptr ? session->WeakestPassage() : std::nullopt;
  // Takes corners rather than width and height. The offsets are cleared after the anchors, because
  // leftovers from the old parent would shift or resize the rect.
  auto place = [](RectTransform& rect, RectTransform& parent, float x0, float y0, float x1, float y1) {
    rect.Owner().SetParent(&parent.Owner(), false);
    Anchor(rect, x0, y0, x1, y1);
    rect.SetOffsetMin({0, 0});
    rect.SetOffsetMax({0, 0});
  };
  // The Build functions return null when a section does not apply to this run, and its place then
  // stays free.
  if (RectTransform* ceremony = BuildResultMedalCeremony(body, song, &run, false))
    place(*ceremony, record, 0.045f, 0.005f, 0.955f, 0.125f);
  if (RectTransform* wave = BuildResultTimingWaveform(body, song, &run, weak, false)) {
    // The same colour as ResultSurface, and the extra finishes are switched off below, so the
    // strip looks like the three surfaces.
    if (auto* image = wave->Owner().GetComponent<engine::Image>()) image->SetColor({0.045f, 0.052f, 0.057f, 0.97f});
    for (TikoPanelFinish* finish : wave->Owner().GetComponentsInChildren<TikoPanelFinish>(true))
      finish->SetEnabled(false);
    // The strip ends at 0.195, just under the receipt, which starts at 0.205 in both layouts.
    place(*wave, body, 0, 0.134f, 1, 0.195f);
    if (RectTransform* button = NamedRect(*wave, "Result waveform practice")) {
      place(*button, *wave, 0.69f, 0.12f, 0.98f, 0.87f);
      QuietResultButton(*button->Owner().GetComponent<engine::Button>(), 24);
    }
    if (RectTransform* headingRect = NamedRect(*wave, "Result timing heading")) {
      place(*headingRect, *wave, 0.03f, 0.6f, 0.66f, 0.98f);
      auto* heading = headingRect->Owner().GetComponent<engine::Text>();
      heading->SetText("Timing-Spur · " + std::to_string(run.misses) + " verpasst · " + std::to_string(run.good) +
                       " Gut");
      heading->SetFontSize(22);
      heading->SetBestFit(true, 18, 22);
    }
  }
  if (RectTransform* banner = BuildResultGigSetlistBanner(body, false)) place(*banner, body, 0, 0.134f, 1, 0.195f);
  // Cleared first, so a page without the timing fix does not keep a pointer to a button from an
  // earlier page.
  smartCalibrationButton = nullptr;
  // Found by name, so BuildReceipt must have run before this method.
  RectTransform* receipt = NamedRect(body, "Result receipt");
  if (receipt != nullptr && CanApplySmartCalibration()) {
    // The one-tap timing fix takes the insight's place at the top of the receipt.
    BuildSmartCalibration(body);
    place(*RectTransform::Of(smartCalibrationButton->Owner()), *receipt, 0.035f, 0.73f, 0.965f, 0.99f);
    QuietResultButton(*smartCalibrationButton, 23);
    // The insight occupies the same strip of the receipt, so it is hidden to keep the two from
    // overlapping.
    if (RectTransform* insight = NamedRect(*receipt, "Personal result insight")) insight->Owner().SetActive(false);
  }
  // The two share one place on the page: an available calibration takes it, otherwise the next
  // step does.
  if (CanApplyCalibration()) {
    engine::Button* apply = ActionButton(
        CalibrationActionLabel(), body, [this] { ApplyCalibration(); }, 0, 0.065f, 1, 0.06f, true);
    TextOf(*apply)->SetFontSize(25);
  } else {
    BuildResultNextStep(body);
  }
  // Runs last because it searches for buttons that the builders above may have made. The argument
  // true also finds buttons on inactive objects.
  for (engine::Button* button : body.Owner().GetComponentsInChildren<engine::Button>(true)) {
    const std::string& name = button->Owner().Name();
    if (name == "Practice tempo cycle" || name == "Apply practice to song") QuietResultButton(*button, 25);
  }
}

// ---- The page ----

void TikoGame::ResultScreen() {
  // A pending save comes before the other checks, so its screen appears even if there is no run or
  // the run was aborted.
  if (resultSavePending) return ResultSaveScreen(false);
  // Without a run (after a discard, through a remembered back target) there is nothing to show.
  if (!lastRun) return MainMenu();
  // An aborted run has its own page, so the builders below can assume a finished one.
  if (lastRun->aborted) return FailedResultScreen();
  const TikoRun& run = *lastRun;
  std::optional<Song> song = ResultSong();
  RectTransform* body = Shell(practice ? "Dein Training" : "Dein Ergebnis", "result", false);
  if (body == nullptr) return;
  // Points into the local song, so it is valid just during this call; a handler that needs the
  // song later must not keep it.
  const Song* shown = song ? &*song : nullptr;
  DressResultPage(*this, *body, song);
  // Practice counts as rank 0 whatever medal the run carries, which leaves out the medal and gives
  // the neutral accent.
  int rank = practice ? 0 : run.medal;
  RecordParts record = BuildRecordScene(*this, *body, shown, run);
  PerformanceParts perf = BuildPerformance(*this, *body, run, rank);
  ReceiptParts receipt = BuildReceipt(*this, *body, run);
  // Needs the record surface as a parent and looks up the receipt by name, so it follows all three
  // surface builders.
  PlaceResultSections(*body, *record.surface, shown, run);
  BuildResultBottomRow(*this, *body);
  StartRewardMotion(*this, *body, run, rank, record, perf, receipt);
  ComposeResultPage(*body, record, perf, receipt);
}

// ---- Composition ----

bool TikoResultComposition::Wide(std::int32_t width, std::int32_t height) {
  // The limit lies below a square: 900 by 1000 is upright but counts as wide, since 900 is more
  // than 800. 1080 by 1920 does not, as 1080 is less than 1536.
  return static_cast<float>(width) > 0.8f * static_cast<float>(height);
}

// Wide puts the record on the left, up to 0.455, and stacks the other two from 0.485 on. Otherwise
// the three are stacked with gaps of 0.01, in the same boxes the builders pass to ResultSurface.
// Both layouts span 0.205 to 0.885 in height, so the strip and the buttons below keep their place.
TikoResultComposition::Boxes TikoResultComposition::For(std::int32_t width, std::int32_t height) {
  if (Wide(width, height))
    return {{0, 0.205f, 0.455f, 0.68f}, {0.485f, 0.414f, 0.515f, 0.471f}, {0.485f, 0.205f, 0.515f, 0.194f}};
  return {{0, 0.594f, 1, 0.291f}, {0, 0.351f, 1, 0.233f}, {0, 0.205f, 1, 0.136f}};
}

void TikoResultComposition::Awake() { SetLateOrder(LateOrder::ResultComposition); }

void TikoResultComposition::Layout() {
  // The size is stored before placing, as LateUpdate compares against it to notice the next
  // change.
  width = engine::Screen::Width();
  height = engine::Screen::Height();
  Boxes boxes = For(width, height);
  auto place = [](RectTransform* rect, Box box) {
    if (rect == nullptr) return;
    // Boxes hold a width and a height while Anchor wants corners: x 0.485 with width 0.515 ends at
    // 1.
    TikoGame::Anchor(*rect, box.x, box.y, box.x + box.w, box.y + box.h);
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
  };
  place(record, boxes.record);
  place(performance, boxes.performance);
  place(receipt, boxes.receipt);
}

// Compares two numbers per frame and places the surfaces again just when the screen was turned or
// resized.
void TikoResultComposition::LateUpdate() {
  if (engine::Screen::Width() != width || engine::Screen::Height() != height) Layout();
}

// The null test stands first, so the later tests can read the run. The comparison is strict: 5000
// after 5000 is no record, and practice, gigs and aborted runs do not earn one whatever they
// score.
bool TikoRecordMoment::Earned(const TikoRun* run, bool practice, bool gig) {
  return run != nullptr && !practice && !gig && !run->aborted && run->previousScore < run->score;
}

}  // namespace tiko
