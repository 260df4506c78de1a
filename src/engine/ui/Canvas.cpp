#include "engine/ui/Canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/app/App.h"
#include "engine/render/GlContext.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PropertySheet.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

std::uint64_t& ChangeCounter() {
  static std::uint64_t counter = 1;
  return counter;
}

std::vector<Canvas*>& Registry() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

// The app's frame steps, subscribed while any canvas is enabled.
struct AppHooks {
  App* app = nullptr;
  tiko::Event<>::Token layout{}, overlay{};
  void Attach() {
    App* current = App::Current();
    if (current == app || current == nullptr) return;
    Detach();
    app = current;
    layout = app->LayoutStep.Subscribe([] { Canvas::UpdateAll(); });
    overlay = app->OverlayRender.Subscribe([] { Canvas::RenderAll(); });
  }
  void Detach() {
    if (app != nullptr && App::Current() == app) {
      app->LayoutStep.Unsubscribe(layout);
      app->OverlayRender.Unsubscribe(overlay);
    }
    app = nullptr;
  }
};

AppHooks& Hooks() {
  static AppHooks hooks;
  return hooks;
}

// The enabled canvases, lowest sort order first, into a list whose capacity is reused. A stable
// insertion sort: canvases are few, and std::stable_sort would allocate a buffer.
void CollectEnabled(std::vector<Canvas*>& into) {
  into.clear();
  for (Canvas* c : Registry())
    if (c->IsActiveAndEnabled()) into.push_back(c);
  for (std::size_t i = 1; i < into.size(); ++i)
    for (std::size_t j = i; j > 0 && into[j]->SortingOrder() < into[j - 1]->SortingOrder(); --j)
      std::swap(into[j], into[j - 1]);
}

// Runs step on every enabled canvas over a kept list, so a frame allocates nothing. The list is
// fixed before the first step (a canvas enabled by a step waits for the next frame); a step that
// comes back here gets a list of its own.
template <class Step>
void ForEachEnabled(Step&& step) {
  static std::vector<Canvas*> kept;
  static bool inUse = false;
  std::vector<Canvas*> nested;
  bool reentered = inUse;
  std::vector<Canvas*>& list = reentered ? nested : kept;
  inUse = true;
  struct Release {
    bool reentered;
    ~Release() {
      if (!reentered) inUse = false;
    }
  } release{reentered};
  CollectEnabled(list);
  for (Canvas* canvas : list) step(*canvas);
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint8_t Scale8(std::uint8_t value, float factor) {
  float f = Mathf::Clamp01(factor);
  if (f == 1) return value;  // untinted and unfaded: most vertices
  float v = static_cast<float>(value) * f;
  // Half away from zero, as std::lround rounds: v + 0.5 is exact in double, and v is not negative.
  return v >= 0 ? static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5)) : 0;
}

enum class StencilMode { None, Test, Push, Pop };

// The interface pass draws into the main target's colour texture through a framebuffer of its
// own that adds the stencil buffer masks need.
struct OverlayTarget {
  GlName framebuffer;
  GLuint stencil = 0;
  GLuint color = 0;
  int width = 0, height = 0;

  void Bind(RenderTexture& main) {
    GLuint texture = main.TextureId();
    if (!framebuffer.Valid()) {
      framebuffer = {};
      glGenFramebuffers(1, &framebuffer.id);
      framebuffer.generation = GlContext::Generation();
      glGenRenderbuffers(1, &stencil);
      color = 0;
      width = height = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.id);
    if (width != main.Width() || height != main.Height()) {
      width = main.Width();
      height = main.Height();
      glBindRenderbuffer(GL_RENDERBUFFER, stencil);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
    }
    if (color != texture) {
      color = texture;
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
  }
};

OverlayTarget& Target() {
  static OverlayTarget target;
  return target;
}

// Binds the overlay over the main target with a clear stencil; returns the pixel projection.
Matrix4x4 BeginOverlay() {
  RenderTexture& main = Graphics::MainTarget();
  Target().Bind(main);
  glViewport(0, 0, main.Width(), main.Height());
  glDisable(GL_SCISSOR_TEST);
  glStencilMask(0xFF);
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  return Matrix4x4::Ortho(0, static_cast<float>(main.Width()), 0, static_cast<float>(main.Height()), -1e5f, 1e5f);
}

int MainTexId() { return PropertyId("_MainTex"); }
int ClipRectId() { return PropertyId("_UIClipRect"); }
int ClipSoftnessId() { return PropertyId("_UIClipSoftness"); }

}  // namespace

