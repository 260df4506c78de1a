/*
 * Renders a room's turntable with the current cover into a texture and shows it on the owner's
 * RawImage. Show and Size only store what is wanted; LateUpdate does the work, creating the
 * material and target, loading the room when the request changed, and redrawing when something is
 * dirty, due or lost. LoadRoom needs the material and target to exist, and Redraw needs a loaded
 * layer, so that order must hold.
 */
#include "game/library/TikoTurntablePreview.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"
#include "engine/scene/Object.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/shell/LateOrder.h"

namespace tiko {

std::shared_ptr<engine::Material> MakeTurntableMaterial(const std::string& name) {
  std::shared_ptr<engine::Shader> shader = engine::Resources::LoadShader("Tiko/Presentation/TurntableComposite");
  if (!shader) return nullptr;
  auto material = std::make_shared<engine::Material>(shader);
  material->SetName(name);
  material->SetFloat("_LabelShade", 0.88f);
  material->SetFloat("_SleeveShade", 0.94f);
  material->SetFloat("_Zoom", 1);
  return material;
}

float TurntableAngle(double now) {
  // The remainder is taken in double before narrowing, so the angle stays smooth however large the
  // clock value grows.
  return static_cast<float>(std::fmod(TikoTurntablePreview::kDegreesPerSecond * now, 360.0));
}

void TikoTurntablePreview::Size(int width, int height) {
  width_ = width;
  height_ = height;
}

void TikoTurntablePreview::Show(const std::string& room, std::shared_ptr<engine::Texture> artwork) {
  // An unchanged request costs nothing, so callers may repeat it freely.
  if (room == requested_ && artwork == cover_) return;
  requested_ = room;
  cover_ = std::move(artwork);
  dirty_ = true;
}

void TikoTurntablePreview::Awake() { SetLateOrder(LateOrder::Presentation); }

void TikoTurntablePreview::LateUpdate() {
  if (!view_) view_ = Owner().GetComponent<engine::RawImage>();
  if (!EnsureMaterial()) return;
  EnsureTarget();
  double now = engine::Time::UnscaledTimeDouble();
  // A still picture is drawn only when dirty; a spinning one also when its next frame is due, with
  // a little slack for frames that arrive slightly early.
  bool redraw = dirty_ || (spin_ && now + TikoAlbumAtelier::kFrameSlack >= next_);
  if (!loaded_ || loadedFor_ != requested_) {
    if (!LoadRoom()) return;
    redraw = true;
  }
  // A lost context takes the picture with it: draw it again.
  if (!target_->IsCreated()) redraw = true;
  if (redraw) Redraw(now);
}

bool TikoTurntablePreview::EnsureMaterial() {
  if (material_) return true;
  material_ = MakeTurntableMaterial("ZELM room preview");
  if (material_) return true;
  LogWarning("ZELM turntable preview shader missing.");
  SetEnabled(false);
  return false;
}

void TikoTurntablePreview::EnsureTarget() {
  if (target_) return;
  // The size is read only here, with at least 64 per side; a later Size call does not alter an
  // existing target.
  target_ = std::make_shared<engine::RenderTexture>(std::max(64, width_), std::max(64, height_), 0);
  target_->SetName("ZELM room preview");
  target_->SetWrap(engine::TextureWrap::Clamp);
  target_->Create();
}

bool TikoTurntablePreview::LoadRoom() {
  loaded_ = TikoTurntableGeometry::Load(requested_, layer_, geometry_);
  // Remembers the requested id, not the one loaded: a room served by "studio" would otherwise
  // differ from the request and be loaded again every frame.
  loadedFor_ = requested_;
  if (!loaded_) {
    SetEnabled(false);
    return false;
  }
  layer_->SetWrap(engine::TextureWrap::Clamp);
  geometry_->Apply(*material_);
  material_->SetTexture("_Glow", TikoTurntableGeometry::Glow(*loaded_));
  // Uses the target's real dimensions, which may have been raised to 64, so the crop matches what
  // is drawn.
  float aspect = static_cast<float>(target_->Width()) / static_cast<float>(target_->Height());
  engine::Vector4 crop = geometry_->Crop(aspect);
  material_->SetVector("_Crop", crop);
  return true;
}

void TikoTurntablePreview::Redraw(double now) {
  if (!target_->IsCreated()) target_->Create();
  material_->SetTexture("_Cover", cover_ ? cover_ : engine::Texture2D::White());
  material_->SetFloat("_Angle", spin_ ? TurntableAngle(now) : kStillAngle);
  // Wrapping at 3600 keeps the value small enough for a float to hold fine time steps; a still
  // picture uses a constant 0.
  material_->SetFloat("_GlowTime", spin_ ? static_cast<float>(std::fmod(now, 3600.0)) : 0.0f);
  engine::Graphics::Blit(*layer_, target_.get(), material_.get());
  if (view_ && view_->GetTexture() != target_) view_->SetTexture(target_);
  ++frames_;
  dirty_ = false;
  // Counted from this draw, so a late frame shifts the schedule and no missed frames are caught
  // up.
  next_ = now + kFrameInterval;
}

void TikoTurntablePreview::OnDestroy() {
  if (target_) target_->Release();
  target_.reset();
  material_.reset();
}

}  // namespace tiko
