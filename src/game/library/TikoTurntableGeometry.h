#pragma once
// Where the record label and the leaning sleeve lie in a listening room's flat turntable picture,
// as fractions of that picture with y counted from the top, and the point that stays in view when
// the picture is cropped to another shape. Loads a room's three pictures and sets them on the
// turntable composite material.

#include <memory>
#include <optional>
#include <string>

#include "engine/math/Vector4.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace tiko {

struct TikoTurntableGeometry {
  float labelX = 0, labelY = 0;
  float labelRx = 0, labelRy = 0;
  float tlX = 0, tlY = 0;
  float trX = 0, trY = 0;
  float brX = 0, brY = 0;
  float blX = 0, blY = 0;
  float aspect = 1;
  float focusX = 0.5f, focusY = 0.5f;

  template <class F>
  void Fields(F& f) {
    f("labelX", labelX);
    f("labelY", labelY);
    f("labelRx", labelRx);
    f("labelRy", labelRy);
    f("tlX", tlX);
    f("tlY", tlY);
    f("trX", trX);
    f("trY", trY);
    f("brX", brX);
    f("brY", brY);
    f("blX", blX);
    f("blY", blY);
    f("aspect", aspect);
    f("focusX", focusX);
    f("focusY", focusY);
  }

  static constexpr const char* kFolder = "Tiko/Presentation/Turntable/";

  // Loads the room, else "studio": the id of the room loaded with its layer picture and geometry,
  // or none (both outputs null) when neither has its pictures.
  static std::optional<std::string> Load(const std::string& room, std::shared_ptr<engine::Texture2D>& layer,
                                         std::shared_ptr<TikoTurntableGeometry>& geometry);
  // The room's lamp glow picture, plain black without one.
  static std::shared_ptr<engine::Texture2D> Glow(const std::string& room);

  // Label and sleeve on the material, y turned to count from the bottom.
  void Apply(engine::Material& material) const;
  // The part of the picture (x, y, width, height as fractions, y from the bottom) that fills a
  // target of the given width-to-height shape around the focus point.
  engine::Vector4 Crop(float targetAspect) const;
};

}  // namespace tiko