struct Canvas::Draw {
  std::shared_ptr<Texture> texture;
  std::shared_ptr<Material> material;
  StencilMode stencil = StencilMode::None;
  int stencilRef = 0;
  bool colorWrite = true;
  Vector4 clipRect;
  Vector4 clipSoftness;  // x, y soft edges; z 1 when clipping
  std::vector<std::uint32_t> indices;
  PropertySheet block;

  bool SameState(const Draw& o) const {
    return texture == o.texture && material == o.material && stencil == o.stencil && stencilRef == o.stencilRef &&
           colorWrite == o.colorWrite && clipRect == o.clipRect && clipSoftness == o.clipSoftness;
  }
};

struct Canvas::Batch {
  // One appended copy of a graphic's vertex list (a mask's graphic has two: push and pop).
  struct Slot {
    std::uint32_t firstVertex = 0, vertexCount = 0;
    std::uint32_t firstPiece = 0, pieceCount = 0;  // into pieces
    float alpha = 1;
  };
  // A texture run of a slot: where its indices sit in its draw.
  struct Piece {
    std::uint32_t draw = 0, firstIndex = 0, indexCount = 0;
  };
  // A graphic in draw order: the version its slots were filled at.
  struct Entry {
    Graphic* graphic = nullptr;
    std::uint64_t version = 0;
    std::uint64_t pose = 0;  // its object's pose version when its vertices were written
    int slots[2] = {-1, -1};
    bool complete = true;  // false when it was left out (empty, or its texture failed)
    bool refade = false;   // the alpha of its groups changed since its vertices were written
  };

  std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>("Canvas batch");
  std::vector<Draw> draws;
  std::vector<Vector3> positions;
  std::vector<Color32> colors;
  std::vector<Vector4> uv0, uv1;
  std::vector<Slot> slots;
  std::vector<Piece> pieces;
  std::vector<Entry> entries;              // parallel to the draw order
  std::vector<std::uint8_t> drawsTouched;  // by the current patch
  // The clip states a patch finds for each draw (set: a piece of it was reached).
  struct ClipState {
    Vector4 rect, softness;
    bool set = false;
  };
  std::vector<ClipState> reclips;
  float scale = 0;
  std::vector<const Object*> walk;  // the fingerprint's depth-first stack
  // Draws of earlier rebuilds kept with their index lists, so a rebuild of the same canvas
  // allocates nothing once it has been built at its size.
  std::vector<Draw> spare;

  // A kept draw holds no texture or material: a page that is gone must not stay alive in it.
  void Keep(Draw&& draw) {
    draw.texture.reset();
    draw.material.reset();
    draw.block.Clear();
    spare.push_back(std::move(draw));
  }

  Draw TakeDraw() {
    if (spare.empty()) return {};
    Draw draw = std::move(spare.back());
    spare.pop_back();
    draw.indices.clear();
    draw.clipRect = {};
    draw.clipSoftness = {};
    return draw;
  }

  // Which streams differ from the mesh's copies since they were last handed over (each hand-over
  // copies a whole stream; a patch usually changes a few of them).
  struct Changed {
    bool positions = false, colors = false, uv0 = false, uv1 = false;
  } changed;

  template <class T>
  static void Store(T& at, const T& value, bool& changed) {
    if (at != value) {
      at = value;
      changed = true;
    }
  }

  // Writes a graphic's vertices, in world space and tinted, from first on.
  void WriteVertices(std::size_t first, const VertexHelper& vh, const Graphic& graphic, float alpha) {
    const Matrix4x4& m = graphic.Owner().LocalToWorld();
    Color tint = graphic.Tint();
    for (const UIVertex& v : vh.Vertices()) {
      Store(positions[first], m.MultiplyPoint3x4(v.position), changed.positions);
      Store(colors[first],
            Color32{Scale8(v.color.r, tint.r), Scale8(v.color.g, tint.g), Scale8(v.color.b, tint.b),
                    Scale8(v.color.a, tint.a * alpha)},
            changed.colors);
      Store(uv0[first], v.uv0, changed.uv0);
      Store(uv1[first], v.uv1, changed.uv1);
      ++first;
    }
  }

