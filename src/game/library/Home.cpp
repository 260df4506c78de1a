// The home page: the selected song as the middle card of three covers over the stage's menu view,
// its record, setup and goal lines, play and practice, and the first-run welcome page.

#include <algorithm>

#include "base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoAlbumBackdropVeil.h"
#include "game/library/TikoCoverGesture.h"
#include "game/library/TikoHeroCaptionMotion.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoPlaySetupMotion.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {

namespace {

constexpr engine::Color kCoverControls{0.025f, 0.035f, 0.039f, 0.84f};
constexpr engine::Color kLinksFace{0.12f, 0.16f, 0.18f, 0.98f};
constexpr engine::Color kLockBadge{0.016f, 0.025f, 0.032f, 0.95f};
constexpr engine::Color kQuietFace{0.055f, 0.066f, 0.071f, 0.8f};
// Indexed by step + 1, so the order must stay previous, middle, next.
constexpr const char* kCoverNames[] = {"Previous cover", "Hero cover", "Next cover"};

}  // namespace

// Opens the home page, or only refreshes it when it is already on screen and no run is active or
// being prepared. A full build creates the widgets first, then wires and places them, and lets
// RefreshHero fill in the texts that were created empty.
void TikoGame::MainMenu() {
  // An uncredited result holds the player on its save page.
  if (resultSavePending) return ResultSaveScreen(false);
  EnsureChapterMasterySettled();
  // The page name alone is not enough: the carousel must also exist and be active for a refresh to
  // have something to work on.
  bool shown = heroCarousel != nullptr && heroCarousel->Owner().ActiveInHierarchy();
  if (shellPage == "home" && shown && !playing && !preparing) return RefreshHero();
  homeMode = 0;
  heroSongId.reset();
  // A run in progress ends here; a start still loading (one asked for before the boot's own home)
  // goes on.
  if (playing) StopGameplay();
  const Song* song = HeroSong();
  if (stage != nullptr && song != nullptr) stage->SetArtwork(SongArtwork(*song), song->accent);
  engine::RectTransform* page = Shell("TIKO", "home", true);
  if (stage != nullptr) stage->EnterMenu();  // the stage turns into the menu view behind home
  homeBody = page;
  homeLowerGlass = FixedPanel("Home lower glass", *page, {0, 0, 0, 0}, -0.025f, 0.089f, 1.05f, 0.48f);
  // The build order matters from here on. BuildCoverBadges needs the middle card from
  // BuildHeroCovers, WireHeroCarousel needs the carousel and the title and record lines from
  // BuildHeroActions, and PrepareHomeLayout collects the widgets of the steps before it.
  BuildHomeHeader(*page);
  BuildHeroCovers(*page);
  BuildCoverControls(*page);
  BuildCoverBadges();
  BuildHeroActions(*page);
  BuildHomeLinks(*page);
  WireHeroCarousel(*page);
  PrepareHomeLayout(*page);
  RefreshHero();
  CompleteCoverLink(heroArt[1]);
}

// Keeps pointers to the level caption and the currency badge. They belong to the page, and
// ClearHomeWidgets drops them.
void TikoGame::BuildHomeHeader(engine::RectTransform& page) {
  FixedPanel("Header brass rule", page, TikoMenuDesign::Hairline, -0.03f, 0.918f, 1.06f, 0.0012f);
  engine::Text* brand =
      Copy(TikoBranding::Title(), page, 30, 0, 0.93f, 0.53f, 0.05f, true, engine::TextAnchor::MiddleLeft);
  brand->Owner().AddComponent<TikoBrandingLabel>();
  engine::Button* level = ActionButton(
      "LVL " + std::to_string(profile->Level()), page, [this] { ProgressScreen(); }, 0.54f, 0.935f, 0.14f, 0.041f,
      false);
  level->Owner().SetName("Home level");
  CaptionSize(*level, 26);
  heroLevelLabel = level->Owner().GetComponentInChildren<engine::Text>(true);
  currencyHeader = CurrencyBadge(page, 0.7f, 0.936f, 0.155f);
  IconButton(
      "Einstellungen", "settings", page, [this] { Settings(); }, 0.87f, 0.93f, 0.13f, 0.05f);
}

