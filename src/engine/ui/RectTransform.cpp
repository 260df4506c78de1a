/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a local position on
 * the owning object. Sizes are derived on demand by walking up the parents, while the position is
 * written out by ApplyPlacement. The position last written is remembered, so Sync can fold moves
 * made directly on the object into the anchored position before it is read or overwritten. Changes
 * to anchors, pivot or size also raise the version.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "engine/ui/UiKinds.h"

namespace engine {

RectTransform* RectTransform::Of(Object& object) {
  if (RectTransform* rect = UiComponent<RectTransform>(object)) return rect;
  return object.AddComponent<RectTransform>();
}

// The canvas reads every rectangle's version: a change lays out again but keeps the batch's
// order, so only the graphics it reaches are rewritten.
void RectTransform::Touch() { ++version_; }

RectTransform* RectTransform::ParentRect() const {
  Object* parent = Owner().Parent();
  return parent != nullptr ? UiComponent<RectTransform>(*parent) : nullptr;
}

// The anchors' share of the parent plus the size delta: anchors 0..1 in a parent 400 wide with a
// delta of -20 give a width of 380, and pivot 0.5 puts x at -190. Without a parent rectangle the
// parent size is zero and the size delta alone counts.
Rect RectTransform::GetRect() const {
  Vector2 parentSize;
  if (RectTransform* parent = ParentRect()) parentSize = parent->Size();
  float w = (anchorMax_.x - anchorMin_.x) * parentSize.x + sizeDelta_.x;
  float h = (anchorMax_.y - anchorMin_.y) * parentSize.y + sizeDelta_.y;
  return Rect(-pivot_.x * w, -pivot_.y * h, w, h);
}

// The point in the parent's local space from which the anchored position is measured: the pivot's
// place between the two anchors. In a parent spanning -200..200, anchors 0..1 with pivot 0.25 give
// -100.
Vector2 RectTransform::AnchorReference() const {
  RectTransform* parent = ParentRect();
  if (parent == nullptr) return {};
  Rect p = parent->GetRect();
  Vector2 lo{p.x + anchorMin_.x * p.width, p.y + anchorMin_.y * p.height};
  Vector2 hi{p.x + anchorMax_.x * p.width, p.y + anchorMax_.y * p.height};
  return {lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
}

void RectTransform::Sync() {
  Vector3 local = Owner().LocalPosition();
  // Nothing is compared before the first placement, as there is no written position yet. Later, an
  // object moved from x 10 to 15 by other code adds 5 to the anchored position.
  if (written_ && (local.x != written_->x || local.y != written_->y)) {
    anchoredPosition_ += Vector2(local.x, local.y) - *written_;
    written_ = Vector2(local.x, local.y);
  }
}

void RectTransform::ApplyPlacement() {
  // Has to run before the write below, which would otherwise undo a move made on the object
  // directly.
  Sync();
  Vector2 target = AnchorReference() + anchoredPosition_;
  Vector3 local = Owner().LocalPosition();
  // The object's own z is kept; only x and y belong to the rectangle.
  if (local.x != target.x || local.y != target.y) Owner().SetLocalPosition({target.x, target.y, local.z});
  written_ = target;
}

Vector2 RectTransform::AnchoredPosition() {
  Sync();
  return anchoredPosition_;
}

// Does not raise the version, unlike the setters for anchors, pivot and size.
void RectTransform::SetAnchoredPosition(Vector2 value) {
  Sync();
  if (value == anchoredPosition_) return;
  anchoredPosition_ = value;
  ApplyPlacement();  // a move changes the pose, not the layout
}

void RectTransform::SetAnchorMin(Vector2 value) { SetAnchors(value, anchorMax_); }
void RectTransform::SetAnchorMax(Vector2 value) { SetAnchors(anchorMin_, value); }

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  if (min == anchorMin_ && max == anchorMax_) return;
  Sync();
  anchorMin_ = min;
  anchorMax_ = max;
  ApplyPlacement();
  Touch();
}

void RectTransform::SetPivot(Vector2 value) {
  if (value == pivot_) return;
  Sync();
  pivot_ = value;
  ApplyPlacement();
  Touch();
}

// No placement is needed: the rectangle's own position depends on its anchors, pivot and parent,
// not on its size.
void RectTransform::SetSizeDelta(Vector2 value) {
  if (value == sizeDelta_) return;
  sizeDelta_ = value;
  Touch();
}

Vector2 RectTransform::OffsetMin() { return AnchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }
Vector2 RectTransform::OffsetMax() { return AnchoredPosition() + Vector2::Scale(sizeDelta_, Vector2(1, 1) - pivot_); }

// Moves the lower left edges and leaves the upper right ones in place. With position 10, size
// delta 100 and pivot 0.5 the offsets are -40 and 60; setting the minimum to -20 gives size delta
// 80 and position 20, so the maximum is still 60.
void RectTransform::SetOffsetMin(Vector2 value) {
  if (value == OffsetMin()) return;
  Vector2 offset = value - OffsetMin();
  sizeDelta_ -= offset;
  Vector2 position = AnchoredPosition() + Vector2::Scale(offset, Vector2(1, 1) - pivot_);
  anchoredPosition_ = position;
  ApplyPlacement();
  Touch();
}

void RectTransform::SetOffsetMax(Vector2 value) {
  if (value == OffsetMax()) return;
  Vector2 offset = value - OffsetMax();
  sizeDelta_ += offset;
  anchoredPosition_ = AnchoredPosition() + Vector2::Scale(offset, pivot_);
  ApplyPlacement();
  Touch();
}

// A parent 400 wide with anchors 0..1 and a wanted size of 300 gives a delta of -100.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vector2 parentSize;
  if (RectTransform* parent = ParentRect()) parentSize = parent->Size();
  Vector2 delta = sizeDelta_;
  if (axis == 0) {
    delta.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  } else {
    delta.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  }
  SetSizeDelta(delta);
}

