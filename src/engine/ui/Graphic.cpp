/*
 * Builds and caches the mesh an interface element is drawn from, and counts changes to the drawn
 * result in a version number. Setters raise the version, and those that affect vertices also mark
 * the mesh dirty; Mesh then rebuilds on the next request. A rebuild fills the mesh and passes it
 * through the enabled modifiers on the same object, in component order. Shadow and Outline are
 * such modifiers.
 */
#include "engine/ui/Graphic.h"

#include <cmath>

#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace engine {

void Graphic::SetColor(Color color) {
  if (color == color_) return;
  color_ = color;
  SetVerticesDirty();
}

void Graphic::SetTint(Color tint) {
  if (tint == tint_) return;
  tint_ = tint;
  // The tint is not written into the vertices, so the version changes but the mesh is kept.
  ++version_;
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
  material_ = std::move(material);
  // There is no equality test, so setting the same material again also counts as a change.
  ++version_;
}

std::shared_ptr<Material> Graphic::DefaultMaterial() {
  static std::shared_ptr<Material> material;
  static std::shared_ptr<Shader> shader;
  if (!material) {
    shader = Shader::Find("UI/Default");
    if (!shader) {
      tiko::LogWarning("The interface shader \"UI/Default\" is missing.");
      return nullptr;
    }
    material = std::make_shared<Material>(shader);
    material->SetName("UI default");
  }
  return material;
}

std::shared_ptr<Texture> Graphic::MainTexture() const { return Texture2D::White(); }

// On failure the caller's texture is left as it was and false is returned. Only the first failure
// of each graphic is reported, so a texture that keeps failing does not flood the log.
bool Graphic::GuardedMainTexture(std::shared_ptr<Texture>& texture) {
  std::string_view failure;
  try {
    texture = MainTexture();
    return true;
  } catch (const std::exception& error) {
    failure = error.what();
    if (!textureFailureLogged_) ReportGuardedFailure(*this, "main texture", failure);
  } catch (...) {
    if (!textureFailureLogged_) ReportGuardedFailure(*this, "main texture", "unknown exception");
  }
  textureFailureLogged_ = true;
  return false;
}

RectTransform& Graphic::GetRectTransform() const { return *RectTransform::Of(Owner()); }

engine::Rect Graphic::PixelAdjustedRect() const {
  engine::Rect r = GetRectTransform().GetRect();
  Canvas* canvas = GetCanvas();
  float scale = canvas != nullptr ? canvas->ScaleFactor() : 1.0f;
  if (scale <= 0) return r;
  Vector3 origin = Owner().Position();
  // Rounds an edge in world space, then converts it back to local units. With world 10.3, local 5
  // and scale 2 the edge lies at 20.3, rounds to 20 and returns 4.85, which lands on 20 again.
  auto snap = [scale](float world, float local) { return (std::round((world + local * scale)) - world) / scale; };
  float x0 = snap(origin.x, r.x), x1 = snap(origin.x, r.XMax());
  float y0 = snap(origin.y, r.y), y1 = snap(origin.y, r.YMax());
  return engine::Rect(x0, y0, x1 - x0, y1 - y0);
}

Canvas* Graphic::GetCanvas() const {
  for (const Object* o = &Owner(); o != nullptr; o = o->Parent())
    if (Canvas* canvas = UiComponent<Canvas>(*o)) return canvas;
  return nullptr;
}

void Graphic::SetVerticesDirty() {
  ++version_;
  meshDirty_ = true;
}

bool Graphic::Raycast(Vector2 screen) const { return GetRectTransform().ContainsScreenPoint(screen); }

const VertexHelper& Graphic::Mesh() {
  engine::Rect rect = GetRectTransform().GetRect();
  if (!meshDirty_ && rect == meshRect_) return mesh_;
  // A dirty mesh had its version raised when it was marked, so only a changed rectangle needs it
  // here.
  if (!meshDirty_) ++version_;  // a new rectangle is a new drawn result
  mesh_.Clear();
  bool filled = GuardedCall(*this, "mesh rebuild", [&] { OnPopulateMesh(mesh_); });
  if (!filled) mesh_.Clear();
  for (const auto& component : Owner().Components()) {
    auto* modifier = UiCast<MeshModifier>(*component);
    if (modifier == nullptr || component->IsDestroying() || !modifier->IsActiveAndEnabled()) continue;
    // A modifier that fails may leave the mesh half changed, so it is emptied; later modifiers
    // still run, on the empty mesh.
    if (!GuardedCall(*modifier, "mesh modifier", [&] { modifier->ModifyMesh(mesh_); })) mesh_.Clear();
  }
  meshRect_ = rect;
  meshDirty_ = false;
  return mesh_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  engine::Rect r = GetRectTransform().GetRect();
  Color c = color_;
  vh.AddVert({r.x, r.y, 0}, c, {0, 0});
  vh.AddVert({r.x, r.YMax(), 0}, c, {0, 1});
  vh.AddVert({r.XMax(), r.YMax(), 0}, c, {1, 1});
  vh.AddVert({r.XMax(), r.y, 0}, c, {1, 0});
  // Corners run bottom left, top left, top right, bottom right; both triangles share the diagonal
  // from 0 to 2.
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(2, 3, 0);
}

void Graphic::OnEnable() {
  RectTransform::Of(Owner());
  SetVerticesDirty();
  Canvas::MarkStructureChanged();
}

void Graphic::OnDisable() { Canvas::MarkStructureChanged(); }

void MeshModifier::Refresh() {
  if (Graphic* graphic = Owner().GetComponent<Graphic>()) graphic->SetVerticesDirty();
}

void Shadow::AddCopy(VertexHelper& out, const VertexHelper& source, Vector2 offset) const {
  VertexHelper copy = source;
  Color32 shade = VertexHelper::ToColor32(effectColor_);
  for (UIVertex& v : copy.Vertices()) {
    v.position.x += offset.x;
    v.position.y += offset.y;
    std::uint8_t alpha = shade.a;
    // Multiplies two 0 to 255 alphas, and adding 127 rounds to the nearest: 128 and 200 give 25727
    // / 255, which is 100.
    if (useGraphicAlpha) alpha = static_cast<std::uint8_t>((static_cast<unsigned>(shade.a) * v.color.a + 127u) / 255u);
    v.color = {shade.r, shade.g, shade.b, alpha};
  }
  out.Append(copy);
}

void Shadow::ModifyMesh(VertexHelper& vh) {
  VertexHelper result;
  AddCopy(result, vh, effectDistance_);
  // Appended after the copy so that the original is drawn on top of its shadow.
  result.Append(vh);
  vh = std::move(result);
}

void Outline::ModifyMesh(VertexHelper& vh) {
  VertexHelper result;
  Vector2 d = EffectDistance();
  for (Vector2 offset : {Vector2(d.x, d.y), Vector2(d.x, -d.y), Vector2(-d.x, d.y), Vector2(-d.x, -d.y)}) {
    // Each copy is taken from the untouched vh, not from the growing result, so a quad of 4
    // vertices ends up as 20 with the original.
    AddCopy(result, vh, offset);
  }
  result.Append(vh);
  vh = std::move(result);
}

}  // namespace engine
