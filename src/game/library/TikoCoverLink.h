#pragma once
// One cover in flight between two pages: a snapshot of the page's cover that glides onto the
// matching cover of the next page (hidden meanwhile), or rises and fades into the stage when a
// run starts. The flight ends at once when its destination starts showing another song.

#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class RawImage;
class RectTransform;
class Texture;
}  // namespace engine

namespace tiko {

class TikoArtworkBinding;

class TikoCoverLink : public engine::Behaviour {
 public:
  static constexpr float FlightSeconds = 0.32f, ExitSeconds = 0.25f;

  engine::RectTransform* root = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::RawImage* image = nullptr;
  engine::Ref<engine::RawImage> target;
  engine::Rect from;  // in root space
  engine::Color targetColor;
  float born = 0, age = 0;
  bool stageExit = false, finished = false, displayed = false, targetHidden = false, boundTarget = false;
  engine::Ref<TikoArtworkBinding> targetBinding;
  std::string targetSong;
  std::shared_ptr<engine::Texture> targetTexture;

  void Configure(engine::RectTransform& flightRoot, std::shared_ptr<engine::Texture> texture, engine::Rect origin,
                 engine::RawImage* destination, bool exit, const std::string& sourceSong);
  void Finish();
  engine::RawImage* Target() const { return target.Get(); }
  bool TargetIsCurrent() const;

  static float Ease(float t);
  // The child's lower-left and upper-right world corners in the parent's local space.
  static engine::Rect Bounds(const engine::RectTransform& parent, const engine::RectTransform& child);

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Rect Destination() const;
  void Place(engine::Rect area);
  void RestoreTarget();
};

}  // namespace tiko
