/*
 * Holds the longer vector routines: stepping, projection, angles and damping. SignedAngle takes
 * its size from Angle and its sign from a cross product; SmoothDamp carries its motion between
 * calls in the caller's velocity.
 */
#include "engine/math/Vector3.h"

#include <algorithm>

namespace engine {

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 delta = target - current;
  float distance = delta.Magnitude();
  // The zero test matters when maxDelta is negative: it stops a division by zero when already at
  // the target.
  if (distance <= maxDelta || distance == 0.0f) return target;
  return current + delta / distance * maxDelta;
}

Vector3 Vector3::Project(Vector3 v, Vector3 normal) {
  float sqr = normal.SqrMagnitude();
  if (sqr < Mathf::kEpsilon) return Zero();
  // Dividing by the squared length lets normal have any length: (3, 4, 0) onto (2, 0, 0) is 6 / 4
  // times the normal, or (3, 0, 0).
  return normal * (Dot(v, normal) / sqr);
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
  if (denominator < 1e-15f) return 0.0f;
  // Rounding can take the ratio slightly past 1, where acos would return NaN.
  float cosine = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * Mathf::kRad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float angle = Angle(from, to);
  float sign = Dot(axis, Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
  return angle * sign;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                            float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vector3 change = current - target;
  Vector3 originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  float sqr = change.SqrMagnitude();
  // Shortens the whole offset instead of clamping each component, so the direction of travel is
  // kept. With the default infinite maxSpeed this never triggers.
  if (sqr > maxChange * maxChange) change = change / std::sqrt(sqr) * maxChange;
  target = current - change;
  Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vector3 output = target + (change + temp) * decay;
  // A positive dot means the output lies beyond the target as seen from current; it then snaps to
  // the target with zero velocity.
  if (Dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    velocity = deltaTime > 0.0f ? (output - originalTarget) / deltaTime : Zero();
  }
  return output;
}

}  // namespace engine