  // Grows or shrinks the vertex range [first, first + from) to `to` vertices.
  void ResizeVertices(std::size_t first, std::size_t from, std::size_t to) {
    changed = {true, true, true, true};
    ResizeRange(positions, first, from, to);
    ResizeRange(colors, first, from, to);
    ResizeRange(uv0, first, from, to);
    ResizeRange(uv1, first, from, to);
  }

  template <class T>
  static void ResizeRange(std::vector<T>& values, std::size_t first, std::size_t from, std::size_t to) {
    auto at = values.begin() + static_cast<std::ptrdiff_t>(first + std::min(from, to));
    if (to > from) values.insert(at, to - from, T{});
    if (to < from) values.erase(at, at + static_cast<std::ptrdiff_t>(from - to));
  }
};

namespace {

// Calls run(texture, begin, end) for each stretch of the list's indices that samples one texture
// (own: the graphic's, for stretches that name none).
template <class Run>
void ForEachTextureRun(const VertexHelper& vh, const std::shared_ptr<Texture>& own, Run&& run) {
  const auto& runs = vh.TextureRuns();
  const auto& indices = vh.Indices();
  std::size_t runIndex = 0;
  std::size_t start = 0;
  while (start < indices.size()) {
    const std::shared_ptr<Texture>* texture = &own;
    std::size_t end = indices.size();
    while (runIndex < runs.size() && runs[runIndex].firstIndex <= start) ++runIndex;
    if (runIndex > 0 && runs[runIndex - 1].texture) texture = &runs[runIndex - 1].texture;
    if (runIndex < runs.size()) end = std::min(end, runs[runIndex].firstIndex);
    run(*texture, start, end);
    start = end;
  }
}

}  // namespace

namespace {

// The alpha below an object's canvas groups, given the alpha above them.
float GroupAlpha(const Object& object, float alpha) {
  for (const auto& component : object.Components()) {
    auto* group = UiCast<const CanvasGroup>(*component);
    if (group != nullptr && !group->IsDestroying() && group->IsActiveAndEnabled())
      alpha = group->IgnoreParentGroups() ? group->Alpha() : alpha * group->Alpha();
  }
  return alpha;
}

// The graphic an active object contributes to the batch, if any.
Graphic* DrawnGraphic(const Object& object) {
  Graphic* graphic = UiComponent<Graphic>(object);
  return graphic != nullptr && graphic->Enabled() ? graphic : nullptr;
}

}  // namespace

struct Canvas::VisitContext {
  float alpha = 1;
  int depth = 0;
  bool clip = false;
  Vector4 clipRect;
  Vector2 softness;

  // What a draw below this context carries of its clip (all zeros when unclipped).
  void ClipState(Vector4& rect, Vector4& soft) const {
    rect = clip ? clipRect : Vector4{};
    soft = clip ? Vector4{softness.x, softness.y, 1, 0} : Vector4{};
  }

  // Narrows the context to the object's clip, if it has an active one: the box around the clip's
  // corners in screen space, inside the clips above it.
  void Enter(const Object& object, float scale) {
    RectClip* rectClip = UiComponent<RectClip>(object);
    if (rectClip == nullptr || !rectClip->IsActiveAndEnabled()) return;
    auto corners = RectTransform::Of(rectClip->Owner())->WorldCorners();
    Vector4 r{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vector3& c : corners) {
      r.x = std::min(r.x, c.x);
      r.y = std::min(r.y, c.y);
      r.z = std::max(r.z, c.x);
      r.w = std::max(r.w, c.y);
    }
    if (clip) {
      r = {std::max(r.x, clipRect.x), std::max(r.y, clipRect.y), std::min(r.z, clipRect.z), std::min(r.w, clipRect.w)};
    }
    clip = true;
    clipRect = r;
    softness = rectClip->Softness() * scale;
  }
};

Canvas::Canvas() : batch_(std::make_unique<Batch>()) { batch_->mesh->MarkDynamic(); }
Canvas::~Canvas() = default;