// Lays the veil behind the carousel, then builds the three cards from left to right.
void TikoGame::BuildHeroCovers(engine::RectTransform& page) {
  engine::RectTransform* shade =
      FixedPanel("Album presentation shade", page, {0, 0, 0, 0}, -0.06f, 0.565f, 1.12f, 0.355f);
  heroAlbumVeil = engine::RectTransform::Of(*engine::Object::Create("Warm album veil", &shade->Owner()));
  Anchor(*heroAlbumVeil, 0, 0, 1, 1);
  // The veil is decoration and must not catch touches.
  heroAlbumVeil->Owner().AddComponent<TikoAlbumBackdropVeil>()->raycastTarget = false;
  engine::RectTransform* track = FixedPanel("Hero carousel", page, {0, 0, 0, 0}, -0.055f, 0.575f, 1.11f, 0.345f);
  // The side cards reach far beyond the track, from -0.57 to 0.27 and from 0.73 to 1.57 of its
  // width, so they are clipped at its edges.
  track->Owner().AddComponent<engine::RectClip>();
  heroCarousel = track->Owner().AddComponent<TikoHeroCarousel>();
  heroCarousel->Reduced = reducedEffects();
  for (int step = -1; step <= 1; ++step) BuildCoverMount(*track, step);
  // Handed over after the loop because BuildCoverMount fills both arrays; earlier the carousel
  // would get unfilled entries.
  heroCarousel->Cards = heroCards;
  heroCarousel->Shades = heroShades;
  // The middle card draws above its neighbours.
  if (heroCards[1] != nullptr) heroCards[1]->Owner().SetAsLastSibling();
}

// Connects the carousel to the selection and to the captions. A completed step goes to
// SelectHeroStep, while the progress of a movement lets the title and record lines travel along
// with the covers. It must run after BuildHeroActions, since a line that does not exist yet is
// left out of the moving captions.
void TikoGame::WireHeroCarousel(engine::RectTransform& page) {
  heroCarousel->Selected.Subscribe([this](int step) { SelectHeroStep(step); });
  heroCaption = page.Owner().AddComponent<TikoHeroCaptionMotion>();
  heroCaption->Reduced = reducedEffects();
  std::vector<engine::RectTransform*> captions;
  for (engine::Text* line : {heroTitle, heroRecord})
    if (line != nullptr) captions.push_back(engine::RectTransform::Of(line->Owner()));
  heroCaption->Configure(captions);
  heroCarousel->Progress.Subscribe([this](float progress) {
    if (heroCaption != nullptr) heroCaption->Travel(progress);
  });
}

// Lets other code finish a selection still under way on the carousel. On other pages it has no
// effect.
void TikoGame::CompleteHeroSelection() {
  if (shellPage == "home" && heroCarousel != nullptr) heroCarousel->CompleteSelection();
}

// Translates touches on one cover into carousel calls. Drags and flicks act on the carousel as a
// whole, so they ignore which card was touched; a tap needs it and therefore captures the step.
void TikoGame::BindCoverGesture(engine::Object& frame, int step) {
  auto* gesture = frame.AddComponent<TikoCoverGesture>();
  gesture->SetTargetGraphic(frame.GetComponent<engine::Image>());
  gesture->Reduced = reducedEffects();
  gesture->DragProgress.Subscribe([this](float pixels) {
    // A start that is still pending was meant for the song the player is now moving away from.
    CancelPendingLaunch();
    heroCarousel->Drag(pixels);
  });
  gesture->DragCancelled.Subscribe([this] { heroCarousel->Return(); });
  gesture->Flick.Subscribe([this](float velocity) { heroCarousel->Flick(velocity); });
  gesture->Change.Subscribe([this](int change) {
    CancelPendingLaunch();
    heroCarousel->Select(change);
  });
  gesture->onClick.Subscribe([this, step] { HeroCoverTap(step); });
}

