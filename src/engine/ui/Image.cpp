/*
 * Builds sprites and turns images into textured quads. The canvas asks for the texture through
 * MainTexture and, once the vertex list is dirty, for the geometry through OnPopulateMesh. That
 * method emits one stretched quad, or up to nine when a sliced sprite has a border. Setters store
 * the new value and mark the list dirty, and nothing is rebuilt until the next fill. BorderScale
 * converts sprite pixels to canvas units for both the slice borders and the preferred sizes that
 * layout reads.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                                       Vector4 border) {
  auto sprite = std::make_shared<Sprite>();
  sprite->texture = std::move(texture);
  sprite->rect = rect;
  sprite->pivot = pivot;
  sprite->pixelsPerUnit = pixelsPerUnit;
  sprite->border = border;
  return sprite;
}

// Sprite rectangle in texture fractions, as left, bottom, right, top. On a 256 by 128 texture a
// rectangle at (64, 32) sized 64 by 32 gives (0.25, 0.25, 0.5, 0.5). Without a usable texture size
// it falls back to the full range, which avoids dividing by zero.
Vector4 Sprite::OuterUv() const {
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return {0, 0, 1, 1};
  float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
  return {rect.x / w, rect.y / h, rect.XMax() / w, rect.YMax() / h};
}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  sprite_ = std::move(sprite);
  SetVerticesDirty();
  // The preferred size comes from the sprite, so the layout has to run again as well as the mesh.
  Canvas::MarkStructureChanged();
}

void Image::SetType(ImageType type) {
  type_ = type;
  SetVerticesDirty();
}

void Image::SetPixelsPerUnitMultiplier(float value) {
  // The floor keeps the divisor in BorderScale above zero.
  pixelsPerUnitMultiplier_ = std::max(value, 0.01f);
  SetVerticesDirty();
}

std::shared_ptr<Texture> Image::MainTexture() const {
  if (sprite_ && sprite_->texture) return sprite_->texture;
  return Texture2D::White();
}

// Canvas units per sprite pixel: a sprite at 100 pixels per unit shows one pixel per unit.
float Image::BorderScale() const {
  if (!sprite_ || sprite_->pixelsPerUnit <= 0) return 1;
  // At 200 pixels per unit and a multiplier of 1 this is 0.5, so a 20 pixel border becomes 10
  // units wide.
  return 100.0f / (sprite_->pixelsPerUnit * pixelsPerUnitMultiplier_);
}

// Without a sprite this reports 0, which layout takes as a set value, unlike the -1 that means no
// opinion.
float Image::PreferredWidth() const { return sprite_ ? sprite_->rect.width * BorderScale() : 0; }
float Image::PreferredHeight() const { return sprite_ ? sprite_->rect.height * BorderScale() : 0; }

void Image::OnPopulateMesh(VertexHelper& vh) {
  engine::Rect r = GetRectTransform().GetRect();
  Color c = GetColor();
  if (!sprite_ || type_ == ImageType::Simple || sprite_->border == Vector4{}) {
    Vector4 uv = sprite_ ? sprite_->OuterUv() : Vector4{0, 0, 1, 1};
    vh.AddVert({r.x, r.y, 0}, c, {uv.x, uv.y});
    vh.AddVert({r.x, r.YMax(), 0}, c, {uv.x, uv.w});
    vh.AddVert({r.XMax(), r.YMax(), 0}, c, {uv.z, uv.w});
    vh.AddVert({r.XMax(), r.y, 0}, c, {uv.z, uv.y});
    // The indices are literal, so this branch relies on the list being empty on entry.
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
    return;
  }
  // Nine-slice: four columns and rows of positions and uvs.
  const Sprite& s = *sprite_;
  Vector4 outer = s.OuterUv();
  float tw = static_cast<float>(std::max(1, s.texture->Width())),
        th = static_cast<float>(std::max(1, s.texture->Height()));
  float scale = BorderScale();
  float left = s.border.x * scale, bottom = s.border.y * scale, right = s.border.z * scale, top = s.border.w * scale;
  // Borders wider than the rectangle shrink in proportion, so the corners never overlap.
  if (left + right > r.width && left + right > 0) {
    // A width of 30 with borders 20 and 40 gives k = 0.5: they become 10 and 20, and the middle
    // column is left with no width.
    float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > r.height && bottom + top > 0) {
    float k = r.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  float xs[4] = {r.x, r.x + left, r.XMax() - right, r.XMax()};
  float ys[4] = {r.y, r.y + bottom, r.YMax() - top, r.YMax()};
  // Uvs use the unscaled border in texture pixels, so a shrunken border still shows its whole
  // strip of the sprite, squeezed.
  float us[4] = {outer.x, outer.x + s.border.x / tw, outer.z - s.border.z / tw, outer.z};
  float vs[4] = {outer.y, outer.y + s.border.y / th, outer.w - s.border.w / th, outer.w};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (x == 1 && y == 1 && !fillCenter) continue;
      // A zero border or a fully squeezed middle leaves empty cells, which add no vertices. The
      // base index is therefore read from the list for each cell instead of being computed from x
      // and y.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      int start = vh.CurrentVertCount();
      vh.AddVert({xs[x], ys[y], 0}, c, {us[x], vs[y]});
      vh.AddVert({xs[x], ys[y + 1], 0}, c, {us[x], vs[y + 1]});
      vh.AddVert({xs[x + 1], ys[y + 1], 0}, c, {us[x + 1], vs[y + 1]});
      vh.AddVert({xs[x + 1], ys[y], 0}, c, {us[x + 1], vs[y]});
      vh.AddTriangle(start, start + 1, start + 2);
      vh.AddTriangle(start + 2, start + 3, start);
    }
  }
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
  texture_ = std::move(texture);
  SetVerticesDirty();
}

void RawImage::SetUvRect(Rect uv) {
  uvRect_ = uv;
  SetVerticesDirty();
}

std::shared_ptr<Texture> RawImage::MainTexture() const { return texture_ ? texture_ : Texture2D::White(); }

// Maps the uv rectangle onto the corners: x 0.5 with width 0.5 shows the right half of the
// texture.
void RawImage::OnPopulateMesh(VertexHelper& vh) {
  engine::Rect r = GetRectTransform().GetRect();
  Color c = GetColor();
  const engine::Rect& uv = uvRect_;
  vh.AddVert({r.x, r.y, 0}, c, {uv.x, uv.y});
  vh.AddVert({r.x, r.YMax(), 0}, c, {uv.x, uv.YMax()});
  vh.AddVert({r.XMax(), r.YMax(), 0}, c, {uv.XMax(), uv.YMax()});
  vh.AddVert({r.XMax(), r.y, 0}, c, {uv.XMax(), uv.y});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

}  // namespace engine
