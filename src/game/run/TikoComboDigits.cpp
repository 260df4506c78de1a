/*
 * Draws a number of up to four figures as a row of textured quads, taking glyph rectangles and
 * texture from one atlas that all instances share. Awake fills the atlas on first use and gives
 * each instance its own material, so rows can carry different sheen positions. SetNumber only
 * stores the text and marks the vertices dirty; OnPopulateMesh later builds the quads from it.
 * SetSheen changes just a material value, so the highlight moves without a new mesh.
 */
#include "game/run/TikoComboDigits.h"

#include <algorithm>
#include <exception>

#include "base/Json.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {
namespace {

enum class AtlasState { Unloaded, Loaded, Failed };

struct SharedAtlas {
  AtlasState state = AtlasState::Unloaded;
  std::shared_ptr<engine::Texture2D> texture;
  std::vector<TikoComboDigits::Glyph> glyphs;
};

SharedAtlas& Shared() {
  static SharedAtlas atlas;
  return atlas;
}

// Loads the atlas once per app run. A failure is logged once and not tried again: the numerals
// are decoration, and a boot must not stop for them.
void LoadAtlas() {
  SharedAtlas& atlas = Shared();
  if (atlas.state != AtlasState::Unloaded) return;
  // Set before anything is loaded, so each early return below already leaves the final state and a
  // later Awake neither loads nor logs again.
  atlas.state = AtlasState::Failed;
  auto texture = engine::Resources::LoadTexture("Tiko/Combo/gold-digits");
  auto layout = engine::Resources::LoadText("Tiko/Combo/gold-digits-layout");
  if (!texture || !layout) {
    LogError("Missing Blender combo digit atlas.");
    return;
  }
  try {
    auto read = JsonRead<TikoComboDigits::Atlas>(*layout);
    // Exactly ten glyphs are needed, because the mesh code indexes them by character minus '0'
    // without a further range check.
    if (read.schema != 1 || read.glyphs.size() != 10) throw std::runtime_error("schema");
    atlas.glyphs = std::move(read.glyphs);
  } catch (const std::exception&) {
    LogError("Invalid combo digit atlas.");
    return;
  }
  atlas.texture = std::move(texture);
  atlas.state = AtlasState::Loaded;
}

}  // namespace

void TikoComboDigits::Awake() {
  raycastTarget = false;
  LoadAtlas();
  if (auto shader = engine::Resources::LoadShader("Tiko/ComboGold")) {
    goldMaterial = std::make_shared<engine::Material>(shader);
    SetMaterial(goldMaterial);
    SetSheen(0);
  }
  SetColor(engine::Color::White());
}

void TikoComboDigits::OnDestroy() {
  goldMaterial.reset();
  engine::Graphic::OnDestroy();
}

bool TikoComboDigits::AtlasReady() { return Shared().state == AtlasState::Loaded; }

void TikoComboDigits::ResetAtlas() { Shared() = {}; }

void TikoComboDigits::SetNumber(int value) {
  value = std::clamp(value, 0, 9999);
  if (value == number) return;
  number = value;
  digits = std::to_string(value);
  SetVerticesDirty();
}

float TikoComboDigits::SweepFor(float age) {
  // The half second from age 0.2 becomes t from 0 to 1. At age 0.45, t is 0.5 and the sweep 0.6;
  // both ends meet the fixed values, so nothing jumps.
  float t = (age - 0.2f) * 2;
  if (t < 0) return -0.3f;
  if (t > 1) return 1.5f;
  return t * 1.8f - 0.3f;
}

void TikoComboDigits::SetSheen(float age) {
  if (goldMaterial) goldMaterial->SetFloat("_Sweep", SweepFor(age));
}

std::shared_ptr<engine::Texture> TikoComboDigits::MainTexture() const {
  if (Shared().texture) return Shared().texture;
  return engine::Graphic::MainTexture();
}

void TikoComboDigits::OnPopulateMesh(engine::VertexHelper& vh) {
  const std::vector<Glyph>& glyphs = Shared().glyphs;
  if (glyphs.size() != 10 || digits.empty()) return;
  engine::Rect r = PixelAdjustedRect();
  auto n = static_cast<float>(digits.size());
  // Widths are counted in digit heights. Three digits of aspect 0.6 need 1.8 + 0.07 = 1.87, so a
  // rectangle 187 wide allows height 100, unless its own height is smaller.
  float across = (n - 1) * 0.035f;
  for (char c : digits) across += glyphs[static_cast<std::size_t>(c - '0')].aspect;
  float height = std::min(r.width / std::max(0.01f, across), r.height);
  float y0 = r.Center().y - height / 2, y1 = y0 + height;
  float x = r.Center().x - across * height / 2;
  engine::Color colour = GetColor();
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const Glyph& g = glyphs[static_cast<std::size_t>(digits[i] - '0')];
    float x1 = x + height * g.aspect;
    // The second coordinate runs once over the whole row, in equal shares whatever the glyph
    // widths: the middle of three digits spans 1/3 to 2/3.
    float left = static_cast<float>(i) / n, right = static_cast<float>(i + 1) / n;
    int first = vh.CurrentVertCount();
    vh.AddVert({x, y0, 0}, colour, {g.u, g.v}, {left, 0});
    vh.AddVert({x, y1, 0}, colour, {g.u, g.v + g.h}, {left, 1});
    vh.AddVert({x1, y1, 0}, colour, {g.u + g.w, g.v + g.h}, {right, 1});
    vh.AddVert({x1, y0, 0}, colour, {g.u + g.w, g.v}, {right, 0});
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first, first + 2, first + 3);
    x = x1 + 0.035f * height;
  }
}

}  // namespace tiko
