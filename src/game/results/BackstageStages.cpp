// The stage list of the studio's "Encore" and "Bühnen" tabs and of the page "stage-rewards": the
// quick pick of open themes, the chapter boss stages, and the level road to 50. Choosing a theme
// is a setting (no V involved); previewing one shows it on the stage without saving.

#include "core/progression/CurrencyRules.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// The last level with a row on the road. The heading and row name in BuildStageRewards spell out
// 50 themselves and must follow a change here.
constexpr std::int32_t kLastRewardLevel = 50;

engine::Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, 1}; }

engine::Text* CaptionOf(engine::Button& button) { return button.Owner().GetComponentInChildren<engine::Text>(true); }

// Returns the first theme unlocked at exactly this level, or null for a level that brings only V.
// Boss themes are not in this list and are never found here.
const StageTheme* ThemeOfLevel(std::int32_t level) {
  for (const StageTheme& theme : TikoStageThemes::All())
    if (theme.Level == level) return &theme;
  return nullptr;
}

}  // namespace

std::vector<const StageTheme*> TikoGame::OpenStageThemes() const {
  // Level themes come first, then boss themes whose stage is open. The pointers lead into the
  // theme and rule tables, not to copies, so both loops must go by reference.
  std::vector<const StageTheme*> open;
  std::int32_t level = profile->Level();
  for (const StageTheme& theme : TikoStageThemes::All())
    if (theme.Level <= level) open.push_back(&theme);
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All())
    if (profile->BossStageOpen(rule.BossTheme.Id)) open.push_back(&rule.BossTheme);
  return open;
}

void TikoGame::PreviewStageTheme(const StageTheme* theme) {
  // Null is allowed and does nothing, so callers may pass on a failed lookup.
  if (theme == nullptr || playing || preparing || profile == nullptr) return;
  // Only the preview id changes. The profile keeps its theme, which is how leaving the stage tab
  // can put the saved one back.
  previewedStageTheme = theme->Id;
  backstageMessage = "Bühnen-Vorschau · " + theme->Name + " (" + theme->Rank + ")";
  // From another page this does the work of OpenStageSettings itself: it notes the way back while
  // shellPage still names the old page, then picks the stage tab. Inside the studio the tab stays,
  // so a preview from the Encore tab does not jump away.
  if (!BackstageOpen()) {
    backstageOrigin = shellPage;
    backstageTab = 4;
  }
  BackstageScreen();
}

// Boss rows pass true, which drops a running preview in favour of the choice; the quick pick
// passes false and leaves the preview as it is.
void TikoGame::ChooseStageTheme(const std::string& id, bool endPreview) {
  if (profile == nullptr) return;
  if (endPreview) previewedStageTheme.clear();
  // Both fields get the same id. The lists here compare with stageTheme, so writing one without
  // the other would let them drift apart.
  profile->stageTheme = id;
  profile->equippedStageTheme = id;
  if (stage != nullptr) stage->SetTheme(id);
  // Saved as a setting, without BackstageAction or a confirmation, because no V is spent.
  SaveSettings();
  // Inside the studio the page is rebuilt on its current tab; from "stage-rewards" the choice
  // leads into the studio's stage tab.
  if (BackstageOpen()) return BackstageScreen();
  OpenStageSettings();
}