void Canvas::MarkStructureChanged() { ++ChangeCounter(); }

float Canvas::ScaleFactor() const {
  float w = static_cast<float>(Graphics::ScreenWidth()), h = static_cast<float>(Graphics::ScreenHeight());
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float logW = std::log2(w / referenceResolution.x), logH = std::log2(h / referenceResolution.y);
  return std::exp2(logW + (logH - logW) * Mathf::Clamp01(matchWidthOrHeight));
}

Vector2 Canvas::Size() const {
  float scale = ScaleFactor();
  return {static_cast<float>(Graphics::ScreenWidth()) / scale, static_cast<float>(Graphics::ScreenHeight()) / scale};
}

std::vector<Canvas*> Canvas::Enabled() {
  std::vector<Canvas*> list;
  CollectEnabled(list);
  return list;
}

void Canvas::Enabled(std::vector<Canvas*>& into) { CollectEnabled(into); }

void Canvas::OnEnable() {
  if (std::find(Registry().begin(), Registry().end(), this) == Registry().end()) Registry().push_back(this);
  Hooks().Attach();
  MarkStructureChanged();
}

void Canvas::OnDisable() {
  auto& list = Registry();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) Hooks().Detach();
}

void Canvas::UpdateAll() {
  ForEachEnabled([](Canvas& canvas) { canvas.UpdateCanvas(); });
}

void Canvas::PlaceRoot() {
  RectTransform* rect = RectTransform::Of(Owner());
  float scale = ScaleFactor();
  Vector2 size = Size();
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetSizeDelta(size);
  Vector3 position{static_cast<float>(Graphics::ScreenWidth()) * 0.5f,
                   static_cast<float>(Graphics::ScreenHeight()) * 0.5f, 0};
  if (Owner().LocalPosition() != position) Owner().SetLocalPosition(position);
  if (Owner().LocalScale() != Vector3(scale, scale, scale)) Owner().SetLocalScale({scale, scale, scale});
  if (Owner().LocalRotation() != Quaternion()) Owner().SetLocalRotation(Quaternion());
}

Canvas::Prints Canvas::Fingerprint() const {
  Prints p;
  p.structure = Mix(ChangeCounter(), static_cast<std::uint64_t>(Graphics::ScreenWidth()) << 32 |
                                         static_cast<std::uint32_t>(Graphics::ScreenHeight()));
  std::vector<const Object*>& stack = batch_->walk;  // kept between frames: an idle frame allocates nothing
  stack.assign(1, &Owner());
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    if (!o->ActiveInHierarchy()) continue;
    p.structure = Mix(p.structure, reinterpret_cast<std::uintptr_t>(o));
    p.pose = Mix(p.pose, o->PoseVersion());
    for (const auto& c : o->Components()) MixComponent(p, *c);
    const auto& children = o->Children();
    p.structure = Mix(p.structure, children.size());
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return p;
}

void Canvas::MixComponent(Prints& p, const Component& c) {
  if (auto* r = UiCast<const RectTransform>(c)) p.rects = Mix(p.rects, r->Version());
  if (auto* g = UiCast<const Graphic>(c)) {
    // Which graphics there are is structure (a patch follows known ones only).
    p.structure = Mix(p.structure, reinterpret_cast<std::uintptr_t>(g) * 2 + (g->Enabled() ? 1 : 0));
    p.graphics = Mix(p.graphics, g->Version());
  }
  auto* group = UiCast<const CanvasGroup>(c);
  if (group != nullptr && !group->IsDestroying() && group->IsActiveAndEnabled())
    p.alpha = Mix(p.alpha, std::bit_cast<std::uint32_t>(group->Alpha()));
  // A clip's rectangle is a state of its draws, followed by setting their states again.
  auto* clip = UiCast<const RectClip>(c);
  if (clip != nullptr && clip->IsActiveAndEnabled()) {
    for (const Vector3& corner : RectTransform::Of(clip->Owner())->WorldCorners()) {
      p.clips = Mix(p.clips, std::bit_cast<std::uint32_t>(corner.x));
      p.clips = Mix(p.clips, std::bit_cast<std::uint32_t>(corner.y));
    }
  }
}

