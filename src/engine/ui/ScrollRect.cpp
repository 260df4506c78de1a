/*
 * Moves a content rectangle inside a view in response to drags, the wheel, scroll bars and code.
 * The work rests on two boxes in the view's local space, view_ and content_, which UpdateBounds
 * refreshes; Offset and Normalized only read them, so they must be current before either is used.
 * Drag and wheel handlers move the content at once, while LateUpdate springs, glides and clamps
 * it, measures the drag velocity, raises the change event and updates the bars.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/app/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"

namespace engine {

namespace {

float& Along(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Along(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Damps a pull past the end so that it approaches the view size but never reaches it. A pull of
// 100 in a view of 200 gives 1 - 1 / 1.275, about 0.216, times 200, so about 43. An empty view
// gives 0, which also avoids dividing by zero.
float RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / ((std::abs(overStretching) * 0.55f / viewSize) + 1)) * viewSize * Mathf::Sign(overStretching);
}

}  // namespace

RectTransform& ScrollRect::View() const { return viewport != nullptr ? *viewport : *RectTransform::Of(Owner()); }

void ScrollRect::UpdateBounds() {
  RectTransform& view = View();
  Rect v = view.GetRect();
  view_ = {{v.x, v.y}, {v.XMax(), v.YMax()}};
  if (content == nullptr) {
    // With no content the two boxes are equal, so there is nothing to scroll.
    content_ = view_;
    return;
  }
  auto corners = content->WorldCorners();
  // All four corners are taken into the view's space, so a rotated or scaled content is measured
  // by the box around it.
  Vector2 lo = view.WorldToLocal(corners[0]), hi = lo;
  for (const Vector3& c : corners) {
    Vector2 p = view.WorldToLocal(c);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Content smaller than the view counts as view-sized, kept at its pivot's side.
  Vector2 size = hi - lo, centre = (lo + hi) * 0.5f, pivot = content->Pivot();
  for (int axis : {0, 1}) {
    float excess = Along(view_.Size(), axis) - Along(size, axis);
    if (excess > 0) {
      // Content 0..100 in a view 200 high with pivot 1 has its centre moved from 50 to 0 and
      // becomes -100..100: the top edge stays and the extra room goes below.
      Along(centre, axis) -= excess * (Along(pivot, axis) - 0.5f);
      Along(size, axis) = Along(view_.Size(), axis);
    }
  }
  content_ = {centre - size * 0.5f, centre + size * 0.5f};
}

Vector2 ScrollRect::Offset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  // The boxes describe the content where it is now, so delta must be relative to its current
  // position.
  Vector2 min = content_.min + delta, max = content_.max + delta;
  if (horizontal) {
    float maxOffset = view_.max.x - max.x, minOffset = view_.min.x - min.x;
    // A gap at the left gives a negative offset: a view from 0 and content from 30 yield -30.
    // UpdateBounds makes the content at least as large as the view, so gaps on both sides do not
    // compete. The small tolerance keeps rounding errors from counting as a gap.
    if (minOffset < -0.001f) {
      offset.x = minOffset;
    } else if (maxOffset > 0.001f) {
      offset.x = maxOffset;
    }
  }
  if (vertical) {
    float maxOffset = view_.max.y - max.y, minOffset = view_.min.y - min.y;
    if (maxOffset > 0.001f) {
      offset.y = maxOffset;
    } else if (minOffset < -0.001f) {
      offset.y = minOffset;
    }
  }
  return offset;
}

void ScrollRect::SetContentPosition(Vector2 position) {
  if (content == nullptr) return;
  Vector2 current = content->AnchoredPosition();
  // An axis that may not scroll keeps its present position, whatever the caller asked for.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) {
    content->SetAnchoredPosition(position);
    // The content box is stale after a move, and callers go on to use it.
    UpdateBounds();
  }
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity_ = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (content == nullptr || !IsActiveAndEnabled()) return;
  UpdateBounds();
  auto cursor = View().ScreenToLocal(e.position);
  // Without a point on the view's plane no drag starts, and OnDrag then ignores the moves that
  // follow.
  if (!cursor) return;
  startCursor_ = *cursor;
  startPosition_ = content->AnchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || content == nullptr || !IsActiveAndEnabled()) return;
  auto cursor = View().ScreenToLocal(e.position);
  if (!cursor) return;
  UpdateBounds();
  // Measured from where the drag began, not added up move by move, so the content returns to its
  // place with the pointer even after it was held back at an end.
  Vector2 position = startPosition_ + (*cursor - startCursor_);
  Vector2 offset = Offset(position - content->AnchoredPosition());
  position += offset;
  if (movementType == MovementType::Elastic) {
    // The offset has already put the content at the end; this lets it go past again by the damped
    // amount only.
    for (int axis : {0, 1}) {
      if (Along(offset, axis) != 0)
        Along(position, axis) -= RubberDelta(Along(offset, axis), Along(view_.Size(), axis));
    }
  }
  SetContentPosition(position);
}

// The velocity is kept, so LateUpdate carries on with the glide or the spring back.
void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  if (content == nullptr || !IsActiveAndEnabled()) return;
  UpdateBounds();
  Vector2 delta = e.scrollDelta;
  // Wheel up is positive; the content moves down to show what is above.
  delta.y *= -1;
  // A view that scrolls one way takes whichever wheel axis is stronger, so a sideways wheel also
  // moves a vertical list.
  if (vertical && !horizontal) {
    if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
  // Elastic content may be scrolled past its end here; LateUpdate pulls it back.
  if (movementType == MovementType::Clamped) position += Offset(position - content->AnchoredPosition());
  SetContentPosition(position);
}

void ScrollRect::LateUpdate() {
  if (content == nullptr) return;
  Listen();
  UpdateBounds();
  // Unscaled time keeps the view moving when game time is slowed or stopped.
  float dt = Time::UnscaledDelta();
  Vector2 offset = Offset({});
  if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{}) && dt > 0) {
    Vector2 position = content->AnchoredPosition();
    for (int axis : {0, 1}) {
      bool moves = axis == 0 ? horizontal : vertical;
      if (!moves) {
        Along(velocity_, axis) = 0;
        continue;
      }
      // Past an end the spring takes over from inertia. SmoothDamp starts from the glide's speed
      // and updates it, so the change from glide to spring has no jolt.
      if (movementType == MovementType::Elastic && Along(offset, axis) != 0) {
        float speed = Along(velocity_, axis);
        float target = Along(position, axis) + Along(offset, axis);
        Along(position, axis) = Mathf::SmoothDamp(Along(position, axis), target, speed, elasticity, dt);
        if (std::abs(speed) < 1) speed = 0;
        Along(velocity_, axis) = speed;
      } else if (inertia) {
        // The power makes the slowdown independent of the frame rate: at a rate of 0.135, a speed
        // of 1000 falls to 135 after one second, however many frames that took.
        float v = Along(velocity_, axis) * std::pow(decelerationRate, dt);
        if (std::abs(v) < 1) v = 0;
        Along(velocity_, axis) = v;
        Along(position, axis) += v * dt;
      } else {
        Along(velocity_, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      Vector2 clampOffset = Offset(position - content->AnchoredPosition());
      position += clampOffset;
      // Running into an end stops the glide along that axis.
      for (int axis : {0, 1}) {
        if (Along(clampOffset, axis) != 0) Along(velocity_, axis) = 0;
      }
    }
    SetContentPosition(position);
  }
  Vector2 now = content->AnchoredPosition();
  if (dragging_ && inertia && dt > 0 && previous_) {
    Vector2 fresh = (now - *previous_) / dt;
    // Blends in the speed of the last frame, by about a sixth at 60 frames per second and fully
    // from 0.1 seconds up. Holding the pointer still before letting go therefore lets the velocity
    // die away.
    velocity_ = Vector2::LerpUnclamped(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  // Also true on the first update, when there is no previous position, so listeners get an initial
  // value. The bars are updated first so that listeners find them in step.
  if (!previous_ || now != *previous_) {
    UpdateScrollbars();
    GuardedCall(*this, "scroll change", [&] { onValueChanged.Raise(NormalizedPosition()); });
  }
  UpdateScrollbars();
  // Holds the position from before the event, so content moved by a listener counts as a change in
  // the next update.
  previous_ = now;
}

void ScrollRect::Listen() {
  // The bars may outlive this view; a weak handle keeps their events from reaching a dead one.
  Ref<ScrollRect> self(this);
  // Checked on every update, so a bar assigned later is picked up as well.
  if (horizontalScrollbar != listenedHorizontal_ && horizontalScrollbar != nullptr) {
    horizontalScrollbar->onValueChanged.Subscribe([self](float v) {
      if (self && self->horizontalScrollbar != nullptr) self->SetNormalized(v, 0);
    });
  }
  if (verticalScrollbar != listenedVertical_ && verticalScrollbar != nullptr) {
    verticalScrollbar->onValueChanged.Subscribe([self](float v) {
      if (self && self->verticalScrollbar != nullptr) self->SetNormalized(v, 1);
    });
  }
  listenedHorizontal_ = horizontalScrollbar;
  listenedVertical_ = verticalScrollbar;
}

void ScrollRect::UpdateScrollbars() {
  auto update = [&](Scrollbar* bar, ScrollbarVisibility visibility, int axis) {
    if (bar == nullptr) return;
    float contentSize = Along(content_.Size(), axis), viewSize = Along(view_.Size(), axis);
    if (visibility == ScrollbarVisibility::AutoHide) {
      bool needed = contentSize > viewSize + 0.01f;
      if (bar->Owner().ActiveSelf() != needed) bar->Owner().SetActive(needed);
    }
    if (contentSize > 0) {
      // Pulling past an end shortens the handle: view 200, content 400 and an overshoot of 50 give
      // 0.375 instead of 0.5.
      float overshoot = std::abs(Along(Offset({}), axis));
      bar->SetSize(Mathf::Clamp01((viewSize - overshoot) / contentSize));
    } else {
      bar->SetSize(1);
    }
    // Must not notify, or the bar would call SetNormalized and stop the very glide it is
    // following.
    bar->SetValueWithoutNotify(Normalized(axis));
  };
  update(horizontalScrollbar, horizontalScrollbarVisibility, 0);
  update(verticalScrollbar, verticalScrollbarVisibility, 1);
}

float ScrollRect::Normalized(int axis) const {
  float contentSize = Along(content_.Size(), axis), viewSize = Along(view_.Size(), axis);
  // With nothing hidden the division below would be by zero, so the place is simply one end or the
  // other.
  if (contentSize <= viewSize) return Along(view_.min, axis) > Along(content_.min, axis) ? 1.0f : 0.0f;
  // A view from 0 to 200 over content from -100 to 300 gives 100 / 200 = 0.5. Past an end the
  // result leaves 0..1.
  return (Along(view_.min, axis) - Along(content_.min, axis)) / (contentSize - viewSize);
}

void ScrollRect::SetNormalized(float value, int axis) {
  if (content == nullptr) return;
  UpdateBounds();
  float hidden = Along(content_.Size(), axis) - Along(view_.Size(), axis);
  // With the same boxes, a value of 0.25 wants the content's minimum at -50, so the content moves
  // by +50.
  float wantedMin = Along(view_.min, axis) - value * hidden;
  Vector2 position = content->AnchoredPosition();
  Along(position, axis) += wantedMin - Along(content_.min, axis);
  if (std::abs(Along(position, axis) - Along(content->AnchoredPosition(), axis)) > 0.01f) {
    content->SetAnchoredPosition(position);
    // A glide still running would carry the content away from the place just set.
    Along(velocity_, axis) = 0;
    UpdateBounds();
  }
}

Vector2 ScrollRect::NormalizedPosition() {
  UpdateBounds();
  return {Normalized(0), Normalized(1)};
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  SetNormalized(position.x, 0);
  SetNormalized(position.y, 1);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }

}  // namespace engine
