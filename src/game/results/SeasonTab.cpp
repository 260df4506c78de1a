// The progress page's season tab: the pass card, the week's four season tasks, how points are
// collected and the thirty reward tiers. It only reads the season and weekly rules.

#include <algorithm>
#include <cmath>

#include "base/Clock.h"
#include "core/progression/WeeklyRules.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/SeasonRules.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

// The season tab is built from top to bottom as rows in one list. BuildSeasonTab reads the season
// progress once and shares it between the pass card and the tier rows, so both show the same
// points. BuildSeasonWeek takes its own time and calls EnsureWeekly before it reads the weekly
// counts. Inside the week card, positions are given in units of a 650-unit design height and
// turned into fractions by DesignY, whatever the row's real height.
constexpr float DesignHeight = 650;

// A box of the week card given by its top offset and height in design units.
float DesignY(float top, float height) { return 1 - (top + height) / DesignHeight; }

}  // namespace

// Points collected inside the current tier. With the card's 100 points a tier, 250 gives 50, and
// negative points count as 0. A finished pass returns a whole tier instead of the remainder, which
// could be 0 and would empty the bar.
int TikoGame::SeasonPointsInTier(int points) {
  return SeasonRules::Tier(points) >= SeasonRules::Tiers ? SeasonRules::PointsPerTier
                                                         : std::max(0, points) % SeasonRules::PointsPerTier;
}

void TikoGame::BuildSeasonCard(engine::RectTransform& list, const TikoSeasonProgress& progress, const DateTime& now) {
  int tier = SeasonRules::Tier(progress.points);
  int within = SeasonPointsInTier(progress.points);
  bool complete = tier >= SeasonRules::Tiers;
  int days = SeasonRules::DaysLeft(now);
  engine::RectTransform* row = Row(list, "Season pass card", 330);
  DressMenuSurface(*row, true);
  MenuKicker("SEASON " + std::to_string(progress.season) + " · GRATIS-PASS", *row, 0.05f, 0.82f, 0.6f, 0.11f);
  engine::Text* left =
      LibraryCopy("Noch " + std::to_string(days) + " Tage", *row, 23, 0.62f, 0.82f, 0.33f, 0.11f, false);
  left->SetColor(muted);
  left->SetAlignment(engine::TextAnchor::MiddleRight);
  LibraryCopy(std::string(SeasonRules::Name(progress.season)), *row, 40, 0.05f, 0.6f, 0.9f, 0.2f, true)->SetColor(gold);
  // The 30 and the 100 are plain text and have to stay in step with SeasonRules::Tiers and
  // PointsPerTier.
  std::string state = complete ? "Stufe 30 / 30 · Season geschafft"
                               : "Stufe " + std::to_string(tier) + " / 30 · " + std::to_string(within) + " / 100 SP";
  LibraryCopy(state, *row, 27, 0.05f, 0.43f, 0.9f, 0.15f, false)->SetColor(cream);
  FillBar(*row, "Season tier track", "Season tier progress", TikoMenuDesign::Inset, 0.05f, 0.33f, 0.9f, 0.06f,
          ShareOf(within, SeasonRules::PointsPerTier));
  // The label of tier + 1 is asked for only while the pass is unfinished, so it never goes past
  // the last tier.
  std::string next =
      complete ? "Alle Belohnungen erhalten · neue Season in " + std::to_string(days) + " Tagen"
               : "Als Nächstes · Stufe " + std::to_string(tier + 1) + ": " + SeasonRules::RewardLabel(tier + 1);
  engine::Text* nextText = LibraryCopy(next, *row, 24, 0.05f, 0.07f, 0.9f, 0.2f, false);
  nextText->SetColor(gold);
  nextText->SetBestFit(true, 18, 24);
}