// Builds one card in layers: the mount that the carousel moves and fades, the masked frame that
// takes the touches, the artwork and the rim. The step is -1, 0 or 1 for left, middle and right
// and also decides which song the card shows.
void TikoGame::BuildCoverMount(engine::RectTransform& carousel, int step) {
  // Steps -1, 0 and 1 become array slots 0, 1 and 2.
  auto card = static_cast<std::size_t>(step + 1);
  engine::RectTransform* mount = FixedPanel("Cover mount " + std::to_string(step), carousel, {0, 0, 0, 0},
                                            static_cast<float>(step) * 0.65f + 0.08f, 0.015f, 0.84f, 0.97f);
  auto* shade = mount->Owner().AddComponent<engine::CanvasGroup>();
  bool middle = step == 0;
  // Side cards start dimmed and smaller, which matches a carousel at rest with the middle card
  // selected.
  shade->SetAlpha(middle ? 1.0f : 0.24f);
  float scale = middle ? 1.0f : 0.86f;
  mount->Owner().SetLocalScale({scale, scale, 1});
  engine::RectTransform* frame = FixedPanel(kCoverNames[card], *mount, {1, 1, 1, 1}, 0, 0, 1, 1);
  // Keeps the frame at 5:4 inside whatever shape the mount has. A mount of 500 by 300 gives a
  // frame of 375 by 300.
  auto* fitter = frame->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  fitter->SetAspectRatio(1.25f);
  // The frame's white image serves as the clipping shape and is itself not drawn.
  frame->Owner().AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
  BindCoverGesture(frame->Owner(), step);
  engine::RectTransform* art = FixedPanel("Cover artwork", *frame, {0, 0, 0, 0}, 0.006f, 0.006f, 0.988f, 0.988f);
  // The panel comes with an Image of its own. It is removed so that the RawImage is the graphic
  // drawn on this object.
  engine::Object::Destroy(art->Owner().GetComponent<engine::Image>());
  auto* image = art->Owner().AddComponent<engine::RawImage>();
  image->raycastTarget = false;
  // The index wraps around the catalog. An empty catalog gives -1, and the card then stays without
  // artwork.
  int index = CardSongIndex(songIndex, step, static_cast<int>(catalog.songs.size()));
  if (index >= 0) BindSongArtwork(*image, catalog.songs[static_cast<std::size_t>(index)]);
  heroArt[card] = image;
  // Added after the artwork so that it draws on top of it.
  engine::RectTransform* rim = FixedPanel("Hero picture rim", *frame, {0, 0, 0, 0}, 0, 0, 1, 1);
  FinishPanel(*rim, false);
  heroCards[card] = mount;
  heroShades[card] = shade;
}

void TikoGame::BuildCoverControls(engine::RectTransform& page) {
  engine::RectTransform* bar = FixedPanel("Cover controls", page, kCoverControls, 0.025f, 0.522f, 0.95f, 0.048f);
  DressMenuSurface(*bar, false);
  engine::Button* links = ActionButton(
      "Song & Links", *bar, [this] { SongDetails(false); }, 0.015f, 0.08f, 0.805f, 0.84f, false);
  links->Owner().SetName("Song & Links");
  links->Owner().GetComponent<engine::Image>()->SetColor(kLinksFace);
  // PrepareHomeLayout finds the whole control bar through this button's parent.
  homeLinksButton = engine::RectTransform::Of(links->Owner());
  if (auto* caption = links->Owner().GetComponentInChildren<engine::Text>(true)) {
    caption->SetFontSize(26);
    // The caption starts at 0.18 to leave room for the info glyph, which ends at 0.17.
    Anchor(*engine::RectTransform::Of(caption->Owner()), 0.18f, 0, 1, 1);
  }
  Glyph("info", *homeLinksButton, gold, 0.03f, 0.19f, 0.14f, 0.62f);
  engine::Button* preview = IconButton(
      "Hörprobe umschalten", "audio", *bar, [this] { TogglePreview(); }, 0.86f, 0.13f, 0.12f, 0.8f);
  previewIcon = preview->Owner().GetComponentInChildren<TikoGlyph>(true);
}

