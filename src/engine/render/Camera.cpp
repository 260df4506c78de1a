/*
 * Turns a camera's settings and its owner's pose into matrices, pixel areas and conversions
 * between world, viewport and screen space. Cameras enter the scene's list when attached and leave
 * it when detached, and Main searches that list. Viewport coordinates run 0..1 across the camera's
 * area, with z as distance along its forward axis. Screen conversions pass through PixelRect, and
 * screen rays go through the viewport ones.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

Camera* Camera::Main() {
  Scene* scene = Scene::CurrentOrNull();
  if (!scene) return nullptr;
  // With several enabled main cameras, the earliest in the list wins; the result is null if there
  // is none, or no current scene.
  for (Camera* camera : scene->Cameras())
    if (camera->isMain && camera->IsActiveAndEnabled()) return camera;
  return nullptr;
}

void Camera::Attached() { Owner().OwnerScene().Cameras().push_back(this); }

// The list holds plain pointers, so the entry must go before the camera does, or Main would read a
// dead object.
void Camera::Detached() {
  auto& list = Owner().OwnerScene().Cameras();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Rect Camera::PixelRect() const {
  float width = static_cast<float>(targetTexture ? targetTexture->Width() : Graphics::ScreenWidth());
  float height = static_cast<float>(targetTexture ? targetTexture->Height() : Graphics::ScreenHeight());
  float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // Clamps the edges, not the size, so an area partly outside is cut: edges at -0.25 and 0.25
  // leave a quarter of the width.
  float x1 = std::clamp(rect.XMax(), 0.0f, 1.0f), y1 = std::clamp(rect.YMax(), 0.0f, 1.0f);
  return {x0 * width, y0 * height, (x1 - x0) * width, (y1 - y0) * height};
}

void Camera::SetPixelRect(Rect pixels) {
  float width = static_cast<float>(targetTexture ? targetTexture->Width() : Graphics::ScreenWidth());
  float height = static_cast<float>(targetTexture ? targetTexture->Height() : Graphics::ScreenHeight());
  if (width <= 0 || height <= 0) return;
  // Stored unclamped, so PixelRect can return a smaller area than was set here. With no target
  // size, the old rect stays.
  rect = {pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height};
}

float Camera::Aspect() const {
  // An explicit aspect wins over the shape of the pixel area, even after that area changes.
  if (aspect_) return *aspect_;
  Rect pixels = PixelRect();
  return pixels.height > 0 ? pixels.width / pixels.height : 1.0f;
}

// Copies settings but neither the owner nor the place in the scene's list. A new setting must be
// added here too, or copies will keep their old value.
void Camera::CopyFrom(const Camera& other) {
  isMain = other.isMain;
  orthographic = other.orthographic;
  fieldOfView = other.fieldOfView;
  orthographicSize = other.orthographicSize;
  nearClip = other.nearClip;
  farClip = other.farClip;
  clearMode = other.clearMode;
  backgroundColor = other.backgroundColor;
  depth = other.depth;
  cullingMask = other.cullingMask;
  targetTexture = other.targetTexture;
  rect = other.rect;
  allowDynamicResolution = other.allowDynamicResolution;
  allowHdr = other.allowHdr;
  allowMsaa = other.allowMsaa;
  aspect_ = other.aspect_;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  // The camera's own frame (unit scale), flipped in z: GL's eye space looks along −z.
  Matrix4x4 pose = Matrix4x4::TRS(Owner().Position(), Owner().Rotation(), Vector3::One());
  // The flip stands on the left, so it acts after the move into the camera's frame: a point 5
  // units ahead gets eye z = -5.
  return Matrix4x4::Scale({1, 1, -1}) * pose.Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
  float aspect = Aspect();
  if (orthographic)
    return Matrix4x4::Ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize, orthographicSize,
                            nearClip, farClip);
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClip, farClip);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  Vector4 eye = WorldToCameraMatrix() * Vector4(world, 1.0f);
  Vector4 clip = ProjectionMatrix() * eye;
  float w = clip.w != 0.0f ? clip.w : 1.0f;
  // Maps -1..1 to 0..1 and returns distance ahead instead of clip depth, so z is negative behind
  // the camera.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -eye.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
  // Half the view's height at that distance, constant when orthographic. At 90 degrees and z = 2
  // it is 2, so viewport y = 1 lies 2 units up. This undoes WorldToViewportPoint without inverting
  // a matrix.
  float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * Mathf::kDeg2Rad * 0.5f) * viewport.z;
  float halfWidth = halfHeight * Aspect();
  Vector3 local{nx * halfWidth, ny * halfHeight, viewport.z};
  return Owner().Position() + Owner().Rotation() * local;
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  Rect pixels = PixelRect();
  return {pixels.x + viewport.x * pixels.width, pixels.y + viewport.y * pixels.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  Rect pixels = PixelRect();
  // An empty pixel area gives 0 instead of dividing by zero.
  return {pixels.width > 0 ? (screen.x - pixels.x) / pixels.width : 0.0f,
          pixels.height > 0 ? (screen.y - pixels.y) / pixels.height : 0.0f, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
  Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClip});
  if (orthographic) return {nearPoint, Owner().Forward()};
  // A second point one unit deeper gives the ray its direction, since perspective rays spread from
  // the camera. Orthographic rays are parallel and took the forward axis above. Both kinds start
  // on the near plane.
  Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClip + 1.0f});
  return {nearPoint, (farPoint - nearPoint).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
  Vector3 viewport = ScreenToViewportPoint({screen.x, screen.y, 0});
  return ViewportPointToRay({viewport.x, viewport.y});
}

void Camera::Render() { Graphics::RenderCamera(*this); }

}  // namespace engine
