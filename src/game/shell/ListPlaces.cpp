// List places and song origins: the place of every scrolled list the player left, per list key,
// and where the selected song was chosen, so the way back leads there with a matching caption.

#include <limits>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/library/TikoCoverLink.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuMotion.h"
#include "game/ui/TikoVirtualCollection.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

struct Span {
  float bottom, top;
};

// A scroll view without a viewport of its own is measured by its own rectangle.
engine::RectTransform& ViewportOf(engine::ScrollRect& scroll) {
  return scroll.viewport != nullptr ? *scroll.viewport : *engine::RectTransform::Of(scroll.Owner());
}

// The vertical extent of a row in the viewport's space.
Span RowIn(engine::RectTransform& viewport, engine::RectTransform& row) {
  auto corners = row.WorldCorners();
  // Two opposite corners give the full extent; min and max put them in order whichever of them is
  // lower.
  float a = viewport.WorldToLocal(corners[0]).y, b = viewport.WorldToLocal(corners[2]).y;
  return {std::min(a, b), std::max(a, b)};
}

float ViewTop(engine::RectTransform& viewport) {
  engine::Rect r = viewport.GetRect();
  return r.y + r.height;
}

TikoVirtualCollection* VirtualCollectionOf(engine::ScrollRect& scroll) {
  return scroll.Owner().GetComponentInChildren<TikoVirtualCollection>(true);
}

}  // namespace

// Stores the place in two ways: as a share of the scroll range, and as the name of the topmost
// visible row with its distance from the view's top. The share alone would point to another row
// once the list has grown or shrunk.
void TikoGame::SaveListPlace() {
  if (listPlaceKey.empty() || shellScroll == nullptr || !shellScroll->Owner().ActiveInHierarchy()) return;
  if (listPlaceKey == "collection")
    if (auto* list = VirtualCollectionOf(*shellScroll)) list->Refresh();
  // Settles pending layout first, so the rows are measured where they really are.
  engine::Canvas::UpdateAll();
  ListPlace place;
  place.position = shellScroll->VerticalNormalizedPosition();
  engine::RectTransform& viewport = ViewportOf(*shellScroll);
  engine::Rect view = viewport.GetRect();
  float viewTop = ViewTop(viewport);
  float best = -std::numeric_limits<float>::infinity();
  if (shellScroll->content != nullptr) {
    for (engine::Object* child : shellScroll->content->Owner().Children()) {
      if (!child->ActiveInHierarchy()) continue;
      Span row = RowIn(viewport, *engine::RectTransform::Of(*child));
      // Skips rows wholly outside the view; one that merely touches an edge counts as outside.
      if (view.y >= row.top || viewTop <= row.bottom) continue;
      if (row.top > best) {
        best = row.top;
        place.anchor = child->Name();
        // Positive when the row is cut off at the top: a row top at 430 in a view ending at 400
        // gives 30.
        place.top = row.top - viewTop;
      }
    }
  }
  // With no row in view the anchor stays empty, and a later restore relies on the position alone.
  listPlaces[listPlaceKey] = place;
}

// Also makes the key current, so the next SaveListPlace stores under it. Layout is updated before
// and after the rebuild because the steps below read row positions. A key without a saved place
// starts at the top.
void TikoGame::RestoreListPlace(const std::string& key) {
  listPlaceKey = key;
  if (shellScroll == nullptr) return;
  engine::Canvas::UpdateAll();
  if (shellScroll->content != nullptr) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*shellScroll->content);
  engine::Canvas::UpdateAll();
  auto saved = listPlaces.find(key);
  // Ends any leftover scrolling, which would carry the list away from the place set below.
  shellScroll->SetVelocity({0, 0});
  if (saved == listPlaces.end()) {
    shellScroll->SetVerticalNormalizedPosition(1);
    return;
  }
  const ListPlace& place = saved->second;
  TikoRowReveal::ShellBuiltAt = -10;
  // The saved share brings the list near its place; the anchor row then corrects the rest.
  shellScroll->SetVerticalNormalizedPosition(place.position);
  // The collection first tries to find the row through its own list. If that succeeds, the search
  // and the clamp below are skipped; otherwise they run as for other lists.
  if (key == "collection")
    if (auto* list = VirtualCollectionOf(*shellScroll); list && list->Restore(place.anchor, place.top, catalog.songs))
      return;
  if (shellScroll->content != nullptr && !place.anchor.empty()) {
    engine::RectTransform& viewport = ViewportOf(*shellScroll);
    for (engine::Object* child : shellScroll->content->Owner().Children()) {
      if (child->Name() != place.anchor || !child->ActiveInHierarchy()) continue;
      Span row = RowIn(viewport, *engine::RectTransform::Of(*child));
      // Moves the content so the row gets its old distance back. Saved at -20 and now at -50, it
      // gives a shift of 30, and the content moves up by 30.
      float shift = place.top - (row.top - ViewTop(viewport));
      engine::Vector2 at = shellScroll->content->AnchoredPosition();
      shellScroll->content->SetAnchoredPosition({at.x, at.y + shift});
      engine::Canvas::UpdateAll();
      break;
    }
  }
  // The correction can push a shortened list past its end, so the position is brought back into
  // range.
  shellScroll->SetVerticalNormalizedPosition(std::clamp(shellScroll->VerticalNormalizedPosition(), 0.0f, 1.0f));
}