// Places the lock badge and the favourite heart on the middle cover, so they move, scale and fade
// with that card.
void TikoGame::BuildCoverBadges() {
  if (heroCards[1] == nullptr) return;
  // Relies on the frame being the mount's first child, as BuildCoverMount creates it. Inside the
  // frame the badges are also clipped by its mask.
  engine::RectTransform& cover = *engine::RectTransform::Of(*heroCards[1]->Owner().Children().front());
  heroCoverLock = FixedPanel("Cover lock badge", cover, kLockBadge, 0.045f, 0.045f, 0.91f, 0.215f);
  FinishPanel(*heroCoverLock, false);
  Glyph("lock", *heroCoverLock, gold, 0.04f, 0.18f, 0.12f, 0.64f);
  engine::Text* head =
      Copy("SONG NOCH GESPERRT", *heroCoverLock, 28, 0.19f, 0.5f, 0.78f, 0.4f, true, engine::TextAnchor::MiddleLeft);
  head->SetColor(gold);
  head->SetBestFit(true, 26, 28);
  heroCoverLockSub = Copy("", *heroCoverLock, 26, 0.19f, 0.1f, 0.78f, 0.38f, false, engine::TextAnchor::MiddleLeft);
  heroCoverLockSub->SetColor(cream);
  engine::Button* heart = IconButton(
      "Favorit", "heart", cover, [this] { ToggleFavourite(); }, 0.83f, 0.83f, 0.15f, 0.15f);
  heroHeart = heart->Owner().GetComponentInChildren<TikoGlyph>(true);
}

// Creates the title, record, setup, play, practice and goal widgets. Several start with empty
// text, which is fine because MainMenu calls RefreshHero before it returns.
void TikoGame::BuildHeroActions(engine::RectTransform& page) {
  heroTitle = Copy("", page, 48, 0.025f, 0.462f, 0.95f, 0.055f, true, engine::TextAnchor::MiddleCenter);
  heroTitle->Owner().SetName("Hero title");
  heroTitle->SetBestFit(true, 32, 48);
  heroRecord = Copy("", page, 26, 0.025f, 0.416f, 0.95f, 0.04f, false, engine::TextAnchor::MiddleCenter);
  heroRecord->Owner().SetName("Selected record");
  heroRecord->SetColor(muted);
  homeSetup = QuietAction(
      "Home play setup", "", page, [this] { OpenPlaySetup(); }, {0.025f, 0.342f, 0.95f, 0.064f}, 30);
  heroPlay = ActionButton(
      "", page, [this] { StartHomeSong(); }, 0.025f, 0.257f, 0.7f, 0.074f, true);
  heroPlay->Owner().SetName("Hero play");
  FinishPanel(*engine::RectTransform::Of(heroPlay->Owner()), true);
  CaptionSize(*heroPlay, 36);
  heroPlay->Owner().AddComponent<TikoHomePlayCaption>()->label =
      heroPlay->Owner().GetComponentInChildren<engine::Text>(true);
  homePractice = QuietAction(
      "Hero practice", "Üben", page, [this] { PracticeScreen(); }, {0.745f, 0.257f, 0.23f, 0.074f}, 30);
  heroGoal = Copy("", page, 26, 0.035f, 0.205f, 0.93f, 0.045f, false, engine::TextAnchor::MiddleCenter);
  heroGoal->Owner().SetName("Hero goal line");
  heroGoal->SetColor(muted);
  // A second pointer to the same text, not a line of its own.
  homeGoalLine = heroGoal;
  // With an empty catalog there is no song to download, so the play button stays unbound.
  if (const Song* song = HeroSong()) BindDownloadButton(*heroPlay, *song, true);
}

