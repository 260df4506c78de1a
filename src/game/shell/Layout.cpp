// Responsive layout: the interface is built for the 1080 × 1920 canvas; in portrait menus and the
// HUD use a centred column, on a wide screen (width > 0.8 × height) they spread over the safe
// area, and pages with a wide variant move their recorded elements into two columns. All in
// single precision, as the layout rules are written.

#include <algorithm>

#include "core/motion/PlayfieldLayout.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuStudio.h"

namespace tiko {
namespace {

// The centred column's width as a share of the screen width: 88 % of the width, but no more than
// 60 % of the height. At 1080 × 1920 that is 950.4 / 1080 = 0.88; at 1200 × 1600 the height limits
// it, 960 / 1200 = 0.8.
float Column(float w, float h) { return std::min(0.88f * w, 0.6f * h) / w; }

// Moves an element between its recorded place and its column. Both directions set the parent and
// the anchors, so repeated layouts do not add up. An element recorded without a parent stays under
// its present one in the narrow layout and gets just its anchors back.
void Place(TikoGame::HomePlacement& p, engine::RectTransform* column, bool wide) {
  engine::RectTransform* parent = wide ? column : p.parent;
  if (parent != nullptr) p.rect->Owner().SetParent(&parent->Owner(), false);
  TikoGame::Anchor(*p.rect, wide ? p.wideMin : p.min, wide ? p.wideMax : p.max);
}

// An element's normal place (its parent and box now) and its wide box.
TikoGame::HomePlacement Recorded(engine::RectTransform& rect, bool left, float x, float y, float w, float h) {
  return {engine::Ref<engine::RectTransform>(&rect),
          rect.ParentRect(),
          rect.AnchorMin(),
          rect.AnchorMax(),
          left,
          {x, y},
          {x + w, y + h}};
}

void Show(engine::RectTransform* rect, bool visible) {
  if (rect != nullptr) rect->Owner().SetActive(visible);
}

}  // namespace

// A square screen already counts as wide: 1000 is more than 800. At 1080 × 1920 the limit is 1536,
// so it does not.
bool TikoGame::IsWide(int width, int height) { return static_cast<float>(width) > static_cast<float>(height) * 0.8f; }

// Returns the menu's box in shares of the screen, so W and H must not be zero. At 1080 × 1920 with
// a safe area from y 60 to 1860, the unspread box starts at x 0.06 and is 0.88 wide; vertically
// the 0.04 and 0.96 limits win over 0.031 and 0.969, which leaves a height of 0.92.
TikoGame::Box TikoGame::MenuBoundsFor(float W, float H, engine::Rect safe, bool spread) {
  float column = Column(W, H);
  float xMin, xMax;
  if (spread) {
    xMin = std::max(safe.x / W, 0.025f);
    xMax = std::min((safe.x + safe.width) / W, 0.975f);
  } else {
    // The centred column takes no account of the safe area's left and right edges; the spread
    // layout above does.
    xMin = (1 - column) * 0.5f;
    xMax = (1 + column) * 0.5f;
  }
  float yMin = std::max(safe.y / H, 0.04f);
  float yMax = std::min((safe.y + safe.height) / H, 0.96f);
  return {xMin, yMin, xMax - xMin, yMax - yMin};
}

TikoGame::Box TikoGame::CurrentMenuBounds() const {
  int w = engine::Screen::Width(), h = engine::Screen::Height();
  return MenuBoundsFor(static_cast<float>(w), static_cast<float>(h), engine::Screen::SafeArea(), IsWide(w, h));
}

void TikoGame::LayoutMenuBounds() {
  if (menu == nullptr) return;
  Box b = CurrentMenuBounds();
  Anchor(*menu, b.x, b.y, b.x + b.width, b.y + b.height);
}

// Applies the current screen size to everything on screen. The menu's bounds are set before the
// pages inside it are reflowed, and the stage places its camera after the interface is done.
void TikoGame::LayoutInterface() {
  int w = engine::Screen::Width(), h = engine::Screen::Height();
  engine::Rect safe = engine::Screen::SafeArea();
  layoutWidth = w;
  layoutHeight = h;
  auto W = static_cast<float>(w), H = static_cast<float>(h);
  if (menuStudio != nullptr) menuStudio->Choose(W, H);
  CancelCoverLink();
  LayoutMenuBounds();
  ReflowHome();
  ReflowPresentation();
  bool wide = IsWide(w, h);
  float column = Column(W, H);
  if (hud != nullptr) {
    // The HUD takes the full height of the safe area, without the 0.04 and 0.96 limits the menu
    // has.
    hud->SetAnchorMin({wide ? safe.x / W : (1 - column) * 0.5f, safe.y / H});
    hud->SetAnchorMax({wide ? (safe.x + safe.width) / W : (1 + column) * 0.5f, (safe.y + safe.height) / H});
  }
  LayoutCompactHud();
  if (performance != nullptr) performance->Resize();
  if (stage != nullptr) {
    stage->PlaceCamera();
    stage->RefreshStudioBack();
  }
}

// Call this while the element still sits in its normal place: its present parent and anchors are
// recorded as what the narrow layout returns to. The numbers given are its box within the wide
// column.
void TikoGame::HomePlace(engine::RectTransform* rect, bool left, float x, float y, float w, float h) {
  if (rect != nullptr) homePlacements.push_back(Recorded(*rect, left, x, y, w, h));
}

void TikoGame::PresentationPlace(engine::RectTransform* rect, bool left, float x, float y, float w, float h) {
  if (rect != nullptr) presentationPlacements.push_back(Recorded(*rect, left, x, y, w, h));
}

// Starts a new record for a result or progress page. It clears the placements of the page before,
// so the PresentationPlace calls for this page must come after it.
void TikoGame::PresentationColumns(engine::RectTransform& body, bool result) {
  presentationBody = &body;
  presentationPlacements.clear();
  progressWish = nullptr;
  const engine::Color leftColour{0.022f, 0.033f, 0.039f, 0.94f};
  presentationLeft = result ? FixedPanel("Result performance column", body, leftColour, 0.005f, 0.205f, 0.48f, 0.68f)
                            : FixedPanel("Progress identity column", body, leftColour, 0.005f, 0.095f, 0.435f, 0.79f);
  presentationRight = result ? FixedPanel("Result rewards column", body, {0, 0, 0, 0}, 0.51f, 0.205f, 0.485f, 0.68f)
                             : FixedPanel("Progress goals column", body, {0, 0, 0, 0}, 0.465f, 0.095f, 0.53f, 0.79f);
  FinishPanel(*presentationLeft, false);
  // Touches pass through the column panels, which would otherwise catch them in front of what lies
  // behind.
  for (engine::RectTransform* column : {presentationLeft, presentationRight})
    if (auto* image = column->Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
}

// The play setup is reflowed on every call, even when the home page is not the one shown.
void TikoGame::ReflowHome() {
  ReflowPlaySetup();
  if (homeBody == nullptr || heroCarousel == nullptr || shellPage != "home") return;
  heroCarousel->ResetSelection();
  bool wide = IsWide(engine::Screen::Width(), engine::Screen::Height());
  for (HomePlacement& p : homePlacements) {
    // An element that has gone since it was recorded is skipped.
    if (!p.rect) continue;
    Place(p, p.left ? homeCoverColumn : homePlayColumn, wide);
  }
  Show(homeCoverColumn, wide);
  Show(homePlayColumn, wide);
  Show(homeLowerGlass, !wide);
  // Hidden in both layouts, unlike the panels above, which follow the width.
  Show(homeWavePanel, false);
  if (homeLinksButton != nullptr) Anchor(*homeLinksButton, 0.015f, 0.08f, 0.82f, 0.92f);
}

// The page name is checked as well as the body, because the record can outlast the page it was
// made for.
void TikoGame::ReflowPresentation() {
  if (presentationBody == nullptr || (shellPage != "result" && shellPage != "progress")) return;
  // Read before elements change parents, since moving them can change the content's height and
  // with it this share. 1 is the top and stands in when there is no scroll view.
  float scroll = shellScroll != nullptr ? shellScroll->VerticalNormalizedPosition() : 1;
  bool wide = IsWide(engine::Screen::Width(), engine::Screen::Height());
  for (PresentationPlacement& p : presentationPlacements) {
    if (!p.rect) continue;
    Place(p, p.left ? presentationLeft : presentationRight, wide);
  }
  Show(presentationLeft, wide);
  Show(presentationRight, wide);
  Show(progressWish, wide);
  // The progress list is measured again at once, so the position set below applies to the new
  // height and not the old one.
  if (shellPage == "progress" && shellScroll != nullptr && shellScroll->content != nullptr)
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*shellScroll->content);
  if (shellScroll != nullptr) shellScroll->SetVerticalNormalizedPosition(scroll);
}

}  // namespace tiko
