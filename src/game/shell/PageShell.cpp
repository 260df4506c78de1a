// The page shell: every page is opened through Shell, which saves the list place being left,
// cancels a pending launch, empties the menu root and lays down backdrop, content frame, glass
// card, header and (for the main pages) the navigation bar. Also the shell's per-frame step,
// ClearMenu, settings saving and the late per-frame step of frames without a run.

#include <algorithm>

#include "base/Log.h"
#include "base/NumberFormat.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Opening a page runs in one fixed order: Shell notes what the old page leaves behind, ClearMenu
// destroys it and drops the pointers into it, and then the new content is built and returned for
// the caller to fill. UpdateShell later runs on whatever page is open and uses shellPage to decide
// which updates apply. The navigation buttons call the page methods directly, so a tap comes back
// through Shell. The pointers to labels, wave bars and home widgets are shared by all of this, and
// are null or empty whenever the open page has no such part.
struct Tab {
  const char* caption;
  const char* glyph;
  const char* page;
};
constexpr std::array<Tab, 4> kTabs{{{"Spielen", "play", "home"},
                                    {"Sammlung", "library", "collection"},
                                    {"Live-Arena", "radio", "arena"},
                                    {"Fortschritt", "progress", "progress"}}};

}  // namespace

// The array size is fixed by hand and must be changed together with the rows. A row too many does
// not compile, and a size too large would leave empty entries at the end for FindPage to walk
// over.
const std::array<TikoGame::PageEntry, 50> TikoGame::Pages{{
    {"arena", "Live-Arena", true},
    {"artist", "Schlag OSTRABEL", false},
    {"backstage", "Dein 3D-Studio", false},
    {"calibration", "Ton & Treffer", false},
    {"catalog", "Neue Auftritte", false},
    {"chapter", "Deine Tour", false},
    {"collection", "Deine Sammlung", true},
    {"collection-chapters", "Kapitel wählen", false},
    {"collection-filters", "Sammlung filtern", false},
    {"collection-genres", "Dein Musikstil", false},
    {"credits", "Klangquellen", false},
    {"custom-setlist", "Deine 3er-Setlist", false},
    {"detail", "Dein Flow im Song", false},
    {"discovery", "Musik entdecken", true},
    {"explore", "Entdecken & Meistern", true},
    {"genres", "Genres", true},
    {"gig-loading", "Dein Tages-Gig", false},
    {"gig-lobby", "Dein heutiger Tages-Gig", false},
    {"graphics", "Grafik & Bildrate", false},
    {"help", "So spielst du", false},
    {"home", "", true},
    {"leaderboard", "Spieler · Top 10", false},
    {"loading", "Dein Rhythmus", false},
    {"lounge", "Live-Lounge", false},
    {"modes", "Spielmodi", false},
    {"package", "Dein neuer Song", false},
    {"pause", "Kurze Pause", false},
    {"practice", "Finde deinen Flow", false},
    {"progress", "Dein Fortschritt", true},
    {"progress-history", "Dein Verlauf", false},
    {"radio-loading", "Dein Radio-Jam", false},
    {"radio-lobby", "Radio-Jam", false},
    {"radio-result", "Dein Radio-Jam", false},
    {"remove-song", "Offline-Song entfernen?", false},
    {"restore-save", "Sicherung übernehmen?", false},
    {"result", "Dein Ergebnis", false},
    {"result-save", "Ergebnis sichern", false},
    {"revive", "Dein Auftritt", false},
    {"save-transfer", "Dein Spielstand", false},
    {"settings", "Einstellungen", false},
    {"song", "Dein Song", false},
    {"songbook", "Dein Songheft", false},
    {"songgate", "Song noch gesperrt", false},
    {"stage-rewards", "Deine Bühnen", false},
    {"storage", "Deine Offline-Songs", false},
    {"streak", "Deine Tages-Serie", false},
    {"trophies", "Deine Trophäen", false},
    {"wallet", "Deine V. Dein Stil.", false},
    {"weekly", "Deine Wochenziele", false},
    {"welcome", "Dein erster Auftritt", false},
}};

// Searches from the top for an exact, case-sensitive key. The pointer leads into the static table,
// so it stays valid and must not be freed; an unknown key gives nullptr, which callers have to
// test.
const TikoGame::PageEntry* TikoGame::FindPage(const std::string& key) {
  for (const PageEntry& entry : Pages)
    if (key == entry.key) return &entry;
  return nullptr;
}

