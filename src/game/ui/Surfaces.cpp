// The builders that give panels their finished look (edge, surface light, flat sketch), small
// headings, the V badge, framed cover art, the faint studio backdrop and the scroll area.

#include <algorithm>

#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "game/ui/TikoMenuStudio.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::Color;
using engine::Object;
using engine::RectTransform;

namespace {

// Looks one level down only and returns the first match, or null; the dressing code relies on this
// to find what it added earlier.
Object* DirectChild(Object& parent, const std::string& name) {
  for (Object* child : parent.Children()) {
    if (child->Name() == name) return child;
  }
  return nullptr;
}

RectTransform* Stretched(const std::string& name, Object& parent) {
  RectTransform* rect = RectTransform::Of(*Object::Create(name, &parent));
  TikoGame::Anchor(*rect, 0, 0, 1, 1);
  return rect;
}

// The "Surface edge" child, made the first child; a control when the parent carries a button.
void AddEdge(Object& parent, bool primary) {
  RectTransform* rect = Stretched("Surface edge", parent);
  rect->Owner().SetAsFirstSibling();
  auto* finish = rect->Owner().AddComponent<TikoPanelFinish>();
  finish->primary = primary;
  // Read once, here: a button added to the parent afterwards does not turn this edge into a
  // control.
  finish->isControl = parent.GetComponent<engine::Button>() != nullptr;
  finish->raycastTarget = false;
}

}  // namespace

void TikoGame::FinishPanel(RectTransform& parent, bool primary) { AddEdge(parent.Owner(), primary); }

// Can be called again on the same surface: edge and light are looked up by name and updated in
// place, and created only when absent, so repeated dressing does not stack layers.
void TikoGame::DressMenuSurface(RectTransform& surface, bool focal) {
  Object& object = surface.Owner();
  if (auto* image = object.GetComponent<engine::Image>()) {
    image->SetColor(focal ? TikoMenuDesign::Focal : TikoMenuDesign::Surface);
  }
  if (Object* edge = DirectChild(object, "Surface edge")) {
    if (auto* finish = edge->GetComponent<TikoPanelFinish>()) {
      finish->primary = focal;
      // The fields are written directly, so the graphic has to be told to rebuild before the new
      // look can show.
      finish->Rebuild();
    }
  } else {
    AddEdge(object, focal);
  }
  Object* lightObject = DirectChild(object, "Menu surface light");
  TikoMenuSurfaceLight* light = lightObject != nullptr ? lightObject->GetComponent<TikoMenuSurfaceLight>() : nullptr;
  if (light == nullptr) {
    RectTransform* rect = Stretched("Menu surface light", object);
    // Runs after the edge step, so on a freshly dressed surface the light ends up ahead of the
    // edge among the children.
    rect->Owner().SetAsFirstSibling();
    light = rect->Owner().AddComponent<TikoMenuSurfaceLight>();
    light->raycastTarget = false;
  }
  light->focal = focal;
  light->Rebuild();
}

void TikoGame::FlatSketchSurface(RectTransform& surface, Color fill) {
  // The image is optional here; a surface without one still loses its edge and light.
  if (auto* image = surface.Owner().GetComponent<engine::Image>()) image->SetColor(fill);
  for (Object* child : surface.Owner().Children()) {
    // Switched off rather than destroyed, so the child list is not altered while the loop walks
    // it.
    if (child->Name() == "Surface edge" || child->Name() == "Menu surface light") child->SetActive(false);
  }
}

engine::Text* TikoGame::MenuKicker(const std::string& text, RectTransform& parent, float x, float y, float w, float h) {
  engine::Text* kicker = Copy(text, parent, 22, x, y, w, h, true, engine::TextAnchor::MiddleLeft);
  kicker->SetColor(TikoMenuDesign::Brass);
  return kicker;
}

