// The trophy page (a 3D trophy vitrine with the rank selector and career figures, the milestones
// and the chapter crowns) and the streak page (the daily streak, the seven-day rewards and the
// rescue of a broken streak). Both return to the progress page.

#include <algorithm>

#include "base/Clock.h"
#include "base/Log.h"
#include "base/Text.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/Progression.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/results/TikoAwardStudios.h"
#include "game/results/TikoMedals.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoAchievements.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::RectTransform;
using engine::TextAnchor;

namespace {

// Labels of the rank selector; index j stands for rank j + 1.
constexpr std::array<const char*, 4> RankNames{"Bronze", "Silber", "Gold", "Diamant"};

}  // namespace

// ---- Trophy page ----

TikoGame::CareerCounts TikoGame::CountCareer() const {
  // Adds the comparisons as 0 or 1 per song. A song with medal 4 counts in both totals: best
  // medals 2, 3 and 4 give two mastered and one diamond.
  CareerCounts counts;
  for (const Song& song : catalog.songs) {
    int medal = BestMedal(song);
    counts.mastered += medal >= 3;
    counts.diamonds += medal >= 4;
  }
  return counts;
}

// Builds the whole page anew on each call, including after a tap in the rank selector. The helpers
// below use profile without checking it, so the test after Shell has to stay ahead of them.
void TikoGame::TrophyScreen() {
  StopGameplay();
  // Has to come before the crowns are counted and the rows are built, since both read the chapter
  // claims from the profile.
  EnsureChapterMasterySettled();
  RectTransform* body = Shell("Deine Trophäen", "trophies", false);
  if (body == nullptr || profile == nullptr) return;
  const auto& all = TikoAchievements::All();
  const auto& rules = TikoChapterMastery::All();
  // Counts the known achievements that the profile holds, not the length of the profile's own
  // list. An id saved there but absent from the known ones therefore cannot push the figure above
  // the total.
  auto held = std::ranges::count_if(all, [this](const TikoAchievement& a) {
    return std::ranges::find(profile->achievements, a.Id) != profile->achievements.end();
  });
  auto crowns = std::ranges::count_if(
      rules, [this](const ChapterMasteryRule& r) { return profile->ChapterBossClaimed(r.Chapter); });
  Copy(std::to_string(held) + " / " + std::to_string(all.size()) + " Meilensteine · " + std::to_string(crowns) + " / " +
           std::to_string(rules.size()) + " Kapitel-Kronen",
       *body, 22, 0, 0.858f, 1, 0.036f, false, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  BuildTrophyVitrine(*body);
  RectTransform* list = Scroller(*body, 0.095f, 0.47f);
  for (const TikoAchievement& achievement : all) AchievementRow(*list, achievement);
  RectTransform* heading = Row(*list, "Chapter crowns heading", 95);
  CalmLibrarySurface(*heading, true);
  Copy("KAPITEL-KRONEN & BOSS-BÜHNEN", *heading, 27, 0.04f, 0.1f, 0.92f, 0.8f, true, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  for (const ChapterMasteryRule& rule : rules) ChapterCrownRow(*list, rule);
  ActionButton(
      "Zurück zum Fortschritt", *body, [this] { ProgressScreen(); }, 0, 0.02f, 1, 0.06f, false)
      ->Owner()
      .SetName("Trophies back");
}

void TikoGame::BuildTrophyVitrine(RectTransform& body) {
  // Clamps a local copy, so a preview rank of 0 shows Bronze and the stored value stays as it is.
  // The selector below compares against this clamped rank, so one of its four buttons is marked
  // whatever was stored.
  int rank = std::clamp(trophyPreviewRank, 1, 4);
  engine::Color accent = TikoRankStyle::Accent(rank);
  RectTransform* vitrine = FixedPanel("Trophy 3D vitrine", body, TikoMenuDesign::Surface, 0, 0.49f, 1, 0.36f);
  DressMenuSurface(*vitrine, true);
  RectTransform* stageRect = FixedPanel("3D Trophy stage", *vitrine, TikoMenuDesign::Inset, 0.03f, 0.23f, 0.43f, 0.72f);
  DressMenuSurface(*stageRect, false);
  RectTransform* seal = RectTransform::Of(*engine::Object::Create("Vitrine 3D Faust", &stageRect->Owner()));
  Anchor(*seal, 0.12f, 0.1f, 0.88f, 0.92f);
  // Keeps the seal square whatever shape the stage panel takes on a given screen.
  auto* fitter = seal->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  auto* trophy = seal->Owner().AddComponent<TikoTrophySeal>();
  trophy->Configure(rank, profile->reducedEffects);
  // The trophy is only for show, so touches pass through it.
  trophy->raycastTarget = false;
  // A step of 0.11 with a width of 0.103 leaves narrow gaps. The last button starts at 0.36 and
  // ends at 0.463, just short of the text column at 0.49.
  for (int j = 0; j < 4; ++j) {
    engine::Button* pick = ActionButton(
        RankNames[static_cast<std::size_t>(j)], *vitrine,
        [this, j] {
          // The choice is stored first because the rebuilt page reads it to pick the seal, the
          // accent colour, the title and the marked button. The index j is captured by value, as
          // the handler runs long after the loop has ended.
          trophyPreviewRank = j + 1;
          TrophyScreen();
        },
        0.03f + 0.11f * static_cast<float>(j), 0.055f, 0.103f, 0.135f, j + 1 == rank);
    pick->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(20);
  }
  MenuKicker("DEINE TROPHÄEN", *vitrine, 0.49f, 0.81f, 0.47f, 0.1f);
  // The first line follows the previewed rank, the second the player's XP, so switching ranks
  // changes the name but not the level.
  std::string title = ToUpperInvariant(Progression::MedalName(rank)) + "-FAUST\nLEVEL " +
                      std::to_string(Progression::Level(profile->xp));
  engine::Text* heading = Copy(title, *vitrine, 28, 0.49f, 0.61f, 0.47f, 0.19f, true, TextAnchor::MiddleLeft);
  heading->SetColor(accent);
  heading->Owner().SetName("Trophy title");
  BuildCareerFigures(*vitrine);
}

// Fills the lower right of the vitrine with four figures. Two are counted from the catalog on each
// build, the others come straight from the profile.
void TikoGame::BuildCareerFigures(RectTransform& vitrine) {
  CareerCounts counts = CountCareer();
  const std::array<std::pair<std::string, std::string>, 4> figures{{
      {"GEMEISTERT", std::to_string(counts.mastered) + " Songs"},
      {"DIAMANT", std::to_string(counts.diamonds) + " Siegel"},
      {"PERFECT+ REKORD", std::to_string(profile->maxPerfectPlus) + "× Lauf"},
      {"SERIE & GIGS",
       std::to_string(profile->streakDays) + " T. · " + std::to_string(profile->completedGigs) + " Gigs"},
  }};
  for (int k = 0; k < 4; ++k) {
    // A grid of two columns filled row by row: k % 2 picks the column and k / 2 the row. For k = 3
    // that gives x = 0.49 + 0.24 = 0.73 and y = 0.33 - 0.265 = 0.065.
    float x = 0.49f + 0.24f * static_cast<float>(k % 2), y = 0.33f - 0.265f * static_cast<float>(k / 2);
    RectTransform* panel =
        FixedPanel("Career stat " + std::to_string(k), vitrine, TikoMenuDesign::Inset, x, y, 0.227f, 0.235f);
    DressMenuSurface(*panel, false);
    const auto& [caption, value] = figures[static_cast<std::size_t>(k)];
    Copy(caption, *panel, 23, 0.07f, 0.55f, 0.86f, 0.36f, true, TextAnchor::MiddleLeft)->SetColor(muted);
    Copy(value, *panel, 27, 0.07f, 0.1f, 0.86f, 0.48f, true, TextAnchor::MiddleLeft)->SetColor(cream);
  }
}

// The held flag decides icon, colours and wording together. The reward is shown in both states,
// either as received or as still to be earned.
void TikoGame::AchievementRow(RectTransform& list, const TikoAchievement& achievement) {
  bool held = std::ranges::find(profile->achievements, achievement.Id) != profile->achievements.end();
  RectTransform* row = Row(list, "Achievement " + achievement.Id, 175);
  Glyph(held ? "medal-dot" : "lock", *row, held ? gold : muted, 0.04f, 0.32f, 0.09f, 0.4f);
  Copy(achievement.Title, *row, 30, 0.17f, 0.56f, 0.77f, 0.31f, true, TextAnchor::MiddleLeft)
      ->SetColor(held ? gold : cream);
  Copy(achievement.Hint, *row, 22, 0.17f, 0.27f, 0.77f, 0.26f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  std::string reward = std::to_string(achievement.Reward);
  Copy(held ? "✓ Erreicht · +" + reward + " V erhalten" : "Noch offen · +" + reward + " V", *row, 22, 0.17f, 0.06f,
       0.77f, 0.22f, false, TextAnchor::MiddleLeft)
      ->SetColor(held ? gold : muted);
  // Only rows already earned get the motion component, and none do when effects are reduced.
  if (held && !reducedEffects()) row->Owner().AddComponent<TikoMenuMotion>();
}

void TikoGame::ChapterCrownRow(RectTransform& list, const ChapterMasteryRule& rule) {
  int k = rule.Chapter;
  // A claimed stage stays met even if the current count is below the goal; an unclaimed one counts
  // as soon as the goal is reached.
  bool stageMet = profile->ChapterStageClaimed(k) || ChapterDone(k) >= ChapterGoals(k);
  bool crown = ChapterCrowned(k);
  engine::Color tone = BossTone(rule);
  // The crown takes precedence over the stage. A chapter with its stage met but no crown shows the
  // lock icon in gold.
  engine::Color state = crown ? tone : stageMet ? gold : muted;
  RectTransform* row = Row(list, "Chapter crown " + std::to_string(k), 190);
  Glyph(crown ? "medal-dot" : "lock", *row, state, 0.035f, 0.32f, 0.08f, 0.4f);
  Copy("Kapitel 0" + std::to_string(k) + " · " + rule.CrownTitle, *row, 26, 0.145f, 0.58f, 0.57f, 0.3f, true,
       TextAnchor::MiddleLeft)
      ->SetColor(crown ? tone : cream);
  Copy(rule.Title + " · " + std::to_string(ChapterGoldDone(k)) + "/" + std::to_string(ChapterSongCount(k)) +
           " Gold+ · „" + rule.BossTheme.Name + "“",
       *row, 20, 0.145f, 0.31f, 0.57f, 0.24f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
  // Stage and crown carry separate marks, so half-finished chapters read correctly: rewards of 20
  // and 50 with only the stage met give "✓ Etappe +20 V · ○ Krone +50 V". The first literal is
  // wrapped in a string because two character pointers cannot be joined with +.
  std::string rewards = std::string(stageMet ? "✓ Etappe +" : "○ Etappe +") + std::to_string(rule.StageRewardV) +
                        " V · " + (crown ? "★ Krone +" : "○ Krone +") + std::to_string(rule.BossRewardV) + " V";
  Copy(rewards, *row, 19, 0.145f, 0.07f, 0.57f, 0.22f, false, TextAnchor::MiddleLeft)->SetColor(state);
  // The button's handler keeps this pointer after the function returns, so the rule must live at
  // least as long as the button. That is why rows are built from the shared rules and not from a
  // temporary copy.
  const StageTheme* theme = &rule.BossTheme;
  // Needs the crown as well as the matching theme id, so the tick does not appear for a chapter
  // that is not crowned.
  bool active = crown && profile->stageTheme == theme->Id;
  engine::Button* preview = ActionButton(
      active ? "✓ Bühne aktiv" : "👁 3D-Bühne", *row, [this, theme] { PreviewStageTheme(theme); }, 0.73f, 0.22f,
      0.24f, 0.56f, crown);
  preview->Owner().SetName("Trophy preview boss stage " + theme->Id);
  preview->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(19);
}

// ---- Streak page ----

void TikoGame::StreakScreen() {
  // Shell can fail to give a body, and without a profile there is nothing to show; both cases
  // leave before any figure is read.
  RectTransform* body = Shell("Deine Tages-Serie", "streak", false);
  if (body == nullptr || profile == nullptr) return;
  Copy(std::to_string(profile->streakDays) + " TAGE IM FLOW", *body, 42, 0, 0.78f, 1, 0.08f, true,
       TextAnchor::MiddleCenter)
      ->SetColor(gold);
  Copy("Dein erster abgeschlossener Song des Tages zählt.\nEinmal pro Kalendertag · Training zählt nicht.", *body, 26,
       0.03f, 0.65f, 0.94f, 0.1f, false, TextAnchor::MiddleCenter)
      ->SetColor(muted);
  for (int d = 1; d <= 7; ++d) {
    // Four cards go in the first row and three in the second. Day 5 gives (5 - 1) % 4 = 0 and (5 -
    // 1) / 4 = 1, so it starts the second row at x = 0 and y = 0.35.
    float x = 0.25f * static_cast<float>((d - 1) % 4), y = 0.48f - 0.13f * static_cast<float>((d - 1) / 4);
    RectTransform* day = FixedPanel("Streak day " + std::to_string(d), *body, panelColor, x, y, 0.235f, 0.11f);
    FinishPanel(*day, false);
    Copy("TAG " + std::to_string(d) + "\n+" + std::to_string(BackstageRules::DayReward(d)) + " V", *day, 25, 0, 0, 1, 1,
         true, TextAnchor::MiddleCenter)
        ->SetColor(gold);
  }
  // The button exists only while the profile allows a rescue at this moment. Pressing it opens a
  // confirmation first; RescueStreak is merely passed along as the action to confirm.
  if (profile->CanRescue(profile->TimeSource().Now())) {
    ActionButton(
        "Serie mit 10 V retten", *body,
        [this] {
          ConfirmV("Tages-Serie retten", "Deinen verpassten Spieltag ausgleichen und die Serie fortsetzen?",
                   BackstageRules::RescueCost, [this] { RescueStreak(); });
        },
        0, 0.22f, 1, 0.065f, true)
        ->Owner()
        .SetName("Rescue streak");
  }
  // Created even when the message is empty, so the text object named here can be found on each
  // build of the page.
  engine::Text* message = Copy(backstageMessage, *body, 24, 0, 0.14f, 1, 0.06f, false, TextAnchor::MiddleCenter);
  message->SetColor(gold);
  message->Owner().SetName("Streak message");
  ActionButton(
      "Zurück zum Fortschritt", *body, [this] { ProgressScreen(); }, 0, 0.035f, 1, 0.065f, true)
      ->Owner()
      .SetName("Streak back");
}

void TikoGame::RescueStreak() {
  try {
    // Reads the clock again instead of reusing the time from when the page was built, as the
    // confirmation may have stayed open for a while. A false result is reported as too few V,
    // while an exception gets its own message below.
    backstageMessage =
        profile->RescueStreak(profile->TimeSource().Now(), true) ? "Serie gerettet." : "Dafür fehlen dir V.";
  } catch (const std::exception& error) {
    LogWarning(std::string("Serie nicht gerettet: ") + error.what());
    backstageMessage = "Speichern fehlgeschlagen · nichts abgezogen.";
  }
  // Runs after success, refusal and error alike. The rebuilt page shows the new message and checks
  // again whether the rescue is still on offer.
  StreakScreen();
}

}  // namespace tiko
