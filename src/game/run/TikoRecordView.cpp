/*
 * Builds a record from child UI elements, draws its ring as one mesh and poses both. Create loads
 * the shared art and adds the children; Setup then supplies the progress, the best and the time,
 * and the setters change single values during a motion. Spin and seam opacity are stored and go
 * through Layout, which derives the rotations, the font size and the label's place from the fields
 * and the current size. The shown arc lives in the ring itself, while flash and overall opacity go
 * straight to their components.
 */
#include "game/run/TikoRecordView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "base/Log.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {
namespace {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;

// Art shared by the records of one app run. At most one of the two flags is set; both false means
// that no load has been tried since the start or the last reset.
struct RecordArt {
  bool loaded = false, missing = false;
  std::shared_ptr<engine::Texture2D> disc, seam, seamGlow;
  std::shared_ptr<engine::Sprite> circle;
};

RecordArt& Art() {
  static RecordArt art;
  return art;
}

// Draws the round label mask in code: white pixels whose alpha is full inside the circle and zero
// outside it. The centre is 127.5 because it lies between pixels 127 and 128.
std::shared_ptr<engine::Sprite> LabelMask() {
  auto texture = std::make_shared<engine::Texture2D>(256, 256, engine::TextureFormat::A8);
  std::vector<engine::Color32> pixels(256 * 256);
  for (int j = 0; j < 256; ++j)
    for (int i = 0; i < 256; ++i) {
      double d = std::hypot(i - 127.5, j - 127.5);
      // Alpha falls linearly over a rim one pixel wide, which keeps the edge smooth: a distance of
      // 127.25 gives 0.25 * 255 = 63.75, rounded to 64.
      double alpha = d <= 126.5 ? 255 : d >= 127.5 ? 0 : std::nearbyint((127.5 - d) * 255);
      pixels[static_cast<std::size_t>(j * 256 + i)] = {255, 255, 255, static_cast<std::uint8_t>(alpha)};
    }
  texture->SetPixels32(pixels);
  texture->SetWrap(engine::TextureWrap::Clamp);
  texture->SetFilter(engine::FilterMode::Bilinear);
  texture->Apply();
  return engine::Sprite::Create(texture, engine::Rect(0, 0, 256, 256));
}

// Loads the record art once per app run; missing art is reported once and the record is drawn
// from plain discs, so a failure page never half-builds.
RecordArt& LoadArt() {
  RecordArt& art = Art();
  if (art.loaded || art.missing) return art;
  art.disc = engine::Resources::LoadTexture("Tiko/Platte/Scheibe");
  art.seam = engine::Resources::LoadTexture("Tiko/Platte/Naht");
  art.seamGlow = engine::Resources::LoadTexture("Tiko/Platte/NahtGlow");
  // Made whether or not the textures load, because Create puts this circle on the label mask in
  // both cases.
  art.circle = LabelMask();
  // The three textures count as one set: if one is missing, Create uses none of them and takes the
  // plain disc.
  if (art.disc && art.seam && art.seamGlow) {
    art.loaded = true;
  } else {
    art.missing = true;
    LogError("ZELM record textures are missing (Resources/Tiko/Platte).");
  }
  return art;
}

// Makes a child object carrying one component. Graphics stop being raycast targets, so the
// record's parts do not catch touches; the compile-time test lets the same helper serve components
// that have no such field.
template <class T>
T* Child(const std::string& name, RectTransform& parent) {
  engine::Object* object = engine::Object::Create(name, &parent.Owner());
  T* component = object->AddComponent<T>();
  if constexpr (std::is_base_of_v<engine::Graphic, T>) component->raycastTarget = false;
  return component;
}

RectTransform& RectOf(engine::Behaviour& part) { return *RectTransform::Of(part.Owner()); }

// A centred square of `scale` times the parent, moved by `offset` (fractions of the parent).
void Fill(RectTransform& rect, Vector2 offset, float scale) {
  // Anchors may leave 0..1: scale 1.24 without offset gives -0.12 to 1.12, so the child overlaps
  // its parent's edge. With both offsets at zero it follows the parent's size without another
  // layout call.
  rect.SetAnchors({offset.x + 0.5f - scale / 2, offset.y + 0.5f - scale / 2},
                  {offset.x + 0.5f + scale / 2, offset.y + 0.5f + scale / 2});
  rect.SetOffsetMin({0, 0});
  rect.SetOffsetMax({0, 0});
}

TikoGlowDisc* Disc(const std::string& name, RectTransform& parent, Color colour, float rim, Vector2 offset,
                   float scale) {
  auto* disc = Child<TikoGlowDisc>(name, parent);
  disc->SetColor(colour);
  disc->Rim = rim;
  Fill(RectOf(*disc), offset, scale);
  return disc;
}

engine::RawImage* Picture(const std::string& name, RectTransform& parent,
                          const std::shared_ptr<engine::Texture2D>& texture) {
  auto* image = Child<engine::RawImage>(name, parent);
  image->SetTexture(texture);
  Fill(RectOf(*image), {0, 0}, 1);
  return image;
}

RectTransform* Empty(const std::string& name, RectTransform& parent) {
  RectTransform* rect = RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
  Fill(*rect, {0, 0}, 1);
  return rect;
}

// Turns a fraction of a full turn into a unit vector, starting at the top and running clockwise:
// 0.25 gives 90 - 90 = 0 degrees, the vector (1, 0). Arc, ticks, pointer, diamond and time label
// share it, so they agree on where a progress lies.
Vector2 Direction(float fraction) {
  float a = (90 - 360 * fraction) * std::numbers::pi_v<float> / 180;
  return {std::cos(a), std::sin(a)};
}

Vector2 Add(Vector2 a, Vector2 b, float k) { return {a.x + b.x * k, a.y + b.y * k}; }

// Returns the index of the new vertex. The shapes below count from it, which lets them append to a
// mesh that already holds others.
int Vertex(engine::VertexHelper& vh, Vector2 p, Color c) {
  vh.AddVert({p.x, p.y, 0}, c, {0, 0});
  return vh.CurrentVertCount() - 1;
}

// Fills the band between two radii; from and to are fractions of a turn. Different inner and outer
// colours blend across the band, which is how the glow fades out.
void Arc(engine::VertexHelper& vh, Vector2 c, float r0, float r1, float from, float to, Color inner, Color outer) {
  // A full circle gets 160 steps and a quarter 40; even the shortest arc keeps 2. One more pair of
  // vertices than steps is written, so the last quad has an end.
  int n = std::max(2, static_cast<int>(std::ceil((to - from) * 160)));
  int first = vh.CurrentVertCount();
  for (int k = 0; k <= n; ++k) {
    Vector2 d = Direction(from + (to - from) * static_cast<float>(k) / static_cast<float>(n));
    Vertex(vh, Add(c, d, r0), inner);
    Vertex(vh, Add(c, d, r1), outer);
  }
  for (int k = 0; k < n; ++k) {
    // Vertices alternate inner, outer, so a and a + 1 are one spoke and a + 2 and a + 3 the next.
    int a = first + 2 * k;
    vh.AddTriangle(a, a + 1, a + 3);
    vh.AddTriangle(a, a + 3, a + 2);
  }
}

void Bar(engine::VertexHelper& vh, Vector2 a, Vector2 b, float width, Color c) {
  Vector2 along{b.x - a.x, b.y - a.y};
  // The floor avoids a division by zero when both ends coincide; the bar then collapses to
  // nothing.
  float length = std::max(1e-6f, std::hypot(along.x, along.y));
  Vector2 across{-along.y / length * width / 2, along.x / length * width / 2};
  int first = Vertex(vh, Add(a, across, 1), c);
  Vertex(vh, Add(b, across, 1), c);
  Vertex(vh, Add(b, across, -1), c);
  Vertex(vh, Add(a, across, -1), c);
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

void Triangle(engine::VertexHelper& vh, Vector2 a, Vector2 b, Vector2 c, Color colour) {
  int first = Vertex(vh, a, colour);
  Vertex(vh, b, colour);
  Vertex(vh, c, colour);
  vh.AddTriangle(first, first + 1, first + 2);
}

void Diamond(engine::VertexHelper& vh, Vector2 p, float s, Color c) {
  int first = Vertex(vh, {p.x, p.y + s}, c);
  Vertex(vh, {p.x + s, p.y}, c);
  Vertex(vh, {p.x, p.y - s}, c);
  Vertex(vh, {p.x - s, p.y}, c);
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

}  // namespace

void TikoRecordRing::OnPopulateMesh(engine::VertexHelper& vh) {
  engine::Rect r = GetRectTransform().GetRect();
  Vector2 c = r.Center();
  // Create makes this rectangle 1.24 times the record, so dividing by 1.24 gives back the record's
  // radius R. Lengths are in u, which is 1 at a radius of 372. The outermost shape, the pointer,
  // reaches about 1.19 R and so stays inside the rectangle; keep the two in step when changing
  // sizes.
  float R = std::min(r.width, r.height) / 2 / 1.24f, rho = RingRadius * R, u = R / 372;
  Arc(vh, c, rho - 7 * u, rho + 7 * u, 0, 1, Track, Track);
  // An empty arc lights no tick, not even the one at the top.
  for (int i = 0; i < 40; ++i) {
    float f = static_cast<float>(i) / 40;
    bool major = i % 4 == 0;
    Vector2 d = Direction(f);
    // Each fourth tick is longer and thicker. A tick lights once the arc reaches its fraction:
    // Shown 0.5 lights ticks 0 to 20.
    Bar(vh, Add(c, d, rho + 16 * u), Add(c, d, rho + (major ? 30 : 23) * u), (major ? 4 : 2) * u,
        Shown > 0 && Shown >= f ? TickOn : TickOff);
  }
  if (Shown > 0) {
    Color glow{0.9f, 0.59f, 0.24f, 0.55f}, clear{0.9f, 0.59f, 0.24f, 0};
    // The glow is two bands, both strongest at the ring's centre line and clear at their far
    // edges. The solid gold arc comes last so that it lies on top of them.
    Arc(vh, c, rho - 26 * u, rho, 0, Shown, clear, glow);
    Arc(vh, c, rho, rho + 26 * u, 0, Shown, glow, clear);
    Arc(vh, c, rho - 7 * u, rho + 7 * u, 0, Shown, GoldTop, GoldTop);
  }
  // The tip sits just outside the ring and the base 1.6 m further out, so the pointer aims
  // inwards. Setup passes 0 when there is no pointer to draw.
  if (Best > 0) {
    Vector2 d = Direction(Best), across{-d.y, d.x};
    float a = rho + 8.4f * u, m = 20 * u;
    Vector2 base = Add(c, d, a + 1.6f * m);
    Triangle(vh, Add(c, d, a), Add(base, across, 0.7f * m), Add(base, across, -0.7f * m), GoldTop);
  }
  // The diamond waits until the arc has arrived at the miss; the small tolerance absorbs float
  // rounding. SetShown tests with the same tolerance, so diamond and time label appear together. A
  // progress of 0 draws no diamond.
  if (Progress > 0 && Shown >= Progress - 0.0001f) {
    Vector2 p = Add(c, Direction(Progress), rho);
    float h = 30 * u, k = 0.42f * h;
    // The dark diamond is 12 percent larger and lies underneath, which leaves an outline around
    // the red one.
    Diamond(vh, p, 1.12f * h, Ink);
    Diamond(vh, p, h, Miss);
    Bar(vh, {p.x - k, p.y - k}, {p.x + k, p.y + k}, 5 * u, Ink);
    Bar(vh, {p.x - k, p.y + k}, {p.x + k, p.y - k}, 5 * u, Ink);
  }
}

TikoRecordView* TikoRecordView::Create(RectTransform& parent, const std::string& name,
                                       std::shared_ptr<engine::Font> bold) {
  RecordArt& art = LoadArt();
  engine::Object* object = engine::Object::Create(name, &parent.Owner());
  auto* view = object->AddComponent<TikoRecordView>();
  view->Rect = RectTransform::Of(*object);
  RectTransform& root = *view->Rect;
  view->group = object->AddComponent<engine::CanvasGroup>();
  // The group switches off touch for the whole record, so it can lie over controls without
  // blocking them.
  view->group->SetBlocksRaycasts(false);
  view->group->SetInteractable(false);
  Disc("Record shadow", root, {0, 0, 0, 0.85f}, 0.62f, {0, -0.019f}, 1);
  view->Ring = Child<TikoRecordRing>("Record ring", root);
  Fill(RectOf(*view->Ring), {0, 0}, 1.24f);
  // Starts with alpha 0 and stays invisible until SetFlash raises it.
  view->flash = Disc("Record flash", root, {1, 0.84f, 0.59f, 0}, 0.75f, {0, 0}, 1.25f);
  view->turn = Empty("Record label turn", root);
  auto* mask = Child<engine::Image>("Record label mask", *view->turn);
  mask->SetSprite(art.circle);
  // Twice LabelRadius is 0.615424; 1 percent more gives 0.6215782, so the cover runs slightly past
  // the label's edge.
  Fill(RectOf(*mask), {0, 0}, 0.6215782f);
  // The circle only clips the cover beneath it and is not drawn itself.
  mask->Owner().AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
  view->Cover = Child<engine::RawImage>("Record cover", RectOf(*mask));
  view->Cover->SetColor({0.93f, 0.89f, 0.83f, 1});
  Fill(RectOf(*view->Cover), {0, 0}, 1);
  auto* fitter = view->Cover->Owner().AddComponent<engine::AspectRatioFitter>();
  fitter->SetAspectRatio(1);
  fitter->SetAspectMode(engine::AspectMode::EnvelopeParent);
  // Without the textures the image pointers stay null, and Layout skips the seam for that reason.
  if (art.loaded) {
    view->discImage = Picture("Record vinyl", root, art.disc);
  } else {
    Disc("Record vinyl", root, {0.045f, 0.04f, 0.036f, 1}, 0.97f, {0, 0}, 2 * DiscRadius);
  }
  Disc("Record spindle", root, {0.02f, 0.015f, 0.012f, 1}, 0.7f, {0, 0}, 0.024f);
  view->seamTurn = Empty("Record seam turn", root);
  if (art.loaded) {
    view->seamGlowImage = Picture("Record seam glow", *view->seamTurn, art.seamGlow);
    view->seamImage = Picture("Record seam", *view->seamTurn, art.seam);
  }
  view->TimeLabel = Child<engine::Text>("Record miss time", root);
  view->TimeLabel->SetFont(std::move(bold));
  view->TimeLabel->SetColor(MissColor);
  view->TimeLabel->SetAlignment(engine::TextAnchor::MiddleCenter);
  view->TimeLabel->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  view->TimeLabel->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  return view;
}

// Clears the flags along with the pointers, so the next Create tries the load again and may log
// again.
void TikoRecordView::ResetTextures() { Art() = {}; }

void TikoRecordView::Setup(const std::shared_ptr<engine::Texture>& cover, float progressValue, float bestBefore,
                           const std::string& time) {
  progress = std::clamp(progressValue, 0.0f, 1.0f);
  // Without a cover the image keeps the texture it had.
  if (cover) Cover->SetTexture(cover);
  Ring->Progress = Ring->Shown = progress;
  // The pointer shows only when the earlier best lies more than 0.005 ahead: at progress 0.5 a
  // best of 0.504 is hidden and 0.52 is drawn. Otherwise it would crowd the miss.
  Ring->Best = progress + 0.005f < bestBefore ? bestBefore : 0;
  Ring->SetVerticesDirty();
  TimeLabel->SetText(time);
  Layout();
}

float TikoRecordView::Shown() const { return Ring->Shown; }

// Moves the arc alone; progress stays the target it is compared with, and the time appears once
// the arc gets there.
void TikoRecordView::SetShown(float value) {
  Ring->Shown = std::clamp(value, 0.0f, 1.0f);
  Ring->SetVerticesDirty();
  TimeLabel->SetEnabled(Ring->Shown >= progress - 0.0001f);
}

void TikoRecordView::SetSpin(float degrees) {
  spin = degrees;
  Layout();
}

void TikoRecordView::SetSeamAlpha(float value) {
  seamAlpha = std::clamp(value, 0.0f, 1.0f);
  Layout();
}

float TikoRecordView::Alpha() const { return group->Alpha(); }

void TikoRecordView::SetAlpha(float value) { group->SetAlpha(value); }

void TikoRecordView::SetFlash(float value) {
  flashAmount = std::clamp(value, 0.0f, 1.0f);
  Color c = flash->GetColor();
  // Only the alpha changes, and a full flash is drawn at 0.85. Flash() still reports the value
  // before that factor.
  flash->SetColor({c.r, c.g, c.b, 0.85f * flashAmount});
}

void TikoRecordView::LateUpdate() {
  // Checked after every update has moved the page, so a resized record is laid out in that frame.
  if (Rect->GetRect().width != laidOutSize.x || Rect->GetRect().height != laidOutSize.y) Layout();
}

void TikoRecordView::Layout() {
  engine::Rect r = Rect->GetRect();
  // LateUpdate compares against this size. It starts at -1, which no ordinary rectangle has, so a
  // record that was never laid out gets its first layout there.
  laidOutSize = {r.width, r.height};
  turn->Owner().SetLocalEulerAngles({0, 0, -spin});
  // The seam stands 360 * progress ahead of the label, so at spin 0 it points at the miss:
  // progress 0.25 gives -90 degrees. A spin turns both together.
  seamTurn->Owner().SetLocalEulerAngles({0, 0, -(spin + 360 * progress)});
  for (engine::RawImage* seam : {seamImage, seamGlowImage}) {
    if (seam == nullptr) continue;
    Color c = seam->GetColor();
    seam->SetColor({c.r, c.g, c.b, seamAlpha});
  }
  float W = r.width;
  // Scales with the width, 54 at a width of 1000, but never falls below 10: a width of 100 would
  // otherwise give 5.
  TimeLabel->SetFontSize(std::max(10, static_cast<int>(std::nearbyint(W * 0.054f))));
  RectTransform& label = TimeLabel->GetRectTransform();
  label.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  label.SetSizeDelta({0.2f * W, 0.07f * W});
  Vector2 d = Direction(progress);
  // The time goes on the side of the ring where the miss lies, left when it is not right of the
  // centre.
  float side = d.x > 0 ? 1.0f : -1.0f;
  TimeLabel->SetAlignment(side > 0 ? engine::TextAnchor::MiddleLeft : engine::TextAnchor::MiddleRight);
  float reach = 0.5f * W * TikoRecordRing::RingRadius;
  // Starts at the miss on the ring and moves sideways by 0.162 W. The box is 0.2 W wide, so with a
  // centred pivot its near edge stays 0.062 W away, and the text is aligned to that edge.
  label.SetAnchoredPosition({reach * d.x + 0.162f * W * side, reach * d.y});
}

}  // namespace tiko
