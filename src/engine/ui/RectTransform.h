#pragma once
// The rectangle of an interface object, on top of its object's transform: anchors in the parent's
// rectangle (0..1 each, values outside allowed), a pivot, a size delta and an anchored position.
// The object's local position is kept in step with the anchored position, so rotation and scale
// of the object apply to the rectangle, its drawn vertices and its hit tests; moving the object
// directly moves the anchored position with it.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class RectTransform : public Behaviour {
 public:
  // The rect transform of an object, added when it has none.
  static RectTransform* Of(Object& object);

  Vector2 AnchorMin() const { return anchorMin_; }
  Vector2 AnchorMax() const { return anchorMax_; }
  Vector2 Pivot() const { return pivot_; }
  Vector2 SizeDelta() const { return sizeDelta_; }
  Vector2 AnchoredPosition();
  Vector2 OffsetMin();
  Vector2 OffsetMax();
  void SetAnchorMin(Vector2 value);
  void SetAnchorMax(Vector2 value);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 value);
  void SetSizeDelta(Vector2 value);
  void SetAnchoredPosition(Vector2 value);
  void SetOffsetMin(Vector2 value);
  void SetOffsetMax(Vector2 value);
  // Sets the size along one axis (0 x, 1 y) keeping the anchors: the size delta becomes what
  // makes the rectangle that long.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Stretches over the parent: anchors 0..1, offsets zero.
  void Stretch();

  // The rectangle in local coordinates (the pivot at the origin).
  Rect GetRect() const;
  Vector2 Size() const {
    Rect r = GetRect();
    return {r.width, r.height};
  }
  // Corners in world space: lower left, upper left, upper right, lower right.
  std::array<Vector3, 4> WorldCorners() const;
  Vector3 LocalToWorld(Vector2 local) const;
  // Where a world point lies in this rectangle's plane, in local coordinates.
  Vector2 WorldToLocal(Vector3 world) const;
  // A screen pixel (bottom-left origin) on this rectangle's plane, seen straight along the
  // screen's depth axis, in local coordinates; none when the plane is seen edge on.
  std::optional<Vector2> ScreenToLocal(Vector2 screen) const;
  bool ContainsScreenPoint(Vector2 screen) const;

  // The parent's rect transform, if it has one.
  RectTransform* ParentRect() const;
  // Writes the local position from the anchored position and the parent's rectangle (the
  // canvas does this for all rectangles when something changed).
  void ApplyPlacement();
  // Grows on every change of anchors, pivot, size or position.
  std::uint64_t Version() const { return version_; }

 protected:
  void OnEnable() override { Touch(); }
  void OnDisable() override { Touch(); }

 private:
  void Sync();
  void Touch();
  Vector2 AnchorReference() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Vector2 anchoredPosition_;
  std::optional<Vector2> written_;  // the local position last written, to notice outside moves
  std::uint64_t version_ = 1;
};

}  // namespace engine