void Canvas::UpdateCanvas() {
  PlaceRoot();
  Prints now = Fingerprint();
  if (now == prints_) return;
  if (now.structure == prints_.structure && Patch(now)) return;
  Layout();
  RebuildBatch();
  prints_ = Fingerprint();
}

bool Canvas::Patch(const Prints& now) {
  bool moved = now.rects != prints_.rects;
  std::uint64_t clips = now.clips;
  if (moved) {
    Layout();
    Prints laid = Fingerprint();
    if (laid.structure != prints_.structure) return false;
    clips = laid.clips;
  }
  if (clips != prints_.clips && !Reclip()) return false;
  if (!PatchBatch(moved, now.alpha != prints_.alpha)) return false;
  // Graphics whose rectangle changed filled their lists again, which their versions count.
  prints_ = moved ? Fingerprint() : now;
  return true;
}

void Canvas::Layout() {
  LayoutRebuilder::RebuildTree(Owner());
  ApplyPlacements(Owner());
}

void Canvas::RebuildAll() {
  PlaceRoot();
  Layout();
  RebuildBatch();
  prints_ = Fingerprint();
}

void Canvas::ApplyPlacements(Object& root) {
  // Walked in place: a frame that only moves rectangles allocates nothing.
  if (!root.ActiveInHierarchy()) return;
  RectTransform* rect = UiComponent<RectTransform>(root);
  if (rect != nullptr && UiComponent<Canvas>(root) == nullptr) rect->ApplyPlacement();
  for (Object* child : root.Children()) ApplyPlacements(*child);
}

void Canvas::RebuildBatch() {
  ++rebuilds_;
  Batch& b = *batch_;
  float scale = ScaleFactor();
  bool rescaled = scale != b.scale;
  b.scale = scale;
  for (Draw& draw : b.draws) b.Keep(std::move(draw));
  b.draws.clear();
  b.positions.clear();
  b.colors.clear();
  b.uv0.clear();
  b.uv1.clear();
  b.slots.clear();
  b.pieces.clear();
  b.entries.clear();
  drawOrder_.clear();
  std::shared_ptr<Material> fallback = Graphic::DefaultMaterial();

  auto add = [&](std::size_t entryIndex, const VisitContext& ctx, StencilMode stencil, int ref, bool colorWrite) {
    Batch::Entry& entry = b.entries[entryIndex];
    Graphic& graphic = *entry.graphic;
    if (rescaled) graphic.SetVerticesDirty();
    const VertexHelper& vh = graphic.Mesh();
    entry.version = graphic.Version();
    entry.pose = graphic.Owner().PoseVersion();
    std::shared_ptr<Texture> own;
    if (vh.Indices().empty() || !graphic.GuardedMainTexture(own)) {
      entry.complete = false;
      return;
    }
    auto base = static_cast<std::uint32_t>(b.positions.size());
    auto count = static_cast<std::uint32_t>(vh.Vertices().size());
    b.positions.resize(base + count);
    b.colors.resize(base + count);
    b.uv0.resize(base + count);
    b.uv1.resize(base + count);
    b.WriteVertices(base, vh, graphic, ctx.alpha);
    entry.slots[entry.slots[0] < 0 ? 0 : 1] = static_cast<int>(b.slots.size());
    b.slots.push_back({base, count, static_cast<std::uint32_t>(b.pieces.size()), 0, ctx.alpha});
    std::shared_ptr<Material> material = graphic.GetMaterial() ? graphic.GetMaterial() : fallback;
    if (!material) return;
    const auto& indices = vh.Indices();
    ForEachTextureRun(vh, own, [&](const std::shared_ptr<Texture>& texture, std::size_t start, std::size_t end) {
      Draw draw = b.TakeDraw();
      draw.texture = texture;
      draw.material = material;
      draw.stencil = stencil;
      draw.stencilRef = ref;
      draw.colorWrite = colorWrite;
      ctx.ClipState(draw.clipRect, draw.clipSoftness);
      if (b.draws.empty() || !b.draws.back().SameState(draw))
        b.draws.push_back(std::move(draw));
      else
        b.Keep(std::move(draw));
      auto& out = b.draws.back().indices;
      b.pieces.push_back({static_cast<std::uint32_t>(b.draws.size() - 1), static_cast<std::uint32_t>(out.size()),
                          static_cast<std::uint32_t>(end - start)});
      ++b.slots.back().pieceCount;
      for (std::size_t i = start; i < end; ++i) out.push_back(base + indices[i]);
    });
  };

  auto visit = [&](auto& self, Object& object, VisitContext ctx) -> void {
    if (!object.ActiveInHierarchy()) return;
    ctx.alpha = GroupAlpha(object, ctx.alpha);
    ctx.Enter(object, scale);
    Graphic* graphic = DrawnGraphic(object);
    Mask* mask = UiComponent<Mask>(object);
    bool masking = mask != nullptr && mask->IsActiveAndEnabled() && graphic != nullptr;
    std::size_t entry = b.entries.size();
    if (graphic != nullptr) {
      drawOrder_.push_back(graphic);
      b.entries.push_back({graphic});
    }
    VisitContext inner = ctx;
    if (masking) {
      add(entry, ctx, StencilMode::Push, ctx.depth, mask->ShowMaskGraphic());
      inner.depth = ctx.depth + 1;
    } else if (graphic != nullptr) {
      add(entry, ctx, ctx.depth > 0 ? StencilMode::Test : StencilMode::None, ctx.depth, true);
    }
    for (Object* child : object.Children()) self(self, *child, inner);
    if (masking) add(entry, ctx, StencilMode::Pop, ctx.depth + 1, false);
  };
  visit(visit, Owner(), VisitContext{});
  UploadBatch();
}

