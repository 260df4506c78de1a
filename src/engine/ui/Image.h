#pragma once
// Image: a sprite drawn simple (stretched over the rectangle) or sliced (nine-slice: corners keep
// their size, edges stretch along one axis, the middle both), or a plain coloured rectangle
// without a sprite. RawImage: a texture with a uv rectangle.

#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Sprite.h"

namespace engine {

enum class ImageType { Simple, Sliced };

class Image : public Graphic, public LayoutSource {
 public:
  const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  ImageType Type() const { return type_; }
  void SetType(ImageType type);
  bool fillCenter = true;
  // Scales sprite pixels to canvas units for sliced borders (borders are sprite pixels ÷ this).
  float PixelsPerUnitMultiplier() const { return pixelsPerUnitMultiplier_; }
  void SetPixelsPerUnitMultiplier(float value);
  std::shared_ptr<Texture> MainTexture() const override;
  // The sprite's own size in canvas units (a canvas unit per sprite pixel at 100 px per unit
  // over the reference of 100).
  float PreferredWidth() const override;
  float PreferredHeight() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  float BorderScale() const;
  std::shared_ptr<Sprite> sprite_;
  ImageType type_ = ImageType::Simple;
  float pixelsPerUnitMultiplier_ = 1;
};

class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture);
  Rect UvRect() const { return uvRect_; }
  void SetUvRect(Rect uv);
  std::shared_ptr<Texture> MainTexture() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
