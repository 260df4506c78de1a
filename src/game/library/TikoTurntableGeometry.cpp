/*
 * Finds the pictures and measurements of a turntable scene and turns them into shader values. Load
 * yields a layer picture and geometry that belong together; Apply then writes label and sleeve
 * positions to a material, and Crop computes which part of the picture fills a given shape. Glow
 * is looked up separately and falls back to black.
 */
#include "game/library/TikoTurntableGeometry.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"

namespace tiko {

std::optional<std::string> TikoTurntableGeometry::Load(const std::string& room,
                                                       std::shared_ptr<engine::Texture2D>& layer,
                                                       std::shared_ptr<TikoTurntableGeometry>& geometry) {
  layer.reset();
  geometry.reset();
  for (const std::string& candidate : {room, std::string("studio")}) {
    if (candidate.empty()) continue;
    // Room ids come from the profile: only a safe id ever becomes a resource path, any other
    // counts as a room without pictures.
    bool safe = IsSafeId(candidate);
    std::shared_ptr<engine::Texture2D> picture =
        safe ? engine::Resources::LoadTexture(kFolder + candidate + "-ebene") : nullptr;
    std::optional<std::string> text =
        safe ? engine::Resources::LoadText(kFolder + candidate + "-geometrie") : std::nullopt;
    if (!picture || !text) {
      LogWarning("ZELM turntable scene missing: " + candidate);
      continue;
    }
    try {
      // A parse error leaves geometry null and moves on to the next candidate; layer is set only
      // after parsing, so the two outputs are filled together or not at all.
      geometry = std::make_shared<TikoTurntableGeometry>(JsonRead<TikoTurntableGeometry>(*text));
    } catch (const std::exception& error) {
      LogFailure(kFolder + candidate + "-geometrie", error);
      continue;
    }
    layer = std::move(picture);
    return candidate;
  }
  return std::nullopt;
}

std::shared_ptr<engine::Texture2D> TikoTurntableGeometry::Glow(const std::string& room) {
  std::shared_ptr<engine::Texture2D> glow;
  if (IsSafeId(room)) glow = engine::Resources::LoadTexture(kFolder + room + "-licht");
  return glow ? glow : engine::Texture2D::Black();
}

void TikoTurntableGeometry::Apply(engine::Material& material) const {
  material.SetVector("_Label", {labelX, 1 - labelY, labelRx, labelRy});
  material.SetVector("_SleeveA", {tlX, 1 - tlY, trX, 1 - trY});
  material.SetVector("_SleeveB", {brX, 1 - brY, blX, 1 - blY});
}

engine::Vector4 TikoTurntableGeometry::Crop(float targetAspect) const {
  // An aspect of zero or less counts as square.
  float a = aspect > 0 ? aspect : 1;
  if (targetAspect <= a) {
    float w = targetAspect / a;
    // The crop stays inside the picture: aspect 1.5 and target 1 give w = 0.667, so focusX 0.9
    // asks for x = 0.567 and gets 0.333.
    return {std::clamp(focusX - w / 2, 0.0f, 1 - w), 0, w, 1};
  }
  // A wider target keeps the full width and cuts height: aspect 1.5 and target 3 give h = 0.5.
  float h = a / targetAspect;
  return {0, std::clamp((1 - focusY) - h / 2, 0.0f, 1 - h), 1, h};
}

}  // namespace tiko
