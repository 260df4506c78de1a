#pragma once
// Component-wise comparison of vectors within a tolerance, for the maths and camera tests.

#include <gtest/gtest.h>

#include "engine/math/Vector3.h"

namespace engine {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace engine