// Draws one task from finished values: it decides nothing about progress, and done changes only
// the look. The caller has to pass a status and fill that agree with it.
void TikoGame::SeasonWeekTask(engine::RectTransform& card, int task, const std::string& label, bool done,
                              const std::string& status, double fill, int points) {
  std::string n = std::to_string(task);
  // Tasks are 112 units high with a 12-unit gap. Task 3 starts at 457 and ends at 569, just above
  // the bonus line at 585, so a fifth task would not fit.
  float top = 85 + 124 * static_cast<float>(task);
  engine::RectTransform* panel = FixedPanel("Season week task " + n, card, {0.1176f, 0.0863f, 0.0588f, 1}, 0.038f,
                                            DesignY(top, 112), 0.924f, 112 / DesignHeight);
  FlatSketchSurface(*panel, {0.1176f, 0.0863f, 0.0588f, 1});
  if (done) {
    Outline(*panel, gold, 1.6129f, 11.2903f);
    // The check mark's panel covers the whole task, while the open box below has a small panel of
    // its own.
    engine::RectTransform* check = FixedPanel("Season week task check " + n, *panel, {0, 0, 0, 0}, 0, 0, 1, 1);
    check->Owner().AddComponent<TikoCheckMark>()->SetColor(gold);
  } else {
    Outline(*panel, {0.2039f, 0.2824f, 0.3529f, 1}, 1.6129f, 11.2903f);
    engine::RectTransform* open =
        FixedPanel("Season week task open " + n, *panel, {0, 0, 0, 0}, 0.036f, 0.3571f, 0.0463f, 0.3214f);
    Outline(*open, muted, 3.2258f, 14.5161f);
  }
  engine::Text* title = LibraryCopy(label, *panel, 26, 0.1131f, 0.5536f, 0.7121f, 0.3393f, true);
  title->SetBestFit(true, 18, 26);
  title->SetColor(done ? gold : cream);
  LibraryCopy(status, *panel, 23, 0.1131f, 0.1786f, 0.3111f, 0.3036f, false)->SetColor(done ? gold : muted);
  engine::Text* sp =
      LibraryCopy("+" + std::to_string(points) + " SP", *panel, 26, 0.7609f, 0.5536f, 0.2057f, 0.3393f, true);
  sp->SetColor(gold);
  sp->SetAlignment(engine::TextAnchor::MiddleRight);
  FillBar(*panel, "Season week task bar " + n, "Season week task fill " + n, {0.2353f, 0.1804f, 0.1333f, 1}, 0.4242f,
          0.1964f, 0.5424f, 0.125f, fill);
}

void TikoGame::BuildSeasonWeek(engine::RectTransform& list) {
  DateTime now = profile->TimeSource().UtcNow();
  // This has to run before the counts, the radio time and the paid flags are read below.
  profile->EnsureWeekly(now);
  const TikoWeeklyProgress& week = profile->weekly;
  engine::RectTransform* card = Row(list, "Season week tasks", 524);
  FlatSketchSurface(*card, {0.0863f, 0.0627f, 0.0431f, 0.9804f});
  Outline(*card, gold, 2.4194f, 14.5161f);
  LibraryCopy("DEINE WOCHE · 4 AUFGABEN", *card, 27, 0.0499f, DesignY(18, 42), 0.62f, 42 / DesignHeight, true)
      ->SetColor(gold);
  int days = SeasonWeekRules::DaysLeft(now);
  engine::Text* left = LibraryCopy("noch " + std::to_string(days) + (days == 1 ? " Tag" : " Tage"), *card, 23, 0.55f,
                                   DesignY(20, 40), 0.3906f, 40 / DesignHeight, false);
  left->SetColor(muted);
  left->SetAlignment(engine::TextAnchor::MiddleRight);
  // The goals take the slots from 0 upwards and the radio task is fixed at slot 3, so the layout
  // relies on GoalCount being 3.
  for (int i = 0; i < WeeklyRules::GoalCount; ++i) {
    bool done = profile->WeekGoalDone(i);
    int target = WeeklyRules::Targets[static_cast<std::size_t>(i)];
    int count = week.Count(i);
    // The shown count is capped at the target: 7 of 5 would read "5 / 5". Once a goal is done,
    // text and bar no longer depend on the count.
    SeasonWeekTask(*card, i, std::string(SeasonWeekRules::Labels[static_cast<std::size_t>(i)]), done,
                   done ? "geschafft" : std::to_string(std::min(count, target)) + " / " + std::to_string(target),
                   done ? 1 : ShareOf(count, target), SeasonWeekRules::GoalPoints);
  }
  // Only whole minutes count, kept between 0 and 3: 150 seconds give 2, and the bar is filled from
  // that 2 as well. Whether the task is done depends on radioPaid, not on this number.
  int minutes = static_cast<int>(std::min(3.0, std::floor(std::max(0.0, week.radioSeconds) / 60)));
  SeasonWeekTask(*card, 3, "NEU · 3 Minuten Radio-Jam", week.radioPaid,
                 week.radioPaid ? "geschafft" : std::to_string(minutes) + " / 3 Min.",
                 week.radioPaid ? 1 : ShareOf(minutes, 3), SeasonWeekRules::RadioPoints);
  std::string bonus = std::to_string(SeasonWeekRules::BonusV);
  LibraryCopy(week.bonusPaid || profile->WeekAllDone() ? "✓ Alle 4 geschafft · +" + bonus + " V Wochenbonus erhalten"
                                                       : "Alle 4 geschafft: +" + bonus + " V Wochenbonus",
              *card, 24, 0.0499f, DesignY(585, 40), 0.9f, 40 / DesignHeight, true)
      ->SetColor(gold);
}

void TikoGame::BuildSeasonExplained(engine::RectTransform& list) {
  engine::RectTransform* row = Row(list, "Season points explained", 205);
  LibraryCopy("SO SAMMELST DU SEASON-PUNKTE", *row, 24, 0.05f, 0.76f, 0.9f, 0.17f, true)->SetColor(gold);
  // These figures are written out, not read from the rules, so a change to the season or weekly
  // points has to be carried over here by hand.
  engine::Text* lines = LibraryCopy(
      "Song ab 50 %: 20 SP · +5 SP je Medaillen-Stufe\nErster Song des Tages +20 · Tages-Gig +20 · Wochenaufgabe "
      "+30/+40\nRadio-Jam: 8 SP je aktive Minute (bis 120)",
      *row, 22, 0.05f, 0.08f, 0.9f, 0.64f, false);
  lines->SetColor(cream);
  lines->SetBestFit(true, 17, 22);
}