void Canvas::UploadBatch() {
  Batch& b = *batch_;
  Mesh& mesh = *b.mesh;
  // Every stream and sub-mesh is set anew below; keeping the mesh's storage lets a rebuild of the
  // same canvas allocate nothing.
  mesh.SetIndexFormat(b.positions.size() > 65535 ? IndexFormat::UInt32 : IndexFormat::UInt16);
  mesh.SetVertices(b.positions);
  mesh.SetColors32(b.colors);
  mesh.SetUVs(0, b.uv0);
  mesh.SetUVs(1, b.uv1);
  b.changed = {};
  mesh.SetSubMeshCount(std::max<int>(1, static_cast<int>(b.draws.size())));
  for (std::size_t i = 0; i < b.draws.size(); ++i) {
    Draw& draw = b.draws[i];
    mesh.SetTriangles(std::span<const std::uint32_t>(draw.indices), static_cast<int>(i), false);
    draw.block.Clear();
    if (draw.texture) draw.block.SetTexture(MainTexId(), draw.texture);
    draw.block.SetVector(ClipRectId(), draw.clipRect);
    draw.block.SetVector(ClipSoftnessId(), draw.clipSoftness);
  }
}

bool Canvas::PatchBatch(bool moved, bool faded) {
  Batch& b = *batch_;
  std::size_t next = 0;
  if (faded && (!Refade(Owner(), 1, next) || next != b.entries.size())) return false;
  b.drawsTouched.assign(b.draws.size(), 0);
  for (std::size_t i = 0; i < b.entries.size(); ++i) {
    Batch::Entry& entry = b.entries[i];
    Graphic& graphic = *entry.graphic;
    if (moved) graphic.Mesh();  // a graphic whose rectangle changed fills its list again
    if (graphic.Version() != entry.version) {
      if (!PatchGraphic(i)) return false;
    } else if (entry.refade || graphic.Owner().PoseVersion() != entry.pose) {
      RewriteGraphic(i);
    }
    entry.version = graphic.Version();
    entry.pose = graphic.Owner().PoseVersion();
    entry.refade = false;
  }
  if ((b.positions.size() > 65535) != (b.mesh->GetIndexFormat() == IndexFormat::UInt32)) return false;
  ++patches_;
  // Only streams that changed are handed over (each hand-over copies): a caption of another
  // length moves every later vertex, but the second uv channel is usually all zeros.
  Mesh& mesh = *b.mesh;
  if (b.changed.positions) mesh.SetVertices(b.positions);
  if (b.changed.colors) mesh.SetColors32(b.colors);
  if (b.changed.uv0) mesh.SetUVs(0, b.uv0);
  if (b.changed.uv1) mesh.SetUVs(1, b.uv1);
  b.changed = {};
  for (std::size_t d = 0; d < b.draws.size(); ++d) {
    if (b.drawsTouched[d] != 0)
      mesh.SetTriangles(std::span<const std::uint32_t>(b.draws[d].indices), static_cast<int>(d), false);
  }
  return true;
}

