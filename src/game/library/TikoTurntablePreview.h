#pragma once
// A raw image showing one listening room as its flat turntable picture with one cover on the
// sleeve and the record label. While it spins the record turns and the picture is redrawn about
// 30 times a second; a still preview draws only after a change, its record at 25 degrees.

#include <memory>
#include <optional>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Image.h"
#include "game/library/TikoTurntableGeometry.h"

namespace tiko {

class TikoTurntablePreview : public engine::Behaviour {
 public:
  static constexpr double kFrameInterval = 1.0 / 30;
  static constexpr double kDegreesPerSecond = 200;
  static constexpr float kStillAngle = 25;

  // Render size; each side at least 64, taken when the picture is first made.
  void Size(int width, int height);
  void Spin(bool spinning) { spin_ = spinning; }
  bool Spinning() const { return spin_; }
  // Shows the room with the cover; nothing is redrawn when both are what was asked before.
  void Show(const std::string& room, std::shared_ptr<engine::Texture> artwork);

  const std::string& Requested() const { return requested_; }
  const std::optional<std::string>& Loaded() const { return loaded_; }
  const std::shared_ptr<engine::Texture>& Cover() const { return cover_; }
  const std::shared_ptr<engine::RenderTexture>& Target() const { return target_; }
  int Frames() const { return frames_; }
  const std::shared_ptr<engine::Material>& CompositeMaterial() const { return material_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 protected:
  void Awake() override;
  void OnEnable() override { dirty_ = true; }
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  bool EnsureMaterial();
  void EnsureTarget();
  bool LoadRoom();
  void Redraw(double now);

  bool spin_ = true;
  int width_ = 1280, height_ = 800;
  std::string requested_ = "studio";
  std::optional<std::string> loaded_;
  std::shared_ptr<engine::Texture> cover_;
  bool dirty_ = true;
  double next_ = 0;
  engine::Ref<engine::RawImage> view_;
  std::shared_ptr<engine::RenderTexture> target_;
  std::shared_ptr<engine::Material> material_;
  std::shared_ptr<engine::Texture2D> layer_;
  std::shared_ptr<TikoTurntableGeometry> geometry_;
  int frames_ = 0;
  std::optional<std::string> loadedFor_;
};

// The composite material both the preview and the album atelier draw with, shades set.
std::shared_ptr<engine::Material> MakeTurntableMaterial(const std::string& name);
// The record angle at a time: 200 degrees a second, reduced to one turn in double precision so
// a long session turns as smoothly as its first minute.
float TurntableAngle(double now);

}  // namespace tiko
