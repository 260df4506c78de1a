/*
 * Moves a copy of a cover from a starting rectangle to its destination, then destroys the object
 * that carries it. Configure records what the destination shows, ends at once if that does not
 * match, and otherwise hides the destination and places the copy. LateUpdate checks the match
 * again for page flights, advances the time and interpolates the rectangle. Finish and OnDestroy
 * both go through RestoreTarget, so the destination gets its colour back however the flight ends.
 */
#include "game/library/TikoCoverLink.h"

#include <algorithm>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/LateOrder.h"
#include "game/ui/TikoVirtualCollection.h"

namespace tiko {

namespace {

constexpr float kMaxStep = 0.1f;  // a stalled frame moves the flight on by no more than this
// The stage entrance: a square of this share of the root's width, its lower edge this share up.
constexpr float kExitSide = 0.34f, kExitBottom = 0.63f;

engine::Rect Lerp(engine::Rect a, engine::Rect b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.width + (b.width - a.width) * t,
          a.height + (b.height - a.height) * t};
}

}  // namespace

float TikoCoverLink::Ease(float t) { return MotionLanguage::Blend(t); }

engine::Rect TikoCoverLink::Bounds(const engine::RectTransform& parent, const engine::RectTransform& child) {
  auto corners = child.WorldCorners();
  engine::Vector2 low = parent.WorldToLocal(corners[0]), high = parent.WorldToLocal(corners[2]);
  return {low.x, low.y, high.x - low.x, high.y - low.y};
}

void TikoCoverLink::Awake() { SetLateOrder(LateOrder::HeroMotion); }

void TikoCoverLink::Configure(engine::RectTransform& flightRoot, std::shared_ptr<engine::Texture> texture,
                              engine::Rect origin, engine::RawImage* destination, bool exit,
                              const std::string& sourceSong) {
  root = &flightRoot;
  rect = engine::RectTransform::Of(Owner());
  image = Owner().GetOrAddComponent<engine::RawImage>();
  image->SetTexture(texture);
  image->raycastTarget = false;
  target = destination;
  from = origin;
  stageExit = exit;
  born = engine::Time::UnscaledTime();
  if (destination != nullptr) {
    targetBinding = destination->Owner().GetComponent<TikoArtworkBinding>();
    boundTarget = targetBinding.Get() != nullptr;
    targetSong = boundTarget ? targetBinding->Song : std::string();
    targetTexture = destination->GetTexture();
  }
  // Song ids decide when the source song is known; without one, both covers must share the same
  // texture. Finishing here happens before the destination is hidden, so there is nothing to
  // restore.
  if (!exit) {
    bool otherSong = !sourceSong.empty() && sourceSong != targetSong;
    bool otherPicture = sourceSong.empty() && targetTexture != texture;
    if (!TargetIsCurrent() || otherSong || otherPicture) return Finish();
  }
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->SetPivot({0.5f, 0.5f});
  if (destination != nullptr) {
    // The colour is saved before its alpha is set to 0, because RestoreTarget writes it back.
    targetColor = destination->GetColor();
    destination->SetColor({targetColor.r, targetColor.g, targetColor.b, 0});
    targetHidden = true;
  }
  Place(from);
  Owner().SetAsLastSibling();
}

bool TikoCoverLink::TargetIsCurrent() const {
  engine::RawImage* shown = target.Get();
  if (shown == nullptr || !shown->IsActiveAndEnabled()) return false;
  // With a binding, the song id alone decides, so a new texture for the same song does not end the
  // flight.
  if (boundTarget) {
    TikoArtworkBinding* binding = targetBinding.Get();
    return binding != nullptr && binding->Song == targetSong;
  }
  return shown->GetTexture() == targetTexture;
}

// Worked out anew each frame, so the flight follows a destination that moves. For an exit in a
// root 1000 wide and 2000 high, this is a 340 square whose lower edge lies 1260 above the root's.
engine::Rect TikoCoverLink::Destination() const {
  if (stageExit) {
    engine::Rect r = root->GetRect();
    float side = kExitSide * r.width;
    return {r.Center().x - side / 2, r.y + kExitBottom * r.height, side, side};
  }
  return Bounds(*root, *engine::RectTransform::Of(target->Owner()));
}

void TikoCoverLink::Place(engine::Rect area) {
  // An offset between centres is only right with the centred anchors and pivot that Configure
  // sets.
  rect->SetAnchoredPosition(area.Center() - root->GetRect().Center());
  rect->SetSizeDelta({area.width, area.height});
}

void TikoCoverLink::LateUpdate() {
  if (finished || root == nullptr) return;
  if (!stageExit && !TargetIsCurrent()) return Finish();
  // The first frame adds no time, so the cover is seen at its starting place first.
  if (!displayed)
    displayed = true;
  else
    age += std::min(engine::Time::UnscaledDelta(), kMaxStep);
  // An exit runs on the real clock from Configure, so a stall uses up its time. A page flight
  // counts capped steps: a 0.5 s stall adds only 0.1 of its 0.32 s.
  float elapsed = stageExit ? (engine::Time::UnscaledTime() - born) / ExitSeconds : age / FlightSeconds;
  float p = std::clamp(elapsed, 0.0f, 1.0f);
  float e = Ease(p);
  Place(Lerp(from, Destination(), e));
  image->SetColor({1, 1, 1, stageExit ? 1 - e : 1});
  if (p >= 1) Finish();
}

void TikoCoverLink::RestoreTarget() {
  if (!targetHidden) return;
  // Clearing the flag makes later calls do nothing, so a colour set afterwards is not overwritten.
  targetHidden = false;
  if (engine::RawImage* shown = target.Get()) shown->SetColor(targetColor);
}

void TikoCoverLink::Finish() {
  if (finished) return;
  finished = true;
  RestoreTarget();
  Owner().SetActive(false);
  engine::Object::Destroy(&Owner());
}

// Covers destruction from outside, where Finish never ran and the destination would stay
// invisible.
void TikoCoverLink::OnDestroy() { RestoreTarget(); }

}  // namespace tiko