void TikoGame::SeasonTierRow(engine::RectTransform& list, const TikoSeasonProgress& progress, int k) {
  int tier = SeasonRules::Tier(progress.points);
  // A tier counts as received if the points reach it or if it is listed in the progress.
  bool received = tier >= k || std::ranges::find(progress.tiers, k) != progress.tiers.end();
  // The next tier to reach. On a finished pass no row matches, because tier + 1 lies past the last
  // one.
  bool focal = k == tier + 1;
  bool room = !SeasonRules::RewardRoom(k).empty();
  bool fifth = k % 5 == 0;
  // A room reward sets the height first, then every fifth tier; the remaining rows are the lowest.
  engine::RectTransform* row = Row(list, "Season tier " + std::to_string(k), room ? 210.f : fifth ? 120.f : 96.f);
  if (focal || fifth) {
    DressMenuSurface(*row, focal);
    // The tint follows DressMenuSurface so that it also reaches finishes added there. Rows that
    // are neither next nor a fifth tier stay undressed.
    for (TikoPanelFinish* finish : row->Owner().GetComponentsInChildren<TikoPanelFinish>(true))
      finish->SetColor(focal ? gold : TikoMenuDesign::Hairline);
  }
  engine::Color stufe = focal || received ? gold : cream;
  std::string label = SeasonRules::RewardLabel(k);
  if (room) {
    engine::RectTransform* frame =
        FixedPanel("Season room frame " + std::to_string(k), *row, {0, 0, 0, 0}, 0.03f, 0.08f, 0.3f, 0.84f);
    std::string id(SeasonRules::RewardRoom(k));
    // The ratio of 1.25 matches the 400 by 320 size, so change them together.
    RoomPicture(*frame, "Season room " + id, id, 1.25f, 400, 320);
    LibraryCopy("Stufe " + std::to_string(k), *row, 28, 0.36f, 0.6f, 0.3f, 0.3f, true)->SetColor(stufe);
  } else {
    LibraryCopy("Stufe " + std::to_string(k), *row, fifth ? 28 : 25, 0.05f, 0.52f, 0.525f, 0.38f, true)
        ->SetColor(stufe);
  }
  // This is both the starting size and the upper limit for best fit, which may shrink a long label
  // to 16.
  int size = room || fifth ? (room ? 24 : 25) : 22;
  engine::Text* reward = room ? LibraryCopy(label, *row, size, 0.36f, 0.1f, 0.59f, 0.46f, false)
                              : LibraryCopy(label, *row, size, 0.05f, 0.12f, 0.6f, 0.38f, false);
  reward->SetBestFit(true, 16, size);
  reward->SetColor(received ? cream : muted);
  // Received wins over next. With 250 points at 100 a tier, row 3 says 50 SP are missing, while
  // row 4 shows its total of 400 SP, not the distance to it.
  std::string status =
      received ? "✓ Erhalten"
      : focal ? "▶ " + std::to_string(SeasonRules::PointsPerTier - SeasonPointsInTier(progress.points)) + " SP fehlen"
              : "○ " + std::to_string(k * SeasonRules::PointsPerTier) + " SP";
  engine::Text* state = room ? LibraryCopy(status, *row, 22, 0.66f, 0.6f, 0.31f, 0.3f, focal || received)
                             : LibraryCopy(status, *row, 22, 0.66f, 0.2f, 0.31f, 0.6f, focal || received);
  state->SetAlignment(engine::TextAnchor::MiddleRight);
  state->SetColor(focal || received ? gold : muted);
  state->Owner().SetName("Season tier status " + std::to_string(k));
}

void TikoGame::BuildSeasonTab(engine::RectTransform& list) {
  DateTime now = profile->TimeSource().UtcNow();
  // Held by value, so the profile calls made while the week card is built cannot replace the
  // progress the tier rows use.
  TikoSeasonProgress progress = profile->Season(now);
  BuildSeasonCard(list, progress, now);
  BuildSeasonWeek(list);
  BuildSeasonExplained(list);
  ProgressHeading(list, "BELOHNUNGEN",
                  "Gratis für alle · " + std::to_string(SeasonRules::TotalV()) + " V und zwei Hörräume in " +
                      std::to_string(SeasonRules::Tiers) + " Stufen");
  // Tiers count from 1 and the last one is included, as SeasonTierRow multiplies k by the points
  // per tier.
  for (int k = 1; k <= SeasonRules::Tiers; ++k) SeasonTierRow(list, progress, k);
}

}  // namespace tiko