void TikoGame::BuildStageRewards(RectTransform& list) {
  // Comes before any row is built, because the boss rows read open stages and gold counts from the
  // profile.
  EnsureChapterMasterySettled();
  RectTransform* current = Row(list, "Bühnen-Designs", 120);
  Copy("DEINE BÜHNE", *current, 29, 0.04f, 0.5f, 0.92f, 0.42f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(TikoStageThemes::Find(profile->stageTheme).Name + " · ausgewählt", *current, 24, 0.04f, 0.1f, 0.92f, 0.38f,
       false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
  BuildStageQuickPick(list);
  RectTransform* bosses = Row(list, "Kapitel-Boss-Bühnen", 95);
  Copy("KAPITEL-BOSS-BÜHNEN · GOLD-KRONE", *bosses, 27, 0.04f, 0, 0.92f, 1, true, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All()) BuildBossStageRow(list, rule);
  RectTransform* road = Row(list, "Level-Belohnungen bis 50", 95);
  Copy("DEIN WEG BIS LEVEL 50", *road, 29, 0.04f, 0, 0.92f, 1, true, TextAnchor::MiddleLeft)->SetColor(gold);
  for (std::int32_t level = 1; level <= kLastRewardLevel; ++level) BuildLevelRewardRow(list, level);
}

void TikoGame::BuildStageQuickPick(RectTransform& list) {
  std::vector<const StageTheme*> themes = OpenStageThemes();
  // Two themes per row: five themes make three rows, the last with a single button in the left
  // slot. No open themes means no rows.
  for (std::size_t i = 0; i < themes.size(); i += 2) {
    RectTransform* row = Row(list, "Bühnen-Schnellauswahl", 125);
    // Stops at the end of the list, so an odd count does not read past it.
    for (std::size_t j = i; j < std::min(i + 2, themes.size()); ++j) {
      const StageTheme& theme = *themes[j];
      bool current = theme.Id == profile->stageTheme;
      // The left button covers 0.025 to 0.485 and the right one 0.515 to 0.975, which gives equal
      // margins and a gap of 0.03.
      engine::Button* button = ActionButton(
          current ? "✓ " + theme.Name : theme.Name, *row, [this, id = theme.Id] { ChooseStageTheme(id, false); },
          j == i ? 0.025f : 0.515f, 0.09f, 0.46f, 0.82f, current);
      button->Owner().SetName("Stage theme " + theme.Id);
      CaptionOf(*button)->SetFontSize(25);
      CaptionOf(*button)->SetBestFit(true, 21, 25);
    }
  }
}

void TikoGame::BuildBossStageRow(RectTransform& list, const ChapterMasteryRule& rule) {
  const StageTheme& theme = rule.BossTheme;
  bool open = profile->BossStageOpen(theme.Id), current = theme.Id == profile->stageTheme;
  // Marked as previewed only in the studio. The "stage-rewards" page shares this row but has no
  // window showing the preview.
  bool previewed = BackstageOpen() && theme.Id == previewedStageTheme;
  RectTransform* row = Row(list, "Boss stage reward " + std::to_string(rule.Chapter), 145);
  FixedPanel("Boss stage tone", *row, ToColor(theme.Tone()), 0.016f, 0.14f, 0.014f, 0.72f);
  engine::Text* title = Copy((open ? "★ " : "🔒 ") + theme.Name + " · " + theme.Rank, *row, 24, 0.05f, 0.5f, 0.5f, 0.4f,
                             true, TextAnchor::MiddleLeft);
  title->SetColor(open || previewed ? ToColor(theme.Tone()) : cream);
  // Progress in one line: chapter 2 with 3 of 8 songs at gold or better reads "Kap. 02 (…) · 3/8
  // Gold+", followed by the V the boss brings.
  std::string line = "Kap. 0" + std::to_string(rule.Chapter) + " (" + rule.Title + ") · " +
                     std::to_string(profile->ProfileChapterGoldCount(rule.Chapter, &catalog.songs)) + "/" +
                     std::to_string(profile->ProfileChapterSongCount(rule.Chapter, &catalog.songs)) + " Gold+ · +" +
                     std::to_string(rule.BossRewardV) + " V";
  Copy(line, *row, 19, 0.05f, 0.12f, 0.5f, 0.36f, false, TextAnchor::MiddleLeft)->SetColor(muted);
  // The handler keeps the id and searches the rules again at the tap, because PreviewStageTheme
  // needs a pointer to the theme in its table.
  auto preview = [this, id = theme.Id] {
    for (const ChapterMasteryRule& r : TikoChapterMastery::All())
      if (r.BossTheme.Id == id) return PreviewStageTheme(&r.BossTheme);
  };
  // A locked stage can be looked at but not chosen: it gets one wide preview button, and the
  // return keeps the choose button below from being made.
  if (!open) {
    engine::Button* look = ActionButton(previewed ? "● In Vorschau" : "👁 3D-Vorschau", *row, preview, 0.65f, 0.18f,
                                        0.32f, 0.64f, previewed);
    look->Owner().SetName("Preview boss stage " + theme.Id);
    CaptionOf(*look)->SetFontSize(19);
    return;
  }
  engine::Button* look =
      ActionButton(previewed ? "● Vorschau" : "👁 Vorschau", *row, preview, 0.57f, 0.18f, 0.19f, 0.64f, previewed);
  look->Owner().SetName("Preview boss stage " + theme.Id);
  CaptionOf(*look)->SetFontSize(18);
  // Passing true ends any preview, so the stage shows the chosen theme even if another was being
  // previewed.
  engine::Button* choose = ActionButton(
      current ? "✓ Aktiv" : "Wählen", *row, [this, id = theme.Id] { ChooseStageTheme(id, true); }, 0.77f, 0.18f, 0.2f,
      0.64f, current);
  choose->Owner().SetName("Stage theme " + theme.Id);
  CaptionOf(*choose)->SetFontSize(20);
}

void TikoGame::BuildLevelRewardRow(RectTransform& list, std::int32_t level) {
  const StageTheme* theme = ThemeOfLevel(level);
  // A level with a theme needs a second line for its name and rank, hence the taller row.
  RectTransform* row = Row(list, "Level reward " + std::to_string(level), theme != nullptr ? 130 : 84);
  bool reached = profile->Level() >= level;
  // Level 1 is the starting credit, written out as text; from level 2 on the amount comes from
  // CurrencyRules.
  std::string reward =
      level == 1 ? "30 V Startguthaben" : "+" + std::to_string(CurrencyRules::LevelReward(level)) + " V";
  // For a player at level 9, level 7 starts with "✓ 7" in gold and level 12 with "LVL 12" in
  // cream.
  std::string line = (reached ? "✓ " : "LVL ") + std::to_string(level) + "   " + reward;
  // With a theme the line moves to the upper half and leaves the lower part to the theme's name;
  // without one it takes the full height.
  float y = theme != nullptr ? 0.5f : 0, h = theme != nullptr ? 0.45f : 1;
  Copy(line, *row, 25, 0.04f, y, 0.92f, h, true, TextAnchor::MiddleLeft)->SetColor(reached ? gold : cream);
  if (theme != nullptr)
    Copy(theme->Name + " · " + theme->Rank, *row, 23, 0.04f, 0.08f, 0.92f, 0.4f, false, TextAnchor::MiddleLeft)
        ->SetColor(muted);
}

void TikoGame::StageRewardsScreen() {
  // The page name differs from "backstage", so BackstageOpen is false here: previewing or choosing
  // a theme from this list takes the player into the studio.
  RectTransform* body = Shell("Deine Bühnen", "stage-rewards", false);
  if (body == nullptr || profile == nullptr) return;
  BuildStageRewards(*Scroller(*body, 0.105f, 0.87f));
  ActionButton(
      "Zurück zum Fortschritt", *body, [this] { ProgressScreen(); }, 0, 0.025f, 1, 0.065f, true);
}

}  // namespace tiko
