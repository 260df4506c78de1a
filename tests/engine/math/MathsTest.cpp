/*
 * Pins down the conventions of the maths types with values worked out by hand: angles in degrees,
 * +x right, +y up and +z forward, with positive yaw turning forward to the right. Vectors are
 * compared through ExpectNear, since the trigonometry leaves small rounding errors.
 */
#include <gtest/gtest.h>

#include "engine/math/ExpectNear.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

struct EulerCase {
  const char* name;
  Vector3 euler;
  Vector3 input;
  Vector3 expected;
};

// The cases with two angles tell the orders apart. With pitch and yaw of 90, right is untouched by
// the pitch and the yaw takes it to (0, 0, -1); yaw first would end at (0, 1, 0).
TEST(MathsTest, EulerRotatesZThenXThenY) {
  const EulerCase cases[] = {
      {"yaw turns forward to the right", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {"pitch turns forward down", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"roll turns right to up", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {"pitch before yaw", {90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {"roll before yaw", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
      {"roll before pitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
      {"half turn", {0, 180, 0}, {1, 0, 1}, {-1, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
  }
}

// Negative angles come back a full turn higher, -30 as 330. At a pitch of 90, yaw and roll turn
// about the same line, so the split is ambiguous and the result must put it all in yaw.
TEST(MathsTest, EulerAnglesRoundTripInZeroTo360) {
  const Vector3 cases[][2] = {
      {{30, 45, 60}, {30, 45, 60}},     {{-30, 0, 0}, {330, 0, 0}}, {{0, -90, 0}, {0, 270, 0}},
      {{10, 200, 350}, {10, 200, 350}}, {{90, 30, 0}, {90, 30, 0}},
  };
  for (const auto& c : cases) ExpectNear(Quaternion::Euler(c[0]).EulerAngles(), c[1], 2e-3f);
}

TEST(MathsTest, LookRotation) {
  ExpectNear(Quaternion::LookRotation({1, 0, 0}).EulerAngles(), {0, 90, 0});
  // Straight down is parallel to the world's up axis, so another up direction is passed to settle
  // the roll.
  ExpectNear(Quaternion::LookRotation({0, -1, 0}, {0, 0, 1}).EulerAngles(), {90, 0, 0});
  Quaternion q = Quaternion::LookRotation({0, 1, 1});
  ExpectNear(q * Vector3::Forward(), Vector3{0, 1, 1}.Normalized());
  // Positive pitch looks down, so looking up by 45 degrees is -45, reported as 315.
  ExpectNear(q.EulerAngles(), {315, 0, 0});
}

TEST(MathsTest, ObjectLookAt) {
  Scene scene;
  Object* eye = Object::Create("eye");
  eye->SetPosition({0, 2, 0});
  // LookAt takes a point, not a direction: from (0, 2, 0) the offset is (0, -2, -2), which is 45
  // degrees down and half a turn round.
  eye->LookAt({0, 0, -2});
  ExpectNear(eye->Forward(), Vector3{0, -1, -1}.Normalized());
  ExpectNear(eye->EulerAngles(), {45, 180, 0});
}

TEST(MathsTest, SignedAngleIsPositiveClockwiseSeenAlongTheAxis) {
  EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {-1, 0, 0}, {0, 1, 0}), -90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1, 0}), 45.0f, 1e-4f);
}

TEST(MathsTest, SmoothingHelpers) {
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
  // t × t × (3 - 2t) at 0.25 is 0.0625 × 2.5 = 0.15625.
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 0.25f), 0.15625f);
  EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 1, 2.0f), 1.0f);
  float velocity = 0;
  // The velocity is read and written by each call, so the same variable must be passed on from
  // step to step.
  float value = Mathf::SmoothDamp(0, 10, velocity, 1.0f, 0.1f);
  EXPECT_NEAR(value, 0.172636f, 1e-5f);
  EXPECT_NEAR(velocity, 3.275787f, 1e-5f);
  for (int i = 0; i < 200; ++i) value = Mathf::SmoothDamp(value, 10, velocity, 1.0f, 0.1f);
  EXPECT_LE(value, 10.0f);
  EXPECT_NEAR(value, 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2, 4, 1.5f), 5.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(2, 4, 3), 0.5f);
  // The short way from 350 to 10 crosses zero: +20, not -340.
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
}

TEST(MathsTest, MatrixInverseAndPoints) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
  Matrix4x4 identity = m * m.Inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(identity.m[i], Matrix4x4::Identity().m[i], 1e-5f);
  // Scale comes first, then rotation, then translation: (0, 0, 1) grows to (0, 0, 2), turns to (2,
  // 0, 0) and moves to (3, 0, 0).
  ExpectNear(Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2}).MultiplyPoint3x4({0, 0, 1}), {3, 0, 0});
}

}  // namespace
}  // namespace engine
