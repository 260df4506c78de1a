// The connected cover transition: before the shell leaves a page the page's anchor cover is
// photographed; the next page hands over its own anchor cover and the photograph flies onto it.
// A run start sends the anchor cover up into the stage instead.

#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoCoverLink.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {

namespace {

bool Shown(const engine::RawImage* cover) { return cover != nullptr && cover->IsActiveAndEnabled(); }

// Flights are measured in and drawn on the menu's parent, so they outlive the page they leave.
engine::RectTransform* FlightRoot(const engine::RectTransform* menu) {
  return menu != nullptr ? menu->ParentRect() : nullptr;
}

TikoCoverLink* NewFlight(const std::string& name, engine::RectTransform& root) {
  auto* flight = engine::RectTransform::Of(*engine::Object::Create(name, &root.Owner()));
  return flight->Owner().AddComponent<TikoCoverLink>();
}

}  // namespace

bool TikoGame::CarriesAlbumDisplay(const engine::RawImage* cover) const {
  return cover != nullptr && cover->Owner().GetComponent<TikoAlbumDisplay>() != nullptr;
}

void TikoGame::CaptureCoverLink(const std::string& destination) {
  bool pair = (shellPage == "home" && destination == "song") || (shellPage == "song" && destination == "home");
  bool listOut = shellPage == "home" && (destination == "collection" || destination == "chapter");
  if (queuedListCover && destination == "home") {
    // The list page's own completion flies that cover.
    queuedListCover = false;
    return;
  }
  queuedListCover = false;
  engine::RawImage* anchor = menuAnchorCover.Get();
  bool outOk = listOut && !CarriesAlbumDisplay(anchor);
  CancelCoverLink();
  coverSnapshot.reset();
  coverSnapshotSong.reset();
  if (!(outOk || pair) || reducedEffects() || !Shown(anchor)) return;
  SnapshotCover(*anchor);
}

bool TikoGame::SnapshotCover(const engine::RawImage& cover) {
  engine::RectTransform* root = FlightRoot(menu);
  if (root == nullptr) return false;
  engine::Canvas::UpdateAll();
  coverSnapshot = cover.GetTexture();
  if (auto* marker = cover.Owner().GetComponent<TikoArtworkBinding>()) coverSnapshotSong = marker->Song;
  coverOrigin = TikoCoverLink::Bounds(*root, *engine::RectTransform::Of(cover.Owner()));
  return true;
}

void TikoGame::CompleteCoverLink(engine::RawImage* target) {
  menuAnchorCover = target;
  if (CarriesAlbumDisplay(target)) {
    CancelCoverLink();
    coverSnapshot.reset();
    queuedListCover = false;
    return;
  }
  engine::RectTransform* root = FlightRoot(menu);
  if (coverSnapshot == nullptr || reducedEffects() || root == nullptr) return;
  std::shared_ptr<engine::Texture> snapshot = std::move(coverSnapshot);
  coverSnapshot.reset();
  // A page without an anchor cover has nowhere to land the flight.
  if (target == nullptr) return;
  auto* marker = target->Owner().GetComponent<TikoArtworkBinding>();
  if (coverSnapshotSong && (marker == nullptr || marker->Song != *coverSnapshotSong)) return;
  engine::Canvas::UpdateAll();
  coverLink = NewFlight("Songcover connected transition", *root);
  coverLink->Configure(*root, snapshot, coverOrigin, target, false, coverSnapshotSong.value_or(""));
}

void TikoGame::CancelCoverLink() {
  if (TikoCoverLink* link = coverLink.Get()) link->Finish();
  coverLink.Reset();
}

void TikoGame::CoverToStage() {
  CancelCoverLink();
  engine::RawImage* anchor = menuAnchorCover.Get();
  engine::RectTransform* root = FlightRoot(menu);
  if (reducedEffects() || !Shown(anchor) || root == nullptr) return;
  engine::Rect bounds = TikoCoverLink::Bounds(*root, *engine::RectTransform::Of(anchor->Owner()));
  coverLink = NewFlight("Songcover stage entrance", *root);
  coverLink->Configure(*root, anchor->GetTexture(), bounds, nullptr, true, "");
}

}  // namespace tiko
