#pragma once
// A drawn interface element: colour, an optional material (none: the default interface material),
// the texture it samples, and a vertex list rebuilt only when marked dirty or when its rectangle
// changed. Mesh modifiers on the same object rewrite the list after it is filled, before the
// canvas uploads it. A selectable's tint multiplies the colour without rebuilding the list.
//
// Interface shader contract: the canvas draws every graphic with its material's shader and sets
// "_MainTex" to the graphic's texture, "_UIClipRect" (x min, y min, x max, y max in screen pixels)
// and "_UIClipSoftness" (soft edge x, y in pixels; z = 1 when clipping). Vertex colours arrive
// already multiplied by the graphic's tint and the alpha of every canvas group above it; masks
// are applied through the stencil buffer by the canvas. A custom shader includes "UI/UICommon",
// passes a_Position to UIClipVertex in its vertex stage, and multiplies its alpha by UIClipAlpha()
// in its fragment stage; then it fades, masks and clips like the built-in one ("UI/Default").

#include <cstdint>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Canvas;
class Material;
class RectTransform;
class Texture;

class Graphic : public Behaviour {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  bool raycastTarget = true;

  // The material drawn with; null restores the default.
  std::shared_ptr<Material> GetMaterial() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> material);
  static std::shared_ptr<Material> DefaultMaterial();
  // The texture sampled as "_MainTex" (a plain white one unless a subclass has its own).
  virtual std::shared_ptr<Texture> MainTexture() const;
  // MainTexture for the canvas: false when it threw, so the graphic is left out of the draw; the
  // first failure of each graphic is logged, later ones stay quiet.
  bool GuardedMainTexture(std::shared_ptr<Texture>& texture);

  // Colour transitions of selectables: a multiplier kept apart from the colour.
  Color Tint() const { return tint_; }
  void SetTint(Color tint);

  RectTransform& GetRectTransform() const;
  // The rectangle with its edges moved to whole screen pixels (for crisp edges).
  Rect PixelAdjustedRect() const;
  Canvas* GetCanvas() const;

  // Asks for the vertex list to be filled again before the next draw.
  void SetVerticesDirty();
  // Whether a screen point hits this graphic for pointer events (inside its rectangle).
  virtual bool Raycast(Vector2 screen) const;

  // Fills the list now when dirty; the canvas calls this in its layout step.
  const VertexHelper& Mesh();
  // Grows when the drawn result changes (vertices, colour, tint, material; a new rectangle once
  // the list is filled for it).
  std::uint64_t Version() const { return version_; }

 protected:
  // Fills the vertex list in local coordinates; the default is the rectangle in the colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  void OnEnable() override;
  void OnDisable() override;

 private:
  Color color_ = Color::White();
  Color tint_ = Color::White();
  std::shared_ptr<Material> material_;
  VertexHelper mesh_;
  Rect meshRect_;
  std::uint64_t version_ = 1;
  // The list is filled again only when asked (a tint or material changes the draw, not the list).
  bool meshDirty_ = true;
  bool textureFailureLogged_ = false;
};

// Rewrites the vertex list of the graphic on its object.
class MeshModifier : public Behaviour {
 public:
  virtual void ModifyMesh(VertexHelper& vh) = 0;

 protected:
  // Marks the graphic on the same object dirty (call after changing a setting).
  void Refresh();
  void OnEnable() override { Refresh(); }
  void OnDisable() override { Refresh(); }
};

// A copy of the graphic's triangles behind it, moved by a distance and coloured.
class Shadow : public MeshModifier {
 public:
  Color EffectColor() const { return effectColor_; }
  void SetEffectColor(Color color) {
    effectColor_ = color;
    Refresh();
  }
  Vector2 EffectDistance() const { return effectDistance_; }
  void SetEffectDistance(Vector2 distance) {
    effectDistance_ = distance;
    Refresh();
  }
  // Multiply the shadow's alpha by the graphic's own vertex alpha.
  bool useGraphicAlpha = true;
  void ModifyMesh(VertexHelper& vh) override;

 protected:
  void AddCopy(VertexHelper& out, const VertexHelper& source, Vector2 offset) const;

 private:
  Color effectColor_{0, 0, 0, 0.5f};
  Vector2 effectDistance_{1, -1};
};

// Four shadows around the graphic, one per diagonal.
class Outline : public Shadow {
 public:
  void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
