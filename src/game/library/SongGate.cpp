// The page a locked song shows in place of a start: what opens it, how far the player is, and the
// ways on (the goal song, the chapter, the progress page, back).

#include <algorithm>

#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

// Turns the unlock rules into a page: a progress share, a line of figures and buttons that lead
// on. Start requests for a song that is not open end in SongGate, which lays out the page and lets
// GateRequirement draw the card with the text and the bar. GateProgress and GateProgressText use
// the same two cases and the same required chapter, so a change to one belongs in the other as
// well. The figures are read once, while the page is built.
std::string TwoDigits(int value) { return NumberFormat::Invariant().Format(value, "00"); }

}  // namespace

// Songs without an unlock level count the starter clears alone, so 2 of 3 fill two thirds. With
// one, the chapter's goals and the player's level weigh half each: 1 of 4 goals and level 6 of 10
// give 0.125 + 0.3 = 0.425.
double TikoGame::GateProgress(const Song& song) const {
  double p;
  if (song.unlockLevel <= 0) {
    p = profile->ChapterClears() / 3.0;
  } else {
    // Looks at the chapter before the song's own, but never below 1: songs of chapters 1 and 2
    // both point to chapter 1.
    int required = std::max(SongChapter(song) - 1, 1);
    // Starting with 0.5 keeps the division in floating point, and the lower bound of 1 avoids
    // dividing by zero for a chapter without songs.
    double goals = 0.5 * ChapterDone(required) / std::max(1, ChapterGoals(required));
    double level = 0.5 * std::clamp(static_cast<double>(profile->Level()) / song.unlockLevel, 0.0, 1.0);
    p = goals + level;
  }
  return std::clamp(p, 0.0, 1.0);
}

std::string TikoGame::GateProgressText(const Song& song) const {
  if (song.unlockLevel <= 0)
    return "Start-Ziele (mind. 50 %): " + std::to_string(profile->ChapterClears()) + " / 3 Songs geschafft";
  int required = std::max(SongChapter(song) - 1, 1);
  return "Kapitel " + TwoDigits(required) + ": " + std::to_string(ChapterDone(required)) + " / " +
         std::to_string(ChapterGoals(required)) + " Ziele  ·  Dein Level: " + std::to_string(profile->Level()) + " / " +
         std::to_string(song.unlockLevel);
}

void TikoGame::SongGate(const Song& shown) {
  if (songPreview != nullptr) songPreview->Stop(true);
  const Song song = shown;  // the page outlives the caller's reference
  engine::RectTransform* page = Shell("Song noch gesperrt", "songgate", false);
  if (page == nullptr) return;
  int required = std::max(SongChapter(song) - 1, 1);
  engine::RawImage* cover = CoverArt(*page, song, 0.26f, 0.545f, 0.48f, 0.265f);
  cover->SetColor({0.54f, 0.58f, 0.61f, 1});
  // The cover sits in a mount inside its bounds; the badge lies on the bounds, over the picture.
  GateBadge(*engine::RectTransform::Of(*cover->Owner().Parent()->Parent()));
  engine::Text* title =
      Copy(song.title, *page, 40, 0.03f, 0.47f, 0.94f, 0.058f, true, engine::TextAnchor::MiddleCenter);
  title->SetBestFit(true, 28, 40);
  Copy("KAPITEL " + TwoDigits(SongChapter(song)) + " · FREISCHALTUNG", *page, 21, 0, 0.432f, 1, 0.034f, true,
       engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  GateRequirement(*page, song);
  // The search calls SongOpen, which may open songs and save the profile on the way. It gives -1
  // when no song is open; the page then has no goal button.
  int goal = ChapterGoalIndex(song);
  if (goal >= 0) {
    const std::string goalTitle = catalog.songs[static_cast<std::size_t>(goal)].title;
    engine::Button* toGoal = ActionButton(
        "Zum Ziel-Song wechseln: " + goalTitle + "  ›", *page, [this, goal] { SelectSong(goal); }, 0, 0.138f, 1, 0.068f,
        true);
    toGoal->Owner().SetName("Select chapter goal song");
    engine::Text* caption = toGoal->Owner().GetComponentInChildren<engine::Text>();
    caption->SetFontSize(24);
    caption->SetBestFit(true, 18, 24);
  }
  GateButton(
      "Kapitel " + TwoDigits(required) + " ansehen", *page, [this, required] { ChapterDetail(required); },
      {0, 0.066f, 0.485f, 0.056f}, 22);
  GateButton(
      "Zum Fortschritt", *page, [this] { ProgressScreen(); }, {0.515f, 0.066f, 0.485f, 0.056f}, 22);
  GateButton(
      "Zurück", *page, [this] { ReturnToSongOrigin(); }, {0, 0.004f, 1, 0.05f}, 24);
}

void TikoGame::GateBadge(engine::RectTransform& cover) {
  engine::RectTransform* badge =
      FixedPanel("Gate lock badge", cover, {0.016f, 0.025f, 0.032f, 0.95f}, 0.06f, 0.06f, 0.88f, 0.24f);
  FinishPanel(*badge, false);
  // The badge takes no taps itself.
  badge->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  Glyph("lock", *badge, gold, 0.05f, 0.18f, 0.14f, 0.64f);
  Copy("NOCH GESPERRT", *badge, 18, 0.23f, 0.16f, 0.73f, 0.68f, true, engine::TextAnchor::MiddleLeft)->SetColor(gold);
}

void TikoGame::GateRequirement(engine::RectTransform& page, const Song& song) {
  engine::RectTransform* card = FixedPanel("Unlock requirement card", page, panelColor, 0, 0.228f, 1, 0.19f);
  Copy("VORAUSSETZUNG ZUM FREISPIELEN", *card, 19, 0.045f, 0.76f, 0.91f, 0.18f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  engine::Text* goal =
      Copy(SongGoal(song), *card, 25, 0.045f, 0.48f, 0.91f, 0.26f, true, engine::TextAnchor::MiddleLeft);
  goal->SetBestFit(true, 19, 25);
  Copy(GateProgressText(song), *card, 21, 0.045f, 0.22f, 0.91f, 0.22f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(cream);
  engine::RectTransform* track =
      FixedPanel("Gate progress track", *card, {0.18f, 0.22f, 0.24f, 1}, 0.045f, 0.09f, 0.91f, 0.055f);
  auto p = static_cast<float>(GateProgress(song));
  // The fill is a child of the track, so its width is a share of the track: 0.425 covers 42.5 %.
  // GateProgress keeps the value between 0 and 1, so the bar cannot run past the end.
  FixedPanel("Gate progress fill", *track, gold, 0, 0, p, 1);
}

void TikoGame::GateButton(const std::string& text, engine::RectTransform& page, std::function<void()> action, Box box,
                          int size) {
  engine::Button* button = ActionButton(text, page, std::move(action), box.x, box.y, box.width, box.height, false);
  button->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(size);
}

}  // namespace tiko