// Gives the index into kTabs of the tab to light. Two pages without a tab of their own borrow one:
// "explore" lights 1 (Sammlung) and "backstage" lights 3 (Fortschritt). "arena" is found in the
// table at 2, while "settings" matches nothing and gives -1, so no tab is lit.
int TikoGame::LitTab(const std::string& page) {
  if (page == "explore") return 1;
  if (page == "backstage") return 3;
  for (std::size_t i = 0; i < kTabs.size(); ++i)
    if (page == kTabs[i].page) return static_cast<int>(i);
  return -1;
}

// Returns the content frame that the caller fills; its children are placed by fractions of that
// frame, with y counted from the bottom. The old page is gone once this has been called, so
// pointers into it must not be used afterwards. The menu root has to exist already, as it is used
// here without a test.
engine::RectTransform* TikoGame::Shell(const std::string& title, const std::string& page, bool nav) {
  TikoRowReveal::ShellBuiltAt = engine::Time::UnscaledTime();
  // Has to come first, while listPlaceKey and shellScroll still belong to the page being left.
  // Both are cleared straight after, so the old place cannot be attributed to the new page.
  SaveListPlace();
  listPlaceKey.clear();
  shellScroll = nullptr;
  CaptureCoverLink(page);
  menuAnchorCover = nullptr;
  presentationBody = nullptr;
  presentationPlacements.clear();
  launchPending = false;
  launchId.reset();
  // Raised on every page opening, not just when a launch was pending, so a number remembered from
  // before no longer matches.
  ++launchToken;
  batchStatus.Reset();
  batchButton.Reset();
  ClearMenu();
  // A failed settings save is told on its page only (a slider flushed by the teardown included).
  if (page != shellPage) settingsMessage.clear();
  // Changes only after ClearMenu and the comparison above, since both need the name of the page
  // being left. Rebuilding the same page keeps settingsMessage, so the rebuilt page can still show
  // it.
  shellPage = page;
  LayoutMenuBounds();
  previewLabel = nullptr;
  waveBars.clear();
  waveImages.clear();
  waveHeights.clear();
  // ClearMenu has just switched the column layout on and set its own background colour. Shell
  // pages place their parts by anchors, which a running column layout would override, so both are
  // changed here and not earlier.
  if (auto* column = menu->Owner().GetComponent<engine::VerticalLayoutGroup>()) column->SetEnabled(false);
  if (auto* image = menu->Owner().GetComponent<engine::Image>()) image->SetColor(TikoMenuDesign::Canvas);
  // The index is clamped into the catalog: with 3 songs, 7 becomes 2 and -1 becomes 0. The empty
  // catalog is handled first, because the upper bound would then be -1, below the lower one, which
  // std::clamp does not allow.
  const Song* selected = catalog.songs.empty()
                             ? nullptr
                             : &catalog.songs[static_cast<std::size_t>(std::clamp<std::int32_t>(
                                   songIndex, 0, static_cast<std::int32_t>(catalog.songs.size()) - 1))];
  if (page != "home") AddBackdrop(*menu, selected, 0.115f);
  engine::RectTransform* content = FixedPanel("Shell content", *menu, {0, 0, 0, 0}, 0.045f, 0.015f, 0.91f, 0.97f);
  // The frame covers nearly the whole menu, so its own transparent image must not take part in
  // pointer hits.
  if (auto* image = content->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  auto* fade = content->Owner().AddComponent<engine::CanvasGroup>();
  // With reduced effects the content is fully visible from the start. Otherwise it starts
  // invisible, and the motion component below is given this group to work on.
  fade->SetAlpha(reducedEffects() ? 1 : 0);
  auto* motion = content->Owner().AddComponent<TikoMenuMotion>();
  motion->fade = fade;
  motion->reduced = reducedEffects();
  PageCard(*content, nav);
  // Home gets neither header nor back button, just as it got no backdrop above.
  if (page != "home") {
    ShellHeader(*content, title);
    IconButton(
        "Zurück", "back", *content, [this] { BackFromShell(); }, 0.87f, 0.923f, 0.13f, 0.058f);
  }
  if (page != "backstage") {
    // Every way out of the studio gives the main camera its stage back, the navigation tabs too.
    RestoreStudioMask();
    // Runs after the mask is restored. Opening "backstage" itself skips both calls.
    ApplyBackstage();
  }
  if (nav) Navigation(*content, page);
  return content;
}

// Returns the text of the currency badge so that a caller can keep it for updates; Shell itself
// ignores it. The top row is divided by fractions of the width: the brand ends at 0.39, the level
// chip spans 0.455 to 0.59 and the badge 0.61 to 0.83, which leaves the back button its place from
// 0.87.
engine::Text* TikoGame::ShellHeader(engine::RectTransform& content, const std::string& title) {
  Copy(TikoBranding::Title(), content, 22, 0, 0.966f, 0.39f, 0.027f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  // Takes the last child of content, which is the title text just created. Nothing may be added to
  // content between the two statements, or the branding label would land on another object.
  content.Owner().Children().back()->AddComponent<TikoBrandingLabel>();
  engine::RectTransform* chip =
      FixedPanel("Level chip", content, TikoMenuDesign::Surface, 0.455f, 0.958f, 0.135f, 0.038f);
  if (auto* image = chip->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  FinishPanel(*chip, false);
  Copy("LVL " + std::to_string(profile->Level()), *chip, 22, 0, 0, 1, 1, true, engine::TextAnchor::MiddleCenter);
  engine::Text* balance = CurrencyBadge(content, 0.61f, 0.958f, 0.22f);
  engine::Text* heading = Copy(title, content, 52, 0, 0.905f, 0.81f, 0.062f, true, engine::TextAnchor::MiddleLeft);
  heading->Owner().SetName("Shell page title");
  // Long titles shrink from 52 down to 36 so that they stay within 0.81 of the width, left of the
  // back button.
  heading->SetBestFit(true, 36, 52);
  engine::RectTransform* rule =
      FixedPanel("Header brass rule", content, TikoMenuDesign::Hairline, 0, 0.896f, 1, 0.0012f);
  if (auto* image = rule->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
  return balance;
}

// Builds the bar anew with each page, so the lit tab is settled here and never changed afterwards.
// Each button is 0.247 wide: the first starts at 0.01, the last at 0.751 and ends at 0.998, so a
// fifth tab would need a new width.
void TikoGame::Navigation(engine::RectTransform& parent, const std::string& page) {
  engine::RectTransform* bar =
      FixedPanel("Navigation glass", parent, TikoMenuDesign::Inset, -0.015f, -0.008f, 1.03f, 0.086f);
  DressMenuSurface(*bar, false);
  int lit = LitTab(page);
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const Tab& tab = kTabs[i];
    // Compared as signed numbers, so the -1 of a page without a tab lights none.
    bool on = static_cast<int>(i) == lit;
    std::string key = tab.page;
    // The button is made without a caption, because glyph and text are placed separately below.
    // The handler holds its own copy of the page key and does not depend on the loop variables.
    engine::Button* button = ActionButton(
        "", *bar,
        [this, key] {
          // An open arena overlay is closed before another page is built; tapping the arena tab
          // itself leaves it to OpenArenaTab.
          if (key != "arena" && arenaOverlay != nullptr) CloseArena();
          if (key == "home")
            MainMenu();
          else if (key == "collection")
            Collection();
          else if (key == "arena")
            OpenArenaTab();
          else
            ProgressScreen();
        },
        0.01f + 0.247f * static_cast<float>(i), 0.08f, 0.247f, 0.84f, false);
    button->Owner().SetName(tab.caption);
    engine::RectTransform& rect = *engine::RectTransform::Of(button->Owner());
    engine::Color tint = on ? gold : muted;
    button->Owner().GetComponent<engine::Image>()->SetColor(on ? engine::Color{0.36f, 0.22f, 0.075f, 0.8f}
                                                               : engine::Color{0, 0, 0, 0});
    if (on) FinishPanel(rect, false);
    TikoGlyph* glyph = Glyph(tab.glyph, rect, tint, 0.39f, 0.45f, 0.22f, 0.43f);
    if (on) glyph->React();
    Copy(tab.caption, rect, 24, 0, 0.05f, 1, 0.38f, on, engine::TextAnchor::MiddleCenter)->SetColor(tint);
    // Index 3 is the Fortschritt tab. Reordering kTabs would move the badge, and the fixed numbers
    // in LitTab would have to follow.
    if (i == 3) AddSeasonNavBadge(rect);
    if (on) {
      engine::RectTransform* mark = FixedPanel("Active navigation gold", rect, gold, 0.22f, 0.015f, 0.56f, 0.032f);
      if (auto* image = mark->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
      mark->Owner().AddComponent<TikoNavIndicator>()->reduced = reducedEffects();
    }
  }
}

// The first half runs even when the menu is hidden or there is no preview; everything after the
// early return needs both a preview and an active menu. Updates for pages that are not open have
// to drop out by their own tests.
void TikoGame::UpdateShell() {
  UpdatePackage();
  UpdateResultBroadcast();
  float now = engine::Time::UnscaledTime();
  // The choice falls back to collectionSearch on every other page too, so the test of shellPage
  // below is what keeps a foreign field from counting.
  const engine::InputField* search = (shellPage == "discovery" ? discoverySearch : collectionSearch).Get();
  if ((shellPage == "collection" || shellPage == "discovery") && search != nullptr && search->IsFocused())
    collectionEditingUntil = now + 0.35f;
  if (shellPage == "discovery" && discoveryStatus && songPreview != nullptr && !songPreview->Message.empty())
    discoveryStatus->SetText(songPreview->Message);
  UpdateSaveTransfer();
  UpdateLoungeWalletCard();
  UpdateStudioPreview();
  if (previewLabel != nullptr && songPreview != nullptr)
    previewLabel->SetText(songPreview->Audible()     ? "Hörprobe läuft"
                          : songPreview->Requested() ? "Hörprobe lädt …"
                                                     : "Hörprobe an");
  if (songPreview == nullptr || menu == nullptr || !menu->Owner().ActiveInHierarchy()) return;
  bool audible = songPreview->Audible();
  if (shellPage == "home" && !playing && !preparing) {
    // The stage behind home moves with the preview: its kick, glow and bob read the low band and
    // the clip's own time.
    if (stage != nullptr) stage->RenderMenu(audible ? songPreview->Band(1) : 0, songPreview->Seconds(), audible);
    if (previewIcon != nullptr) {
      const char* symbol = profile != nullptr && profile->previews ? "audio" : "muted";
      // The symbol follows the stored preference and is set only when it changes, while the colour
      // follows what is audible and is set every frame.
      if (previewIcon->symbol != symbol) previewIcon->SetSymbol(symbol);
      previewIcon->SetColor(audible ? gold : muted);
    }
  }
  // The bars and their heights are separate lists, so the loop ends with the shorter one and skips
  // bars that are null.
  for (std::size_t i = 0; i < waveBars.size() && i < waveHeights.size(); ++i) {
    if (waveBars[i] == nullptr) continue;
    waveBars[i]->SetColor({0, 0, 0, 0});
    float h = waveHeights[i];
    engine::RectTransform& rect = *engine::RectTransform::Of(waveBars[i]->Owner());
    // Keeps the bar centred on the middle line and leaves its horizontal anchors alone: a height
    // of 0.4 spans 0.3 to 0.7 of the parent.
    rect.SetAnchorMin({rect.AnchorMin().x, 0.5f - h / 2});
    rect.SetAnchorMax({rect.AnchorMax().x, 0.5f + h / 2});
  }
}

// Leaves the menu root empty, visible and in its column layout, ready for a page built with or
// without Shell. The root must exist. The member pointers are nulled because the objects they lead
// to are among the children destroyed below; a new pointer into a page needs the same treatment
// here.
void TikoGame::ClearMenu() {
  CloseConcertPoster();
  StopSongbook();
  previewIcon = nullptr;
  homeWavePanel = nullptr;
  homeLinksButton = nullptr;
  ClearHomeWidgets();
  heroCarousel = nullptr;
  heroCaption = nullptr;
  homeBody = nullptr;
  homeCoverColumn = homePlayColumn = homeLowerGlass = nullptr;
  // A root left transparent or blocked by the previous page would make the next one invisible or
  // dead to touch.
  if (auto* group = menu->Owner().GetComponent<engine::CanvasGroup>()) {
    group->SetAlpha(1);
    group->SetBlocksRaycasts(true);
  }
  previewLabel = nullptr;
  waveBars.clear();
  waveImages.clear();
  waveHeights.clear();
  if (auto* column = menu->Owner().GetComponent<engine::VerticalLayoutGroup>()) column->SetEnabled(true);
  if (auto* image = menu->Owner().GetComponent<engine::Image>()) image->SetColor({0.025f, 0.045f, 0.055f, 0.96f});
  // Works on a copy of the child list, so changes to the real list during destruction cannot upset
  // the loop. Each child is deactivated first and is out of sight even if its destruction
  // completes later.
  std::vector<engine::Object*> children = menu->Owner().Children();
  for (engine::Object* child : children) {
    child->SetActive(false);
    engine::Object::Destroy(child);
  }
  TrimSongArtwork();
  menu->Owner().SetActive(true);
}

void TikoGame::Settings() { BuildStudioSettings(); }

// Reports failure by its return value and the log, and puts nothing back: the fields in memory
// keep their new values. CommitSetting is the variant that restores the old value.
bool TikoGame::SaveSettings() {
  try {
    profile->Save();
    return true;
  } catch (const std::exception& error) {
    LogWarning(std::string("Einstellungen nicht gespeichert: ") + error.what());
    return false;
  }
}

// The order decides when several flags are set: an encore wins over a gig, and a gig over arcade.
// gigResult keeps the gig's name once gigActive is off. Without a profile the answer is "Voller
// Song".
std::string TikoGame::ModeName() const {
  if (encoreActive) return "Encore-Master";
  if (gigActive || gigResult) return "Tages-Gig";
  if (profile != nullptr && profile->arcadeMode) return "Arcade";
  return "Voller Song";
}

}  // namespace tiko