void TikoGame::BuildHomeLinks(engine::RectTransform& page) {
  homeHelp = QuietAction(
      "Home help", "So spielst du  ›", page, [this] { OpenHelp("home"); }, {0.025f, 0.15f, 0.51f, 0.047f}, 28);
  homeStudio = QuietAction(
      "Home studio", "3D-Studio  ›", page, [this] { OpenBackstage(); }, {0.56f, 0.15f, 0.415f, 0.047f}, 28);
  homeMore = QuietAction(
      "Home more modes", "Weitere Spielarten  ›", page, [this] { OpenMorePlayModes(); },
      {0.025f, 0.091f, 0.95f, 0.048f}, 28);
  // The way back exists only when the song was chosen from another page. Otherwise homeSongLabel
  // stays null, and users of it must check.
  if (songOrigin == "home") return;
  engine::Button* back = QuietAction(
      "Home return to origin", "‹ " + SongReturnLabel(), page, [this] { ReturnToSongOrigin(); },
      {0.025f, 0.885f, 0.45f, 0.042f}, 26);
  homeSongLabel = back->Owner().GetComponentInChildren<engine::Text>(true);
}

// Creates a plain action button and gives it the subdued home look. The object name is set apart
// from the visible text, so a changed caption does not change the name.
engine::Button* TikoGame::QuietAction(const std::string& name, const std::string& text, engine::RectTransform& page,
                                      std::function<void()> action, Box box, int size) {
  engine::Button* button = ActionButton(text, page, std::move(action), box.x, box.y, box.width, box.height, false);
  button->Owner().SetName(name);
  QuietHomeButton(*button, size);
  return button;
}

// Restyles an existing button. The caption may shrink from the given size down to 26, so a size of
// 26 leaves it no room to shrink; longer text wraps and is then cut off.
void TikoGame::QuietHomeButton(engine::Button& button, int size) {
  if (auto* caption = button.Owner().GetComponentInChildren<engine::Text>(true)) {
    caption->SetFontSize(size);
    caption->SetBestFit(true, 26, size);
    caption->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
    caption->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
  }
  if (auto* face = button.Owner().GetComponent<engine::Image>()) face->SetColor(kQuietFace);
  // The argument true takes in inactive children as well, so a finish on a hidden part is switched
  // on too.
  for (auto* finish : button.Owner().GetComponentsInChildren<TikoPanelFinish>(true)) finish->SetEnabled(true);
}

// Forgets the pointers to the page's widgets without destroying anything. The null checks in
// UpdateHomeRadioTeaser, ToggleFavourite and the layout code depend on these members being null
// once their page is gone.
void TikoGame::ClearHomeWidgets() {
  heroArt = {};
  heroCards = {};
  heroShades = {};
  heroSongId.reset();
  heroLevelLabel = nullptr;
  currencyHeader = nullptr;
  heroAlbumVeil = heroCoverLock = nullptr;
  heroCoverLockSub = heroTitle = heroRecord = heroGoal = homeSongLabel = nullptr;
  heroHeart = nullptr;
  homeSetup = heroPlay = homePractice = homeHelp = homeStudio = homeMore = homeRadioTeaser = nullptr;
  homeRadio = homeGig = nullptr;
  homeGoalLine = nullptr;
  homePlacements.clear();
}

// Wraps the neighbour's index around both ends of the catalog. C++ keeps the sign in a remainder,
// so with song 0, step -1 and 5 songs the first remainder is -1; adding 5 and taking it again
// gives 4. Song 4 with step 1 gives 0. With a single song all three cards show it, and an empty
// catalog gives -1.
int TikoGame::CardSongIndex(int selected, int step, int count) {
  if (count <= 0) return -1;
  return ((selected + step) % count + count) % count;
}

// Falls back to the first song when the index is out of range, so null means an empty catalog and
// nothing else. The pointer leads into the catalog's own list and must not be kept across a change
// of that list.
const Song* TikoGame::HeroSong() const {
  if (catalog.songs.empty()) return nullptr;
  bool inside = songIndex >= 0 && songIndex < static_cast<int>(catalog.songs.size());
  return &catalog.songs[static_cast<std::size_t>(inside ? songIndex : 0)];
}

