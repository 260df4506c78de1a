#pragma once
// A camera looks along its object's +z. Perspective (vertical field of view in degrees) or
// orthographic (half height in world units). Viewport coordinates run from (0,0) bottom-left to
// (1,1) top-right of its pixel rect; screen coordinates are pixels of the target with a
// bottom-left origin. Enabled cameras render every frame in depth order into their target texture
// or, without one, into the main offscreen target that is shown on screen; Render() draws one
// on demand (also a disabled one).

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class ClearMode { Color, Depth, Nothing };

class Camera : public Behaviour {
 public:
  // The first enabled, active camera marked as main; null when there is none.
  static Camera* Main();

  bool isMain = false;
  bool orthographic = false;
  float fieldOfView = 60.0f;
  float orthographicSize = 5.0f;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  ClearMode clearMode = ClearMode::Color;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0.0f;
  std::uint32_t cullingMask = 0xFFFFFFFFu;
  std::shared_ptr<RenderTexture> targetTexture;
  // Normalised viewport rect of the target.
  Rect rect{0, 0, 1, 1};
  // Kept for callers that switch them: rendering is always at full resolution, in 8-bit colour,
  // with the target's own multisampling.
  bool allowDynamicResolution = false;
  bool allowHdr = false;
  bool allowMsaa = true;

  void SetPixelRect(Rect pixels);
  Rect PixelRect() const;
  int PixelWidth() const { return static_cast<int>(PixelRect().width); }
  int PixelHeight() const { return static_cast<int>(PixelRect().height); }
  // Width over height of the pixel rect, unless set.
  float Aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_.reset(); }

  // Takes every setting of other (not its object's pose).
  void CopyFrom(const Camera& other);

  Matrix4x4 WorldToCameraMatrix() const;
  Matrix4x4 ProjectionMatrix() const;

  // z of the result: world units in front of the camera.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // z of the input: world units in front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Ray ViewportPointToRay(Vector2 viewport) const;
  Ray ScreenPointToRay(Vector2 screen) const;

  // Renders this camera now into its target.
  void Render();

 protected:
  void Attached() override;
  void Detached() override;

 private:
  std::optional<float> aspect_;
};

}  // namespace engine