bool Canvas::Refade(const Object& object, float alpha, std::size_t& next) {
  if (!object.ActiveInHierarchy()) return true;
  alpha = GroupAlpha(object, alpha);
  if (Graphic* graphic = DrawnGraphic(object)) {
    Batch& b = *batch_;
    if (next >= b.entries.size() || b.entries[next].graphic != graphic) return false;
    Batch::Entry& entry = b.entries[next++];
    for (int slotIndex : entry.slots) {
      if (slotIndex < 0) continue;
      Batch::Slot& slot = b.slots[static_cast<std::size_t>(slotIndex)];
      if (slot.alpha != alpha) entry.refade = true;
      slot.alpha = alpha;
    }
  }
  for (const Object* child : object.Children())
    if (!Refade(*child, alpha, next)) return false;
  return true;
}

bool Canvas::Reclip() {
  Batch& b = *batch_;
  b.reclips.assign(b.draws.size(), {});
  std::size_t next = 0;
  if (!Reclip(Owner(), VisitContext{}, next) || next != b.entries.size()) return false;
  for (std::size_t d = 0; d < b.draws.size(); ++d) {
    const Batch::ClipState& state = b.reclips[d];
    if (!state.set) return false;
    Draw& draw = b.draws[d];
    draw.clipRect = state.rect;
    draw.clipSoftness = state.softness;
    // A rebuild would join neighbours whose states became equal.
    if (d > 0 && b.draws[d - 1].SameState(draw)) return false;
  }
  for (Draw& draw : b.draws) {
    draw.block.SetVector(ClipRectId(), draw.clipRect);
    draw.block.SetVector(ClipSoftnessId(), draw.clipSoftness);
  }
  return true;
}

bool Canvas::Reclip(const Object& object, VisitContext ctx, std::size_t& next) {
  if (!object.ActiveInHierarchy()) return true;
  ctx.Enter(object, batch_->scale);
  if (Graphic* graphic = DrawnGraphic(object)) {
    Batch& b = *batch_;
    if (next >= b.entries.size() || b.entries[next].graphic != graphic) return false;
    Batch::ClipState state;
    ctx.ClipState(state.rect, state.softness);
    state.set = true;
    for (int slotIndex : b.entries[next++].slots) {
      if (slotIndex < 0) continue;
      const Batch::Slot& slot = b.slots[static_cast<std::size_t>(slotIndex)];
      for (std::uint32_t p = slot.firstPiece; p < slot.firstPiece + slot.pieceCount; ++p) {
        // The pieces a draw joined shared one clip; they must still.
        Batch::ClipState& found = b.reclips[b.pieces[p].draw];
        if (found.set && (found.rect != state.rect || found.softness != state.softness)) return false;
        found = state;
      }
    }
  }
  for (const Object* child : object.Children())
    if (!Reclip(*child, ctx, next)) return false;
  return true;
}

void Canvas::RewriteGraphic(std::size_t index) {
  Batch& b = *batch_;
  const Batch::Entry& entry = b.entries[index];
  const VertexHelper& vh = entry.graphic->Mesh();
  for (int slotIndex : entry.slots) {
    if (slotIndex < 0) continue;
    const Batch::Slot& slot = b.slots[static_cast<std::size_t>(slotIndex)];
    b.WriteVertices(slot.firstVertex, vh, *entry.graphic, slot.alpha);
  }
}

