/*
 * Checks the camera's conversions between world, viewport and screen coordinates, and how the main
 * camera is picked. Viewport points run from 0 to 1 from the bottom left, with z holding the
 * distance in front of the camera. Each test gets a fresh scene with one camera on a 200 × 100
 * screen.
 */
#include <gtest/gtest.h>

#include "engine/math/ExpectNear.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() { Graphics::SetScreenSize(200, 100); }
  Scene scene;
  // Declared after the scene because members are initialised in order, and the scene has to exist
  // when the object is created.
  Camera* camera = Object::Create("camera")->AddComponent<Camera>();
};

struct ProjectionCase {
  const char* name;
  Vector3 world;
  Vector3 viewport;
};

TEST_F(CameraTest, PerspectiveProjectsKnownPoints) {
  // The angle is vertical: at 90 degrees the half height equals the depth, and aspect 1 makes the
  // half width the same. So x = -5 at depth 10 gives 0.5 - 5 / 20 = 0.25.
  camera->fieldOfView = 90;
  camera->SetAspect(1);
  const ProjectionCase cases[] = {
      {"straight ahead", {0, 0, 10}, {0.5f, 0.5f, 10}}, {"top right corner", {10, 10, 10}, {1, 1, 10}},
      {"bottom left corner", {-4, -4, 4}, {0, 0, 4}},   {"quarter left", {-5, 0, 10}, {0.25f, 0.5f, 10}},
      {"behind", {0, 0, -3}, {0.5f, 0.5f, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
    // The way back is checked only for points in front; a point behind just keeps its negative
    // depth.
    if (c.viewport.z > 0) ExpectNear(camera->ViewportToWorldPoint(c.viewport), c.world, 1e-3f);
  }
}

TEST_F(CameraTest, TurnedCameraAndScreenPixels) {
  camera->Owner().SetPosition({1, 2, 3});
  camera->Owner().SetEulerAngles({0, 90, 0});  // looks along +x
  ExpectNear(camera->WorldToViewportPoint({11, 2, 3}), {0.5f, 0.5f, 10});
  // The screen is 200 × 100 pixels with its origin bottom-left.
  ExpectNear(camera->WorldToScreenPoint({11, 2, 3}), {100, 50, 10});
  // No aspect was set, so it follows the screen: 200 / 100.
  EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
  Ray ray = camera->ViewportPointToRay({0.5f, 0.5f});
  ExpectNear(ray.direction, {1, 0, 0});
}

TEST_F(CameraTest, OrthographicSizeIsHalfHeight) {
  camera->orthographic = true;
  // Half height 5 at aspect 2 gives half width 10, whatever the depth. Viewport x 0.75 is
  // therefore (0.75 - 0.5) × 20 = 5.
  camera->orthographicSize = 5;
  ExpectNear(camera->WorldToViewportPoint({10, 5, 3}), {1, 1, 3});
  ExpectNear(camera->WorldToViewportPoint({-10, -5, 3}), {0, 0, 3});
  ExpectNear(camera->ViewportToWorldPoint({0.75f, 0.5f, 2}), {5, 0, 2});
  // Orthographic rays all run along the view direction, so the viewport point shifts the origin on
  // the near plane instead of turning the ray.
  Ray ray = camera->ViewportPointToRay({1, 1});
  ExpectNear(ray.direction, {0, 0, 1});
  ExpectNear(ray.origin, {10, 5, camera->nearClip});
}

TEST_F(CameraTest, ViewportRectAndCopy) {
  camera->rect = {0.5f, 0, 0.5f, 1};
  Rect pixels = camera->PixelRect();
  EXPECT_EQ(pixels, (Rect{100, 0, 100, 100}));
  // The viewport's centre is taken within the camera's own rectangle: 100 + 0.5 × 100 = 150.
  ExpectNear(camera->ViewportToScreenPoint({0.5f, 0.5f, 0}), {150, 50, 0});
  auto* other = Object::Create("other")->AddComponent<Camera>();
  camera->fieldOfView = 33;
  camera->SetAspect(3);
  other->CopyFrom(*camera);
  EXPECT_EQ(other->fieldOfView, 33);
  EXPECT_EQ(other->Aspect(), 3);
  EXPECT_EQ(other->rect, camera->rect);
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneMarkedMain) {
  // An unmarked camera is not used as a fallback, so the result can be null even with a camera in
  // the scene.
  EXPECT_EQ(Camera::Main(), nullptr);
  camera->isMain = true;
  EXPECT_EQ(Camera::Main(), camera);
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace engine
