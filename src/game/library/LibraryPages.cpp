// The song library's pages as far as the shell needs them now: home, welcome, collection and the
// song pages as plain pages through Shell. The full library replaces them under the same names.

#include <algorithm>

#include "base/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::MainMenu() {
  // An uncredited result holds the player on its save page.
  if (resultSavePending) return ResultSaveScreen(false);
  engine::RectTransform* content = Shell("", "home", true);
  if (stage != nullptr) stage->EnterMenu();  // the stage turns into the menu view behind home
  homeBody = content;
  homePlacements.clear();
  homeCoverColumn = FixedPanel("Home cover column", *content, {0, 0, 0, 0}, 0.0f, 0.1f, 0.48f, 0.86f);
  homePlayColumn = FixedPanel("Home play column", *content, {0, 0, 0, 0}, 0.52f, 0.1f, 0.48f, 0.86f);
  heroCarousel = FixedPanel("Hero carousel", *content, TikoMenuDesign::Focal, 0.06f, 0.42f, 0.88f, 0.36f);
  FinishPanel(*heroCarousel, true);
  homeLowerGlass = FixedPanel("Home lower glass", *content, TikoMenuDesign::Inset, 0.06f, 0.12f, 0.88f, 0.26f);
  engine::Text* title =
      Copy(TikoBranding::Title(), *content, 56, 0.06f, 0.86f, 0.88f, 0.07f, true, engine::TextAnchor::MiddleLeft);
  title->SetColor(gold);
  title->Owner().AddComponent<TikoBrandingLabel>();
  HomePlace(engine::RectTransform::Of(title->Owner()), false, 0.04f, 0.84f, 0.92f, 0.1f);
  const Song* song = catalog.songs.empty() ? nullptr
                                           : &catalog.songs[static_cast<std::size_t>(std::clamp<std::int32_t>(
                                                 songIndex, 0, static_cast<std::int32_t>(catalog.songs.size()) - 1))];
  std::string songTitle = song != nullptr ? song->title : "Kein Song";
  engine::Text* selected =
      Copy(songTitle, *heroCarousel, 44, 0.06f, 0.55f, 0.88f, 0.2f, true, engine::TextAnchor::MiddleCenter);
  selected->Owner().SetName("Selected song");
  HomePlace(heroCarousel, true, 0.04f, 0.2f, 0.92f, 0.6f);
  engine::Text* level = Copy(difficultyNames[static_cast<std::size_t>(difficulty)], *homeLowerGlass, 32, 0.06f, 0.8f,
                             0.88f, 0.18f, false, engine::TextAnchor::MiddleCenter);
  level->SetColor(muted);
  if (song != nullptr) HeroPlay(*song);
  if (songOrigin != "home")
    ActionButton(
        "‹ " + SongReturnLabel(), *homeLowerGlass, [this] { ReturnToSongOrigin(); }, 0.06f, 0.1f, 0.88f, 0.35f, false);
  ReflowHome();
}

void TikoGame::HeroPlay(const Song& song) {
  // The hero's main action until the full hero lands: one download button and its goal line.
  engine::Button* play = ActionButton(
      HeroActionLabel(song), *homeLowerGlass, [this] { StartSelected(false, false); }, 0.06f, 0.5f, 0.88f, 0.28f, true);
  play->Owner().SetName("Hero play");
  BindDownloadButton(*play, song, true);
  homeGoalLine =
      Copy(downloadMessage, *homeLowerGlass, 24, 0.06f, 0.0f, 0.88f, 0.1f, false, engine::TextAnchor::MiddleCenter);
  homeGoalLine->Owner().SetName("Hero goal line");
  homeGoalLine->SetColor(muted);
  UpdateAccessButtons();
}

void TikoGame::Welcome() {
  engine::RectTransform* content = Shell("Dein erster Auftritt", "welcome", false);
  Copy("Willkommen bei " + TikoBranding::Title() + ".", *content, 40, 0.06f, 0.6f, 0.88f, 0.2f, true,
       engine::TextAnchor::MiddleCenter);
  ActionButton(
      "Los geht's", *content, [this] { MainMenu(); }, 0.1f, 0.3f, 0.8f, 0.08f, true);
}

void TikoGame::CloseExplore() { exploreOrigin == "collection" ? Collection() : MainMenu(); }
void TikoGame::Discovery() { PlainPage("discovery", "Musik entdecken"); }
void TikoGame::ExploreScreen() { PlainPage("explore", "Entdecken & Meistern"); }
void TikoGame::PauseSongbook() {}
void TikoGame::StopSongbook() {}
void TikoGame::CaptureCoverLink(const std::string& page) { (void)page; }
void TikoGame::CancelCoverLink() {}

void TikoGame::ClosePlaySetupIfOpen() {
  if (playSetupOverlay != nullptr) engine::Object::Destroy(&playSetupOverlay->Owner());
  playSetupOverlay = nullptr;
}

}  // namespace tiko