// Tells whether the current difficulty and mode can be played for the song. The null and range
// checks come first because the later ones read the song and pass the difficulty on.
bool TikoGame::HomeSelectionAvailable(const Song* song) const {
  if (song == nullptr || difficulty < 0 || difficulty > 3) return false;
  // Level 3 needs a song that has an extreme chart at all, apart from what the player has
  // unlocked.
  if (difficulty == 3 && !song->HasExtreme()) return false;
  if (!profile->CanPlay(song->id, difficulty)) return false;
  // Outside arcade mode the full song must be unlocked too.
  return profile->arcadeMode || profile->CanPlayFull(song->id);
}

// Registers a place in the two-column layout for the home widgets, next to the page positions they
// were built with. The flag passed to HomePlace is true for the cover side and false for the play
// side. Earlier entries are cleared first, since they would point at widgets of a previous page.
void TikoGame::PrepareHomeLayout(engine::RectTransform& body) {
  homePlacements.clear();
  homeCoverColumn = FixedPanel("Fold cover column", body, {0, 0, 0, 0}, 0.005f, 0.105f, 0.49f, 0.775f);
  homePlayColumn = FixedPanel("Fold play column", body, {0, 0, 0, 0}, 0.515f, 0.105f, 0.48f, 0.775f);
  auto place = [this](engine::RectTransform* rect, bool left, Box box) {
    HomePlace(rect, left, box.x, box.y, box.width, box.height);
  };
  // A missing part becomes a null rect that is passed on to HomePlace, so optional widgets need no
  // check at the calls below.
  auto rectOf = [](engine::Component* part) {
    return part != nullptr ? engine::RectTransform::Of(part->Owner()) : nullptr;
  };
  // The shade panel has no member of its own and is reached as the parent of the veil.
  engine::RectTransform* shade = heroAlbumVeil != nullptr ? heroAlbumVeil->ParentRect() : nullptr;
  place(shade, true, {-0.04f, 0.18f, 1.08f, 0.72f});
  place(engine::RectTransform::Of(heroCarousel->Owner()), true, {-0.04f, 0.21f, 1.08f, 0.68f});
  place(homeLinksButton != nullptr ? homeLinksButton->ParentRect() : nullptr, true, {0.035f, 0.095f, 0.93f, 0.085f});
  place(rectOf(heroTitle), false, {0.055f, 0.825f, 0.89f, 0.11f});
  place(rectOf(heroRecord), false, {0.055f, 0.745f, 0.89f, 0.07f});
  // The label sits inside the return button, and the button is what has to be placed.
  if (homeSongLabel != nullptr)
    place(engine::RectTransform::Of(homeSongLabel->Owner())->ParentRect(), true, {0.035f, 0.9f, 0.62f, 0.07f});
  place(rectOf(homeSetup), false, {0.055f, 0.62f, 0.89f, 0.105f});
  place(rectOf(heroPlay), false, {0.055f, 0.435f, 0.64f, 0.135f});
  place(rectOf(homePractice), false, {0.715f, 0.435f, 0.23f, 0.135f});
  place(rectOf(heroGoal), false, {0.055f, 0.34f, 0.89f, 0.08f});
  place(rectOf(homeHelp), false, {0.055f, 0.245f, 0.5f, 0.075f});
  place(rectOf(homeStudio), false, {0.58f, 0.245f, 0.365f, 0.075f});
  place(rectOf(homeMore), false, {0.055f, 0.11f, 0.89f, 0.095f});
  // Comes last, once the places are registered.
  ReflowHome();
}

