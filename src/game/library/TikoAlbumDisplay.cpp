/*
 * Keeps a UI image showing the output of an atelier from a shared pool, with the flat cover as the
 * fallback. Bind stores the inputs and calls Refresh, which picks an atelier, claims it through
 * OwnerDisplay, passes on aspect and cover, draws, and puts the Target on the image. LateUpdate
 * goes on drawing while the claim holds and runs Refresh again when the shape or the image's
 * texture changes. A display can still refer to an atelier that has gone to another owner, so
 * OwnerDisplay settles who may draw.
 */
#include "game/library/TikoAlbumDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "game/library/TikoRoomWindowBlend.h"
#include "game/shell/LateOrder.h"

namespace tiko {

TikoAlbumDisplay* TikoAlbumDisplay::Bind(engine::RawImage& image, std::shared_ptr<engine::Texture> cover,
                                         bool reducedEffects, bool animated) {
  auto* display = image.Owner().GetOrAddComponent<TikoAlbumDisplay>();
  display->view = &image;
  display->artwork = std::move(cover);
  display->quiet = reducedEffects;
  display->animated = animated;
  display->carousel = image.Owner().GetComponentInParent<TikoHeroCarousel>();
  // The room needs both a carousel above the image and the room model; otherwise the display uses
  // the album card.
  display->room = display->carousel && engine::Resources::Exists(kRoomModel);
  auto* blend = image.Owner().GetComponent<TikoRoomWindowBlend>();
  if (blend == nullptr && display->room) blend = image.Owner().AddComponent<TikoRoomWindowBlend>();
  if (blend != nullptr) blend->SetEnabled(display->room);
  display->Refresh();
  return display;
}

TikoAlbumAtelier* TikoAlbumDisplay::Held() {
  TikoAlbumAtelier* held = studio.Get();
  return held != nullptr && held->OwnerDisplay.Get() == this ? held : nullptr;
}

// Example: cards showing A, B, C get covers B, C, D. The first pass gives card 0 the atelier with
// B and card 1 the one with C. Card 2's own atelier is then taken, so the last pass leaves it the
// one with A, which needs a new drawing for D.
void TikoAlbumDisplay::FollowCovers(std::span<engine::RawImage* const> images,
                                    std::span<const std::shared_ptr<engine::Texture>> covers) {
  std::vector<TikoAlbumDisplay*> displays;
  std::vector<TikoAlbumAtelier*> unplaced;
  for (engine::RawImage* image : images) {
    TikoAlbumDisplay* display = image != nullptr ? image->Owner().GetComponent<TikoAlbumDisplay>() : nullptr;
    displays.push_back(display);
    if (display != nullptr && display->Held() != nullptr) unplaced.push_back(display->Held());
  }
  std::vector<TikoAlbumAtelier*> given(displays.size(), nullptr);
  auto take = [&](std::size_t card, auto&& fits) {
    TikoAlbumDisplay* display = displays[card];
    if (display == nullptr || given[card] != nullptr) return;
    auto found = std::find_if(unplaced.begin(), unplaced.end(), [&](TikoAlbumAtelier* atelier) {
      return atelier->Room == display->room && fits(atelier);
    });
    if (found == unplaced.end()) return;
    given[card] = *found;
    // Removing the atelier from the list keeps two cards from getting the same one.
    unplaced.erase(found);
  };
  // First the pictures that already show a card's new cover, then each card its own atelier, then
  // what is left over for the cards whose cover no atelier shows.
  for (std::size_t card = 0; card < displays.size() && card < covers.size(); ++card)
    if (covers[card]) take(card, [&](TikoAlbumAtelier* atelier) { return atelier->Artwork() == covers[card]; });
  for (std::size_t card = 0; card < displays.size(); ++card)
    if (displays[card] != nullptr)
      take(card, [&](TikoAlbumAtelier* atelier) { return atelier == displays[card]->Held(); });
  for (std::size_t card = 0; card < displays.size(); ++card)
    if (displays[card] != nullptr && displays[card]->Held() != nullptr)
      take(card, [](TikoAlbumAtelier*) { return true; });
  for (std::size_t card = 0; card < displays.size(); ++card) {
    if (given[card] == nullptr || given[card] == displays[card]->Held()) continue;
    displays[card]->studio = given[card];
    given[card]->HandTo(*displays[card]);
  }
}

void TikoAlbumDisplay::SetRoomVariant(const std::string& id) {
  std::string variant = id.empty() ? "studio" : id;
  if (variant == RoomVariant) return;
  RoomVariant = variant;
  // Destroyed ateliers must go first, because the loop dereferences each entry unchecked.
  Prune();
  for (const engine::Ref<TikoAlbumAtelier>& atelier : studios) atelier->LoadTurntable();
}

float TikoAlbumDisplay::DesiredAspect() const {
  if (!room) return 1.25f;
  float width = static_cast<float>(engine::Graphics::ScreenWidth());
  float height = static_cast<float>(engine::Graphics::ScreenHeight());
  // A room turns portrait once the screen is wider than 0.8 of its height: 1080 x 1200 gives 0.82
  // (1080 > 960), while 1080 x 1920 gives 1.25 (1080 < 1536).
  return width > 0.8f * height ? 0.82f : 1.25f;
}

void TikoAlbumDisplay::Awake() { SetLateOrder(LateOrder::Presentation); }

void TikoAlbumDisplay::Prune() {
  std::erase_if(studios, [](const engine::Ref<TikoAlbumAtelier>& atelier) { return !atelier; });
}

// Prefers the atelier already referred to, if its kind fits and no other display owns it, then a
// pooled one, and builds a new one last. Claiming is left to Refresh.
TikoAlbumAtelier* TikoAlbumDisplay::ChooseStudio() {
  TikoAlbumAtelier* kept = studio.Get();
  if (kept != nullptr && kept->Room == room && (!kept->OwnerDisplay || kept->OwnerDisplay.Get() == this)) return kept;
  Prune();
  for (const engine::Ref<TikoAlbumAtelier>& atelier : studios) {
    if (atelier->Room != room) continue;
    // The three cards of one carousel never share; a rebuilt page takes over the old page's.
    TikoAlbumDisplay* owner = atelier->OwnerDisplay.Get();
    // Two displays without a carousel compare equal here, so they do not take each other's atelier
    // either.
    if (owner == nullptr || owner->carousel.Get() != carousel.Get()) return atelier.Get();
  }
  int slot = static_cast<int>(studios.size());
  engine::Object* holder = engine::Object::Create("ZELM album card atelier " + std::to_string(slot));
  auto* made = holder->AddComponent<TikoAlbumAtelier>();
  made->Build(slot, room);
  studios.emplace_back(made);
  return made;
}

void TikoAlbumDisplay::Refresh() {
  if (!view || !IsActiveAndEnabled()) return;
  TikoAlbumAtelier* chosen = ChooseStudio();
  studio = chosen;
  if (!chosen->Target) return;  // its assets are missing: the image keeps its flat cover
  float aspect = DesiredAspect();
  chosen->SetAspect(aspect);
  if (room)
    if (engine::Object* frame = Owner().Parent())
      if (auto* fitter = frame->GetComponent<engine::AspectRatioFitter>()) fitter->SetAspectRatio(aspect);
  chosen->OwnerDisplay = this;
  chosen->SetArtwork(artwork);
  chosen->Draw(quiet, animated || CarouselMoving());
  // The image must end up with exactly this Target, since LateUpdate takes any other texture on it
  // for a new cover.
  view->SetTexture(chosen->Target);
  if (room && animated) roomBackdrop = chosen->Target;
}

void TikoAlbumDisplay::LateUpdate() {
  if (!view || !studio || !studio->Target) return;
  const engine::RenderTexture& target = *studio->Target;
  float shape = static_cast<float>(target.Width()) / static_cast<float>(target.Height());
  // The tolerance absorbs the whole-pixel height: 0.82 at width 1000 gives 1220 rows and a real
  // shape of 0.8197. An exact comparison would refresh every frame.
  if (std::abs(shape - DesiredAspect()) > 0.002f) Refresh();
  // Another part (the cover pipeline) set a new picture: that is the cover from now on.
  if (studio && view->GetTexture() != studio->Target) {
    artwork = view->GetTexture();
    Refresh();
  }
  // Refresh may have changed the atelier, so both the reference and the ownership are checked
  // again before drawing.
  if (studio && studio->OwnerDisplay.Get() == this) studio->Draw(quiet, animated || CarouselMoving());
}

void TikoAlbumDisplay::OnEnable() {
  if (view) Refresh();
}

// Puts the flat cover back only if the image still shows the atelier's picture, so a texture set
// by other code survives. Dropping the claim frees the atelier for other displays; the reference
// stays, so OnEnable can get the same one back if nobody has claimed it.
void TikoAlbumDisplay::OnDisable() {
  if (view && studio && view->GetTexture() == studio->Target) view->SetTexture(artwork);
  if (studio && studio->OwnerDisplay.Get() == this) studio->OwnerDisplay = nullptr;
}

int TikoAlbumDisplay::RenderedFrames() {
  Prune();
  int sum = 0;
  for (const engine::Ref<TikoAlbumAtelier>& atelier : studios) sum += atelier->RenderedFrames;
  return sum;
}

// Tells whether some display has claimed an atelier, not whether one drew in this frame.
bool TikoAlbumDisplay::IsRendering() {
  Prune();
  return std::any_of(studios.begin(), studios.end(), [](const engine::Ref<TikoAlbumAtelier>& atelier) {
    return static_cast<bool>(atelier->OwnerDisplay);
  });
}

int TikoAlbumDisplay::StudioCount() {
  Prune();
  return static_cast<int>(studios.size());
}

}  // namespace tiko