void TikoGame::ForgetListPlace(const std::string& key) { listPlaces.erase(key); }

// Ends a cover's flight on the selected song's row in the list. That needs a cover recorded for
// the song, active and at least partly in view; otherwise the snapshot is dropped and no flight
// takes place.
void TikoGame::CompleteListCover() {
  if (coverSnapshot == nullptr) return;
  const Song* song = SelectedSong();
  auto found = song != nullptr ? songListCovers.find(song->id) : songListCovers.end();
  engine::RawImage* cover = found != songListCovers.end() ? found->second : nullptr;
  if (cover != nullptr && shellScroll != nullptr && cover->Owner().ActiveInHierarchy()) {
    engine::RectTransform& viewport = ViewportOf(*shellScroll);
    engine::Canvas::UpdateAll();
    engine::Rect view = viewport.GetRect();
    engine::Rect shown = TikoCoverLink::Bounds(viewport, *engine::RectTransform::Of(cover->Owner()));
    // Overlap is tested on each axis, and both must hold. In a view from 0 to 800, a cover from
    // 790 to 990 still counts, while one starting at 800 does not.
    bool across = shown.x < view.x + view.width && view.x < shown.x + shown.width;
    bool along = shown.y < view.y + view.height && view.y < shown.y + shown.height;
    if (across && along) return CompleteCoverLink(cover);
  }
  // A row scrolled out of sight has nowhere to land the flight.
  coverSnapshot.reset();
}

// Other pages leave the origin as it was, so moving on from a song page does not lose the way
// back. Chapter and tab are copied because the current ones may change before the return.
void TikoGame::CaptureSongOrigin() {
  if (shellPage != "collection" && shellPage != "chapter" && shellPage != "progress") return;
  SaveListPlace();
  songOrigin = shellPage;
  originChapter = listChapter;
  originProgressTab = progressTab;
}

// Opening the tour from home while the song origin is "chapter" keeps the earlier parent, as does
// any page not named here.
void TikoGame::CaptureTourParent() {
  if (shellPage == "progress")
    tourParent = "progress";
  else if (shellPage == "home" && songOrigin != "chapter")
    tourParent = "home";
}

// The captions must match the branches of ReturnToSongOrigin; an unknown origin gets the general
// caption here and the main menu there.
std::string TikoGame::SongReturnLabel() const {
  if (songOrigin == "explore") return "Zu Empfehlungen";
  if (songOrigin == "collection") return "Zur Sammlung";
  if (songOrigin == "chapter") return "Zur Tour";
  if (songOrigin == "progress") return "Zum Fortschritt";
  return "Songauswahl";
}

void TikoGame::ReturnToSongOrigin() {
  if (songOrigin == "explore") return ExploreScreen();
  if (songOrigin == "collection") return Collection();
  // A chapter number of 0 or less means no single chapter was open, so the chapter overview is
  // shown.
  if (songOrigin == "chapter") return originChapter > 0 ? ChapterDetail(originChapter) : ChapterScreen();
  if (songOrigin == "progress") {
    // Set before the screen is built, so that it can open on the tab the player left.
    progressTab = originProgressTab;
    return ProgressScreen();
  }
  MainMenu();
}

void TikoGame::ReturnFromTour() { tourParent == "progress" ? ProgressScreen() : MainMenu(); }

// The result page comes first if both flags are set.
void TikoGame::BackFromSong() {
  if (songDetailsFromResult) return ResultScreen();
  if (songDetailsFromDiscovery) return Discovery();
  MainMenu();
}

// Without a profile, the song's plain duration is used, as outside arcade mode.
double TikoGame::PlayDuration(const Song& song) const {
  return profile != nullptr && profile->arcadeMode ? song.PlayDuration() : song.duration;
}

}  // namespace tiko