// Puts a radio button where the goal line would be whenever that line has no text. The button is
// created the first time it is needed and afterwards only shown or hidden, so the goal line and
// the teaser do not appear together.
void TikoGame::UpdateHomeRadioTeaser() {
  if (heroGoal == nullptr) return;
  bool empty = heroGoal->GetText().empty();
  if (homeRadioTeaser == nullptr) {
    if (!empty) return;
    engine::RectTransform& line = *engine::RectTransform::Of(heroGoal->Owner());
    engine::RectTransform& page = *line.ParentRect();
    homeRadioTeaser = ActionButton(
        "", page, [this] { RadioLobbyScreen(); }, 0, 0, 1, 1, false);
    homeRadioTeaser->Owner().SetName("Home radio teaser");
    engine::RectTransform& teaser = *engine::RectTransform::Of(homeRadioTeaser->Owner());
    // Copies the goal line's anchors so that the teaser covers exactly the same area.
    Anchor(teaser, line.AnchorMin(), line.AnchorMax());
    engine::Text* label = Copy("", teaser, 26, 0.09f, 0, 0.9f, 1, false, engine::TextAnchor::MiddleCenter);
    QuietHomeButton(*homeRadioTeaser, 26);
    label->SetBestFit(true, 18, 26);
    Glyph("radio", teaser, gold, 0.015f, 0.12f, 0.07f, 0.76f);
  }
  // Must also run when the goal has text again, since that is what hides an existing teaser.
  homeRadioTeaser->Owner().SetActive(empty);
  if (!empty) return;
  auto* label = homeRadioTeaser->Owner().GetComponentInChildren<engine::Text>(true);
  std::string line = RadioTeaserLine();
  label->SetColor(gold);
  // Leaves the label alone when the line has not changed.
  if (label->GetText() != line) label->SetText(line);
}

// Flips the favourite in the profile and saves at once. A failed save is logged and does not stop
// the heart from being updated.
void TikoGame::ToggleFavourite() {
  const Song* song = HeroSong();
  if (song == nullptr) return;
  profile->ToggleFavourite(song->id);
  try {
    profile->Save();
  } catch (const std::exception& error) {
    // The change stays in memory; the next successful save keeps it.
    LogWarning("Einstellungen nicht gespeichert: " + std::string(error.what()));
  }
  if (heroHeart == nullptr) return;
  // The glyph is a child of the heart button, and the button carries the motion.
  if (auto* motion = heroHeart->Owner().Parent()->GetComponent<TikoMenuMotion>()) motion->Confirm();
  // Reads the state back from the profile, so the colour shows what is stored there after the
  // toggle.
  heroHeart->SetColor(profile->Favourite(song->id) ? gold : cream);
}

// A tap on the middle cover opens the song's details. A tap on a side cover moves the carousel,
// and the song changes through its Selected event.
void TikoGame::HeroCoverTap(int step) {
  if (step == 0) return SongDetails(false);
  heroCarousel->Select(step);
}

// Receives the carousel's finished step and turns it into a catalog index with the same
// wrap-around that chose the covers, so the selected song is the one the card showed.
void TikoGame::SelectHeroStep(int step) {
  int index = CardSongIndex(songIndex, step, static_cast<int>(catalog.songs.size()));
  if (index >= 0) SelectHomeSong(index);
}

// Greets a new player with two ways on: the guided practice or the home page. Both set
// tutorialSeen and save it before leaving.
void TikoGame::Welcome() {
  engine::RectTransform* page = Shell("Dein erster Auftritt", "welcome", false);
  // The cover needs a song, so an empty catalog leaves its area blank while the texts and buttons
  // still appear.
  if (!catalog.songs.empty()) CoverArt(*page, catalog.songs.front(), 0.11f, 0.44f, 0.78f, 0.4f);
  Copy("DEINE MUSIK. DEIN ZELM.", *page, 34, 0, 0.34f, 1, 0.06f, true, engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  Copy("Drei Songs warten auf dich. Spiele sie, finde deinen Rhythmus und öffne deinen ersten neuen Song.", *page, 31,
       0.02f, 0.2f, 0.96f, 0.12f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  ActionButton(
      "30 Sekunden im Takt ankommen", *page, [this] { StartFirstPractice(); }, 0, 0.1f, 1, 0.07f, true)
      ->Owner()
      .SetName("First rhythm practice");
  ActionButton(
      "Direkt zur Songauswahl", *page,
      [this] {
        // Marks the tutorial as seen although it was skipped, and saves before the home page is
        // built.
        profile->tutorialSeen = true;
        SaveSettings();
        MainMenu();
      },
      0, 0.025f, 1, 0.055f, false)
      ->Owner()
      .SetName("Direkt zur Songauswahl");
}

}  // namespace tiko