void RectTransform::Stretch() {
  SetAnchors({0, 0}, {1, 1});
  SetSizeDelta({0, 0});
  SetAnchoredPosition({0, 0});
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
  Rect r = GetRect();
  const Matrix4x4& m = Owner().LocalToWorld();
  return {m.MultiplyPoint3x4({r.x, r.y, 0}), m.MultiplyPoint3x4({r.x, r.YMax(), 0}),
          m.MultiplyPoint3x4({r.XMax(), r.YMax(), 0}), m.MultiplyPoint3x4({r.XMax(), r.y, 0})};
}

Vector3 RectTransform::LocalToWorld(Vector2 local) const {
  return Owner().LocalToWorld().MultiplyPoint3x4({local.x, local.y, 0});
}

Vector2 RectTransform::WorldToLocal(Vector3 world) const {
  Vector3 local = Owner().WorldToLocal().MultiplyPoint3x4(world);
  return {local.x, local.y};
}

std::optional<Vector2> RectTransform::ScreenToLocal(Vector2 screen) const {
  // Overlay canvases map screen pixels to world x, y; the ray runs along +z.
  const Matrix4x4& m = Owner().LocalToWorld();
  Vector3 origin = m.MultiplyPoint3x4({0, 0, 0});
  Vector3 normal = Vector3::Cross(m.MultiplyVector({1, 0, 0}), m.MultiplyVector({0, 1, 0}));
  // The normal's z vanishes when the plane is seen edge on, and also when the object's scale is
  // zero or tiny. Both cases would leave no usable intersection.
  if (std::abs(normal.z) < 1e-6f * std::max(1.0f, normal.Magnitude())) return std::nullopt;
  Plane plane = Plane::FromNormalPoint(normal, origin);
  Ray ray{{screen.x, screen.y, -1e5f}, {0, 0, 1}};
  float distance = 0;
  if (!plane.Raycast(ray, distance)) {
    // If the first ray reports no hit, a second one looks back from the far side.
    ray.origin.z = 1e5f;
    ray.direction = {0, 0, -1};
    if (!plane.Raycast(ray, distance)) return std::nullopt;
  }
  return WorldToLocal(ray.GetPoint(distance));
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
  auto local = ScreenToLocal(screen);
  if (!local) return false;
  Rect r = GetRect();
  // All four edges count as inside.
  return local->x >= r.x && local->x <= r.XMax() && local->y >= r.y && local->y <= r.YMax();
}

}  // namespace engine