bool Canvas::PatchGraphic(std::size_t index) {
  Batch& b = *batch_;
  Batch::Entry& entry = b.entries[index];
  Graphic& graphic = *entry.graphic;
  // A graphic left out stays out while it draws nothing; one that draws again needs its place.
  if (!entry.complete) return graphic.Mesh().Indices().empty();
  const VertexHelper& vh = graphic.Mesh();
  std::shared_ptr<Texture> own;
  if (vh.Indices().empty() || !graphic.GuardedMainTexture(own)) return false;
  std::shared_ptr<Material> material = graphic.GetMaterial() ? graphic.GetMaterial() : Graphic::DefaultMaterial();
  const auto& indices = vh.Indices();
  auto count = static_cast<std::uint32_t>(vh.Vertices().size());
  for (int slotIndex : entry.slots) {
    if (slotIndex < 0) continue;
    Batch::Slot& slot = b.slots[static_cast<std::size_t>(slotIndex)];
    if (slot.pieceCount == 0) return false;
    // Later vertices move by the change of count, and so do the indices that name them.
    auto shift = static_cast<std::uint32_t>(count - slot.vertexCount);
    if (count != slot.vertexCount) {
      b.ResizeVertices(slot.firstVertex, slot.vertexCount, count);
      for (std::size_t s = static_cast<std::size_t>(slotIndex) + 1; s < b.slots.size(); ++s)
        b.slots[s].firstVertex += shift;
      for (std::size_t p = slot.firstPiece + slot.pieceCount; p < b.pieces.size(); ++p) {
        const Batch::Piece& piece = b.pieces[p];
        auto& out = b.draws[piece.draw].indices;
        for (std::uint32_t i = piece.firstIndex; i < piece.firstIndex + piece.indexCount; ++i) out[i] += shift;
        b.drawsTouched[piece.draw] = 1;
      }
      slot.vertexCount = count;
    }
    b.WriteVertices(slot.firstVertex, vh, graphic, slot.alpha);
    std::uint32_t pieceIndex = slot.firstPiece, pieceEnd = slot.firstPiece + slot.pieceCount;
    bool fits = true;
    ForEachTextureRun(vh, own, [&](const std::shared_ptr<Texture>& texture, std::size_t start, std::size_t end) {
      if (!fits || pieceIndex == pieceEnd) {
        fits = false;
        return;
      }
      Batch::Piece& piece = b.pieces[pieceIndex++];
      Draw& draw = b.draws[piece.draw];
      if (draw.texture != texture || draw.material != material) {
        fits = false;
        return;
      }
      auto length = static_cast<std::uint32_t>(end - start);
      if (length != piece.indexCount) {
        Batch::ResizeRange(draw.indices, piece.firstIndex, piece.indexCount, length);
        for (std::size_t p = pieceIndex; p < b.pieces.size(); ++p)
          if (b.pieces[p].draw == piece.draw) b.pieces[p].firstIndex += length - piece.indexCount;
        piece.indexCount = length;
      }
      for (std::size_t i = start; i < end; ++i)
        draw.indices[piece.firstIndex + (i - start)] = slot.firstVertex + indices[i];
      b.drawsTouched[piece.draw] = 1;
    });
    if (!fits || pieceIndex != pieceEnd) return false;
  }
  return true;
}

const Mesh& Canvas::BatchMesh() const { return *batch_->mesh; }

int Canvas::DrawCount() const { return static_cast<int>(batch_->draws.size()); }
int Canvas::VertexCount() const { return static_cast<int>(batch_->positions.size()); }

void Canvas::RenderAll() {
  if (!GlContext::IsCurrent()) return;
  bool drawing = false;
  Matrix4x4 projection;
  ForEachEnabled([&](Canvas& canvas) {
    if (!drawing) projection = BeginOverlay();
    drawing = true;
    canvas.Render(projection);
  });
  if (!drawing) return;
  glDisable(GL_STENCIL_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Canvas::Render(const Matrix4x4& projection) {
  Batch& b = *batch_;
  for (std::size_t i = 0; i < b.draws.size(); ++i) {
    Draw& draw = b.draws[i];
    if (draw.stencil == StencilMode::None) {
      glDisable(GL_STENCIL_TEST);
    } else {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, draw.stencilRef, 0xFF);
      GLenum pass = draw.stencil == StencilMode::Push ? GL_INCR : draw.stencil == StencilMode::Pop ? GL_DECR : GL_KEEP;
      glStencilOp(GL_KEEP, GL_KEEP, pass);
    }
    GLboolean write = draw.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
    Graphics::DrawMeshNow(*b.mesh, static_cast<int>(i), Matrix4x4::Identity(), *draw.material, Matrix4x4::Identity(),
                          projection, &draw.block);
  }
}

}  // namespace engine
