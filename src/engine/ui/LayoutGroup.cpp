/*
 * Lays children out in a row or column in two passes per axis. CalculateAxis sums up the
 * children's sizes into totals_, which the group also reports as its own layout sizes to a parent.
 * SetAxis then divides the group's actual size among the children using those totals, so it must
 * run after CalculateAxis for the same axis. Both passes treat the axis the children follow
 * differently from the one across it, and both collect the children afresh.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

// Anchors are numbered row by row, three to a row: index 5 is column 2 and row 1, giving 1 on x
// and 0.5 on y.
float AlignmentOnAxis(TextAnchor anchor, int axis) {
  int index = static_cast<int>(anchor);
  return axis == 0 ? static_cast<float>(index % 3) * 0.5f : static_cast<float>(index / 3) * 0.5f;
}

float Along(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// Places a child with its top-left anchored in the group: pos counts from the left edge (x) or
// down from the top edge (y).
void PlaceChild(RectTransform& child, int axis, float pos, std::optional<float> size) {
  child.SetAnchors({0, 1}, {0, 1});
  Vector2 delta = child.SizeDelta();
  float length = size.value_or(Along(delta, axis));
  if (size) {
    if (axis == 0)
      delta.x = *size;
    else
      delta.y = *size;
    child.SetSizeDelta(delta);
  }
  Vector2 position = child.AnchoredPosition();
  if (axis == 0) {
    position.x = pos + length * child.Pivot().x;
  } else {
    // Local y grows upwards while pos counts down, hence the signs. For pos 10, length 40 and
    // pivot 0.5 the pivot lands at -30.
    position.y = -pos - length * (1 - child.Pivot().y);
  }
  child.SetAnchoredPosition(position);
}

}  // namespace

void LayoutGroup::Changed() { Canvas::MarkStructureChanged(); }

std::vector<RectTransform*> LayoutGroup::Children() const {
  std::vector<RectTransform*> list;
  for (Object* child : Owner().Children()) {
    if (!child->ActiveInHierarchy() || LayoutUtility::Ignored(*child)) continue;
    if (auto* rect = UiComponent<RectTransform>(*child)) list.push_back(rect);
  }
  return list;
}

void LayoutGroup::CalculateAxis(int axis) {
  float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  // True when the axis is not the one the children follow: x for a vertical group, y for a
  // horizontal one.
  bool across = vertical_ != (axis == 1);
  // Starts from the padding, so an empty group still reports that much.
  Totals t{pad, pad, 0};
  auto children = Children();
  for (RectTransform* child : children) {
    float min, preferred, flexible = 0;
    if (control) {
      min = LayoutUtility::MinSize(child->Owner(), axis);
      preferred = LayoutUtility::PreferredSize(child->Owner(), axis);
      flexible = LayoutUtility::FlexibleSize(child->Owner(), axis);
    } else {
      // An uncontrolled child can neither shrink nor grow, so its current size serves as both
      // minimum and preferred.
      min = preferred = Along(child->Size(), axis);
    }
    if (expand) flexible = std::max(flexible, 1.0f);
    if (across) {
      t.min = std::max(min + pad, t.min);
      t.preferred = std::max(preferred + pad, t.preferred);
      t.flexible = std::max(flexible, t.flexible);
    } else {
      t.min += min + spacing;
      t.preferred += preferred + spacing;
      t.flexible += flexible;
    }
  }
  if (!across && !children.empty()) {
    // Every child added a spacing, one more than there are gaps. Three children of 50 with spacing
    // 10 and padding 20 come to 200, then 190.
    t.min -= spacing;
    t.preferred -= spacing;
  }
  t.preferred = std::max(t.min, t.preferred);
  totals_[axis] = t;
}

void LayoutGroup::SetAxis(int axis) {
  RectTransform& self = *RectTransform::Of(Owner());
  float size = Along(self.Size(), axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float alignment = AlignmentOnAxis(childAlignment, axis);
  bool across = vertical_ != (axis == 1);
  float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
  float lead = axis == 0 ? padding.left : padding.top;
  // Takes the content's length without padding. For size 200, padding 10 on both sides, content
  // 100 and centre alignment it gives 10 + 80 * 0.5 = 50.
  auto startOffset = [&](float required) { return lead + (size - (required + pad)) * alignment; };
  auto sizes = [&](RectTransform& child, float& min, float& preferred, float& flexible) {
    flexible = 0;
    if (control) {
      min = LayoutUtility::MinSize(child.Owner(), axis);
      preferred = LayoutUtility::PreferredSize(child.Owner(), axis);
      flexible = LayoutUtility::FlexibleSize(child.Owner(), axis);
    } else {
      min = preferred = Along(child.Size(), axis);
    }
    if (expand) flexible = std::max(flexible, 1.0f);
  };
  auto children = Children();
  if (across) {
    float inner = size - pad;
    for (RectTransform* child : children) {
      float min, preferred, flexible;
      sizes(*child, min, preferred, flexible);
      // Across the group a flexible child fills the inner size and others stop at their preferred
      // size. With inner 180, min 50 and preferred 100 the result is 180 or 100. A child keeps its
      // minimum even if it overflows, and the inner max keeps the upper bound from falling below
      // the lower, as std::clamp requires.
      float required = std::clamp(inner, min, std::max(min, flexible > 0 ? size : preferred));
      float start = startOffset(required);
      if (control) {
        PlaceChild(*child, axis, start, required);
      } else {
        PlaceChild(*child, axis, start + (required - Along(child->Size(), axis)) * alignment, std::nullopt);
      }
    }
    return;
  }
  const Totals& t = totals_[axis];
  float pos = lead;
  float perFlexible = 0;
  float surplus = size - t.preferred;
  if (surplus > 0) {
    if (t.flexible == 0) {
      // Padding is taken off because startOffset adds it back. With no flexible child, the surplus
      // moves the whole run instead of widening it.
      pos = startOffset(t.preferred - pad);
    } else {
      perFlexible = surplus / t.flexible;
    }
  }
  // How far children grow from minimum towards preferred. Totals of 100 and 300 in a size of 200
  // give 0.5, so a child with 20 and 60 gets 40. Equal totals would divide by zero and use 0.
  float minToPreferred = t.min != t.preferred ? Mathf::Clamp01((size - t.min) / (t.preferred - t.min)) : 0;
  for (RectTransform* child : children) {
    float min, preferred, flexible;
    sizes(*child, min, preferred, flexible);
    float childSize = Mathf::Lerp(min, preferred, minToPreferred) + flexible * perFlexible;
    if (control) {
      PlaceChild(*child, axis, pos, childSize);
    } else {
      // The child keeps its size and is aligned inside its slot: a 50 wide child centred in a slot
      // of 80 starts 15 in.
      PlaceChild(*child, axis, pos + (childSize - Along(child->Size(), axis)) * alignment, std::nullopt);
    }
    pos += childSize + spacing;
  }
}

}  // namespace engine