void TikoGame::ProgressHeading(RectTransform& list, const std::string& title, const std::string& subtitle) {
  RectTransform* row = Row(list, title, 105);
  // The row's own image is made fully transparent, leaving just the two lines of text. Row must
  // supply an image, as the pointer is not checked.
  row->Owner().GetComponent<engine::Image>()->SetColor({0, 0, 0, 0});
  // Title and subtitle keep to separate bands of the row: the title takes 0.45 to 0.95 of the
  // height, the subtitle 0.02 to 0.39.
  Copy(title, *row, 31, 0.02f, 0.45f, 0.96f, 0.5f, true, engine::TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(subtitle, *row, 23, 0.02f, 0.02f, 0.96f, 0.37f, false, engine::TextAnchor::MiddleLeft)->SetColor(muted);
}

engine::Text* TikoGame::CurrencyBadge(RectTransform& body, float x, float y, float w) {
  RectTransform* badge = FixedPanel("V account", body, {0.16f, 0.12f, 0.065f, 0.98f}, x, y, w, 0.038f);
  FinishPanel(*badge, true);
  AddVSeal(*badge, 0.015f, 0.04f, 0.29f, 0.92f);
  // Without a profile the badge shows a balance of 0 instead of failing.
  std::string balance = "V " + std::to_string(profile != nullptr ? profile->vBalance : 0);
  engine::Text* text = Copy(balance, *badge, 24, 0.29f, 0, 0.68f, 1, true, engine::TextAnchor::MiddleCenter);
  text->SetColor(gold);
  // The label lies over the badge, so it must not catch the pointer meant for the button beneath.
  text->raycastTarget = false;
  auto* button = badge->Owner().AddComponent<engine::Button>();
  button->SetTargetGraphic(badge->Owner().GetComponent<engine::Image>());
  // Evaluated when the badge is built; a later change of playing or preparing does not reach this
  // button by itself.
  button->SetInteractable(!playing && !preparing);
  button->onClick.Subscribe([this] { OpenWallet(); });
  // Holds one label, so the badge built last is the one that later updates through this field
  // would reach.
  currencyHeader = text;
  return text;
}

// Nests three rects: transparent bounds take the requested area, a square mount is fitted inside
// them, and the picture sits in the mount with a narrow rim of mount colour around it. Bounds of
// 300 by 200 give a mount of 200 by 200.
engine::RawImage* TikoGame::CoverArt(RectTransform& parent, const Song& song, float x, float y, float w, float h) {
  RectTransform* bounds = FixedPanel("Artwork bounds", parent, {0, 0, 0, 0}, x, y, w, h);
  bounds->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  RectTransform* mount = FixedPanel("Artwork mount", *bounds, {0.43f, 0.39f, 0.29f, 1}, 0, 0, 1, 1);
  auto* fitter = mount->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectMode(engine::AspectMode::FitInParent);
  fitter->SetAspectRatio(1);
  RectTransform* art = RectTransform::Of(*Object::Create("Song artwork", &mount->Owner()));
  // Insetting by 0.006 on each side leaves the rim: 1.2 units on a mount 200 wide.
  Anchor(*art, 0.006f, 0.006f, 0.994f, 0.994f);
  auto* image = art->Owner().AddComponent<engine::RawImage>();
  image->raycastTarget = false;
  BindSongArtwork(*image, song);
  mount->Owner().AddComponent<engine::Mask>();
  auto* motion = art->Owner().AddComponent<TikoMenuMotion>();
  motion->cover = true;
  // The reduced setting is sampled at creation, so covers already on screen keep the value they
  // were built with.
  motion->reduced = reducedEffects();
  // Each new cover replaces the previous one as the menu's anchor.
  menuAnchorCover = image;
  return image;
}

void TikoGame::AddBackdrop(RectTransform& parent, const Song* song, float alpha) {
  RectTransform* clip = Stretched("Menu stage backdrop", parent.Owner());
  // The artwork is sized to cover its parent and can stick out on one axis, so this clip is what
  // keeps it within the panel.
  clip->Owner().AddComponent<engine::RectClip>();
  clip->Owner().SetAsFirstSibling();
  RectTransform* art = Stretched("Backdrop artwork", clip->Owner());
  auto* image = art->Owner().AddComponent<engine::RawImage>();
  auto* fitter = art->Owner().AddComponent<engine::AspectRatioFitter>();
  // The picture is chosen in order: the room backdrop, then the studio texture, then the artwork
  // of the given song or, without one, of the song at songIndex. The range check matters because
  // the index may not point into the catalog.
  std::shared_ptr<engine::Texture> picture = TikoAlbumDisplay::RoomBackdrop();
  if (!picture) picture = engine::Resources::LoadTexture("Tiko/studio");
  if (!picture) {
    const Song* shown = song;
    if (shown == nullptr && songIndex >= 0 && songIndex < static_cast<int>(catalog.songs.size())) {
      shown = &catalog.songs[static_cast<std::size_t>(songIndex)];
    }
    if (shown != nullptr) picture = SongArtwork(*shown);
  }
  image->SetTexture(picture);
  // The cap keeps the artwork faint whatever the caller asks for: an alpha of 0.5 becomes 0.055,
  // while 0.03 passes unchanged.
  image->SetColor({0.95f, 0.86f, 0.72f, std::min(alpha, 0.055f)});
  image->raycastTarget = false;
  fitter->SetAspectMode(engine::AspectMode::EnvelopeParent);
  // A picture of 1600 by 900 gives about 1.78. The height check avoids dividing by zero, and 1.5
  // stands in when there is no usable picture.
  fitter->SetAspectRatio(picture && picture->Height() > 0
                             ? static_cast<float>(picture->Width()) / static_cast<float>(picture->Height())
                             : 1.5f);
}

// Bottom and top are fractions of the parent's height. The area takes 0.975 of the width and the
// position bar runs from 0.985 to 0.994, so the two never overlap. The returned content rect is
// where rows belong.
RectTransform* TikoGame::Scroller(RectTransform& parent, float bottom, float top) {
  RectTransform* area = FixedPanel("Scroll area", parent, {0, 0, 0, 0}, 0, bottom, 0.975f, top - bottom);
  area->Owner().AddComponent<engine::RectClip>()->SetSoftness({0, 28});
  auto* scroll = area->Owner().AddComponent<engine::ScrollRect>();
  scroll->horizontal = false;
  scroll->vertical = true;
  scroll->movementType = engine::MovementType::Clamped;
  scroll->inertia = true;
  scroll->decelerationRate = 0.1f;
  scroll->scrollSensitivity = 45;
  scroll->viewport = area;
  // Points at the scroll area built last.
  shellScroll = scroll;
  RectTransform* content = RectTransform::Of(*Object::Create("Scroll content", &area->Owner()));
  // Anchored across the top edge with the pivot at the top, so the content grows downwards as rows
  // are added and the first row stays in place.
  content->SetAnchors({0, 1}, {1, 1});
  content->SetPivot({0.5f, 1});
  content->SetSizeDelta({0, 0});
  content->SetAnchoredPosition({0, 0});
  auto* layout = content->Owner().AddComponent<engine::VerticalLayoutGroup>();
  layout->spacing = 18;
  layout->padding = {0, 0, 32, 48};
  layout->childControlWidth = true;
  layout->childControlHeight = true;
  layout->childForceExpandWidth = true;
  // Rows keep their preferred height; forcing them to expand would share spare height out among
  // them in a short list.
  layout->childForceExpandHeight = false;
  layout->Changed();
  auto* fitter = content->Owner().AddComponent<engine::ContentSizeFitter>();
  // Takes the height from the layout's preferred size, which is what lets the content become
  // taller than the viewport and so scroll. The width still follows the anchors.
  fitter->verticalFit = engine::FitMode::PreferredSize;
  fitter->Changed();
  RectTransform* track =
      FixedPanel("List position", parent, {0.3f, 0.35f, 0.36f, 0.24f}, 0.985f, bottom, 0.009f, top - bottom);
  RectTransform* thumb = FixedPanel("Scroll thumb", *track, gold, 0, 0, 1, 1);
  auto* bar = track->Owner().AddComponent<engine::Scrollbar>();
  // The content's top corresponds to the upper end of the track, so the thumb moves down as the
  // list is read.
  bar->direction = engine::ScrollbarDirection::BottomToTop;
  bar->handleRect = thumb;
  bar->SetTargetGraphic(thumb->Owner().GetComponent<engine::Image>());
  scroll->verticalScrollbar = bar;
  scroll->verticalScrollbarVisibility = engine::ScrollbarVisibility::AutoHide;
  scroll->content = content;
  return content;
}

}  // namespace tiko
