// The rewind half of the missed card: the broken card flies back together along its lane with
// golden seams, light wakes, gold threads to the centre fragment and two turning rings.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoMissedCard.h"

namespace tiko {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using stage::Smooth;

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// Only the shader is taken from `like`; its property values are not copied, so colour, glow,
// emissive and opacity are all set here.
std::shared_ptr<engine::Material> Effect(const std::shared_ptr<engine::Material>& like, Color color, float glow) {
  auto material = std::make_shared<engine::Material>(like->GetShader());
  material->Properties().SetColor(TikoMissedCard::ColorId, color);
  material->Properties().SetFloat(TikoMissedCard::GlowId, glow);
  material->Properties().SetFloat(TikoMissedCard::EmissiveId, 1);
  material->Properties().SetFloat(TikoMissedCard::OpacityId, 1);
  return material;
}

// Returns the renderer rather than the object, because callers change its opacity each pose; they
// reach the object through Owner().
engine::Renderer* MeshObject(const std::string& name, engine::Object* parent, std::shared_ptr<engine::Mesh> mesh,
                             std::shared_ptr<engine::Material> material) {
  engine::Object* object = engine::Object::Create(name, parent);
  object->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
  auto* renderer = object->AddComponent<engine::MeshRenderer>();
  renderer->SetSharedMaterial(std::move(material));
  return renderer;
}

// From a to b by smoothstep until `turn`, then from b to c over `length`.
float TwoLeg(float p, float turn, float length, float a, float b, float c) {
  // Both legs give b at the turn, so the value does not jump there. The callers choose `length` so
  // that turn + length is where their motion ends: 0.44 + 0.56 = 1 for the card, 0.56 + 0.38 =
  // 0.94 for the rings.
  return p < turn ? a + (b - a) * Smooth(p / turn) : b + (c - b) * Smooth((p - turn) / length);
}

}  // namespace

// Makes the fixed topology of a ribbon with all points at zero; WriteRibbon later replaces only
// vertices and bounds. The step count must therefore match the one passed there: 12 steps give 24
// vertices and 22 triangles.
std::shared_ptr<engine::Mesh> TikoMissedCard::BuildRibbonMesh(int steps) {
  auto mesh = std::make_shared<engine::Mesh>("Rewind 3D Ribbon");
  mesh->MarkDynamic();
  mesh->SetVertices(std::vector<Vector3>(static_cast<std::size_t>(2 * steps)));
  mesh->SetNormals(std::vector<Vector3>(static_cast<std::size_t>(2 * steps), Vector3::Up()));
  std::vector<std::uint32_t> indices;
  for (int k = 0; k + 1 < steps; ++k) {
    auto a = static_cast<std::uint32_t>(2 * k);
    indices.insert(indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  mesh->SetTriangles(indices);
  return mesh;
}

// Builds a closed band in the ground plane, stretched 1.38 times along z, with its outer edge
// raised by 0.022 so that it is slightly dished.
std::shared_ptr<engine::Mesh> TikoMissedCard::BuildChronoRing(const char* name, int segments, float inner,
                                                              float outer) {
  auto mesh = std::make_shared<engine::Mesh>(name);
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;
  for (int i = 0; i < segments; ++i) {
    float theta = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
    vertices.push_back({inner * std::cos(theta), 0, 1.38f * inner * std::sin(theta)});
    vertices.push_back({outer * std::cos(theta), 0.022f, 1.38f * outer * std::sin(theta)});
    // The modulo joins the last segment to the first pair instead of adding a duplicate seam: with
    // 56 segments, i = 55 gives b = 0.
    auto a = static_cast<std::uint32_t>(2 * i), b = static_cast<std::uint32_t>(2 * ((i + 1) % segments));
    indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
  }
  // Normals go first because they need the vertex count, which is gone once the vector is moved
  // into the mesh.
  mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3::Up()));
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(indices);
  mesh->RecalculateBounds();
  return mesh;
}

// Needs root, face and the fragments to exist already, since the ribbon count comes from
// PieceCount(). The centre fragment gets a thread too, though it is kept hidden, so that one index
// fits every per-fragment list.
void TikoMissedCard::BuildRewindEffects() {
  rewindFxRoot = engine::Object::Create("Rewind 3D Kintsugi FX", root);
  fxGoldMat = Effect(face, {1, 0.82f, 0.28f, 0.94f}, 2.4f);
  fxCyanMat = Effect(face, {1, 0.94f, 0.78f, 0.88f}, 2);
  for (int i = 0; i < PieceCount(); ++i) {
    shardTrailMeshes.push_back(BuildRibbonMesh(WakeSteps));
    shardTrailRenderers.push_back(MeshObject("Shard 3D Wake " + std::to_string(i), rewindFxRoot,
                                             shardTrailMeshes.back(), i % 3 == 1 ? fxCyanMat : fxGoldMat));
    filamentMeshes.push_back(BuildRibbonMesh(ThreadSteps));
    filamentRenderers.push_back(
        MeshObject("Kintsugi Filament " + std::to_string(i), rewindFxRoot, filamentMeshes.back(), fxGoldMat));
  }
  outerRingRenderer =
      MeshObject("Chrono Ring Outer", rewindFxRoot, BuildChronoRing("Chrono Ring Outer", 56, 0.68f, 0.77f), fxGoldMat);
  innerRingRenderer =
      MeshObject("Chrono Ring Inner", rewindFxRoot, BuildChronoRing("Chrono Ring Inner", 48, 0.42f, 0.49f), fxCyanMat);
  outerRing = &outerRingRenderer->Owner();
  innerRing = &innerRingRenderer->Owner();
}

// The target is stored before the first pose because RewindPosition reads it. Posing at 0 straight
// away keeps the last break pose from showing with the effects switched on.
void TikoMissedCard::StartRewind(float targetZ) {
  rewinding = true;
  rewindTargetZ = targetZ;
  Show(root, true);
  Show(rewindFxRoot, true);
  PoseRewind(0);
}

void TikoMissedCard::PoseRewind(float progress) {
  float p = stage::Clamp01(progress);
  Show(rewindFxRoot, true);
  // Three curves drive the pose. r is the reassembly, complete at p = 0.66; u is a half sine from
  // p = 0.02 to 0.78 that peaks at 0.40; v is a short bell around 0.58, the moment of joining,
  // down to about 0.37 at 0.47 and 0.69.
  float r = stage::Clamp01(p / 0.66f);
  float u = std::sin(Pi * stage::Clamp01((p - 0.02f) / 0.76f));
  float v = std::exp(-((p - 0.58f) / 0.11f) * ((p - 0.58f) / 0.11f));
  RewindColours(v, u);
  RewindPosition(p);
  shellOpacity = Smooth((r - 0.82f) / 0.14f);
  Show(head, shellOpacity > 0.01f);
  SetOpacity(headFaces, shellOpacity);
  Vector3 headScale = head->LocalScale();
  // The width is rebuilt from the fragments' scale, not from the head's own last x, so the pulse
  // of up to 4.5% does not pile up from pose to pose. The height is left as it was.
  head->SetLocalScale({(1 + 0.045f * v) * pieces->LocalScale().x, headScale.y, 1 + 0.022f * v});
  // The swap comes at p of about 0.63. By then the shell is about 98% opaque and the fragments
  // about 2%, so hiding the fragments does not show as a jump.
  bool apart = r < 0.95f;
  Show(pieces, apart);
  AttachSymbol(apart);
  if (!apart) symbol->SetLocalPosition({0, y + 0.223f * head->LocalScale().y, 0});
  symbolOpacity = Smooth((r - 0.18f) / 0.64f);
  // A card may have no glyph mesh, in which case the symbol stays hidden at any opacity.
  Show(symbol, symbolMesh->GetMesh() && symbolOpacity > 0);
  SetOpacity(symbolFace, symbolOpacity);
  if (apart) {
    float f = reduced ? 0.45f : 1;
    // Every fragment is posed before any ribbon is drawn: the threads end at the centre fragment's
    // current bounds, and a single loop would use its place from the previous pose for some of
    // them.
    for (int i = 0; i < PieceCount(); ++i) Reassemble(i, p, f);
    Vector3 centre = rewindFxRoot->InverseTransformPoint(pieceFaces[centreShard]->WorldBounds().center);
    for (int i = 0; i < PieceCount(); ++i) {
      DrawWake(i, p, r, u);
      if (i != centreShard) DrawThread(i, p, r, u, centre);
    }
    if (PieceCount() > 0) Show(&filamentRenderers[centreShard]->Owner(), false);
  } else {
    // The draw methods do not run any more in this branch, so without this the last ribbons would
    // stay in view.
    HideRibbons();
  }
  SetOpacity(pieceFaces, 1 - Smooth((r - 0.84f) / 0.12f));
  PoseRings(p);
}

void TikoMissedCard::RewindColours(float v, float u) {
  // The tone is raised to a pale minimum first, so a dark card still comes back light. At p =
  // 0.58, u is about 0.74 and w about 0.56, which takes a red of 0.94 to about 0.97.
  Color base{std::max(baseTone.r, 0.94f), std::max(baseTone.g, 0.89f), std::max(baseTone.b, 0.78f), 1};
  float w = stage::Clamp01(0.45f * v + 0.15f * u);
  face->Properties().SetColor(
      ColorId, {base.r + (1 - base.r) * w, base.g + (0.95f - base.g) * w, base.b + (0.8f - base.b) * w, 1});
  edge->Properties().SetColor(ColorId,
                              stage::Lerp(baseRim, {1, 0.82f, 0.24f, 1}, stage::Clamp01(0.25f * v + 0.75f * u)));
  face->Properties().SetFloat(GlowId, 0.85f * v + 0.4f * u);
  // The edge glows more than the face: at p = 0.58 about 2.6 against 1.14, so the seams stand out
  // while the card closes.
  edge->Properties().SetFloat(GlowId, 1.25f * v + 1.85f * u);
  shell->Properties().SetFloat(GlowId, 1.1f * v);
}

void TikoMissedCard::RewindPosition(float p) {
  float from = path.EndZ();
  float z = TwoLeg(p, 0.44f, 0.56f, from, from + 0.75f, rewindTargetZ);
  root->SetLocalPosition({x, 0.16f * std::sin(Pi * p), z});
}

void TikoMissedCard::Reassemble(int i, float p, float f) {
  Quaternion P = pieces->LocalRotation();
  Vector3 q = P * rest[i];
  // d is the fragment's delay, 0 to 0.21, from its index and its place along z. With i = 4 at z =
  // 0, d is 0.105 and s runs from p = 0.047 to about 0.67.
  float a = stage::Clamp01((q.z + 1.46f) / 2.92f), c = static_cast<float>(i % 3), d = 0.035f * c + 0.14f * a;
  float s = stage::Clamp01((p - 0.45f * d) / std::max(0.66f - 0.35f * d, 0.25f));
  // h is how far the break is still open. It starts near 0.7 and, for a delayed fragment, reaches
  // 0 before s reaches 1, so no piece is left ajar at the swap.
  float h = stage::Clamp01((1.15f * (1 - Smooth(s)) - d) / (1.65f - d));
  // o closes slowly over most of h with a last quick snap below 0.16. m is zero at both ends of
  // the flight, so its swing leaves no residue in the final place.
  float o = 0.22f * Smooth(h / 0.16f) + 0.78f * Smooth((h - 0.1f) / 0.9f), m = std::sin(Pi * s);
  float side = q.x < 0 ? -1.0f : 1.0f, open = q.x >= -0.025f ? 1.0f : -1.0f, odd = i % 2 ? -1.0f : 1.0f;
  // With h and m at zero, offset and turn are both zero and the fragment sits at rest. Reduced
  // motion scales the sideways, vertical and turning parts by f but leaves the depth alone.
  Vector3 offset{
      (1 - s) * (0.14f + 0.04f * static_cast<float>(i % 2)) * side * m * f + open * (0.16f + 0.05f * c) * o * f,
      (0.24f + 0.06f * c) * m * f - 0.32f * h * h * f, -(0.15f + 0.045f * c) * o - 0.06f * h * h};
  Quaternion turn =
      Quaternion::Euler((o * (24 + 10 * c) - 12 * m) * f, odd * o * (12 + 7 * c) * f, side * o * (16 + 8 * c) * f);
  SetFragment(i, offset, turn);
}

void TikoMissedCard::DrawWake(int i, float p, float r, float u) {
  engine::Renderer* renderer = shardTrailRenderers[i];
  bool shown = p > 0.02f && p < 0.8f;
  Show(&renderer->Owner(), shown);
  if (!shown) return;
  // Ribbon vertices are local to rewindFxRoot, so the world centre of the fragment has to be
  // brought into that space.
  Vector3 pc = rewindFxRoot->InverseTransformPoint(pieceFaces[i]->WorldBounds().center);
  float k = static_cast<float>(i % 3);
  Vector3 T{(pc.x >= 0 ? 0.22f : -0.22f) * (1 - 0.6f * r), -0.28f * (1 - 0.5f * r),
            -(0.92f + 0.24f * k) * (1 - 0.45f * p)};
  Vector3 d = T.SqrMagnitude() <= 0.0001f ? Vector3::Back() : T.Normalized();
  Vector3 n = Vector3::Cross(d, Vector3::Up());
  // A direction straight up or down has no horizontal normal; zero is used there instead of
  // normalizing a zero vector.
  n = n.SqrMagnitude() > 0 ? n.Normalized() : Vector3::Zero();
  float sway = (i % 2 ? -0.05f : 0.05f) * (1 - r), grow = stage::Clamp01(1.25f * u);
  for (int j = 0; j < WakeSteps; ++j) {
    float t = static_cast<float>(j) / (WakeSteps - 1);
    centres[j] = pc + T * t + Vector3{0, (1 - 0.7f * r) * 0.1f * std::sin(Pi * t) - 0.02f, 0} +
                 n * (sway * std::sin(1.5f * Pi * t));
    float w = (0.048f + 0.014f * static_cast<float>(i % 2)) * (1 - 0.85f * t) * grow;
    // w is the half width. The edges also differ in height by a quarter of it, which tilts the
    // ribbon out of the flat. Even slots hold one edge and odd slots the other, as the triangles
    // of BuildRibbonMesh expect.
    ribbon[2 * j] = centres[j] - (n * w + Vector3::Up() * (0.25f * w));
    ribbon[2 * j + 1] = centres[j] + (n * w + Vector3::Up() * (0.25f * w));
  }
  WriteRibbon(*shardTrailMeshes[i], WakeSteps);
  // The fade spans p = 0.54 to 0.80, the same end as the `shown` test above.
  SetOpacity(renderer, stage::Clamp01(0.88f * u * (1 - Smooth((p - 0.54f) / 0.26f))));
}

// Runs from the fragment to just above the centre one. It shares the scratch arrays with DrawWake,
// so each ribbon must be written to its mesh before the next is computed.
void TikoMissedCard::DrawThread(int i, float p, float r, float u, Vector3 centre) {
  engine::Renderer* renderer = filamentRenderers[i];
  bool shown = r < 0.84f && p > 0.04f;
  Show(&renderer->Owner(), shown);
  if (!shown) return;
  Vector3 pc = rewindFxRoot->InverseTransformPoint(pieceFaces[i]->WorldBounds().center);
  Vector3 to = centre + Vector3{0, 0.03f, 0}, along = to - pc;
  Vector3 n = Vector3::Cross(along, Vector3::Up());
  n = n.SqrMagnitude() > 0 ? n.Normalized() : Vector3::Zero();
  float thin = 1 - Smooth((r - 0.62f) / 0.24f);
  for (int j = 0; j < ThreadSteps; ++j) {
    float t = static_cast<float>(j) / (ThreadSteps - 1);
    Vector3 c = pc + along * t + Vector3{0, (1 - r) * 0.06f * std::sin(Pi * t) - 0.018f * r, 0};
    // Widest in the middle at 0.025 and 45% of that at either end, about 0.011.
    float w = (1 - 1.1f * std::abs(t - 0.5f)) * 0.025f * thin;
    ribbon[2 * j] = c - (n * w + Vector3::Up() * (0.25f * w));
    ribbon[2 * j + 1] = c + (n * w + Vector3::Up() * (0.25f * w));
  }
  WriteRibbon(*filamentMeshes[i], ThreadSteps);
  SetOpacity(renderer, stage::Clamp01(0.92f * u * (1 - Smooth((r - 0.58f) / 0.26f))));
}

void TikoMissedCard::WriteRibbon(engine::Mesh& mesh, int steps) {
  // Only the first 2 * steps points belong to this ribbon: a thread fills 16 of the 24 slots and
  // the others still hold an earlier wake.
  std::span<const Vector3> vertices(ribbon.data(), static_cast<std::size_t>(2 * steps));
  Vector3 lo = vertices[0], hi = vertices[0];
  for (Vector3 point : vertices) lo = Vector3::Min(lo, point), hi = Vector3::Max(hi, point);
  mesh.SetVertices(vertices);
  mesh.SetBounds(engine::Bounds::FromMinMax(lo, hi));
}

void TikoMissedCard::HideRibbons() {
  for (engine::Renderer* renderer : shardTrailRenderers) Show(&renderer->Owner(), false);
  for (engine::Renderer* renderer : filamentRenderers) Show(&renderer->Owner(), false);
}

void TikoMissedCard::PoseRings(float p) {
  bool shown = p > 0.02f && p < 0.94f;
  Show(outerRing, shown);
  Show(innerRing, shown);
  if (!shown) return;
  // The half sine falls to zero at p = 0.94, where the rings are hidden, so they fade out instead
  // of vanishing.
  float H = std::sin(Pi * p / 0.94f);
  float outer = TwoLeg(p, 0.56f, 0.38f, 1.28f, 0.72f, 1.52f), inner = TwoLeg(p, 0.56f, 0.38f, 1.04f, 0.52f, 1.18f);
  outerRing->SetLocalPosition({0, y - 0.04f, 0});
  // The rings turn in opposite directions and at different speeds, with small opposite tilts; by p
  // = 0.94 they have turned about -226 and 301 degrees.
  outerRing->SetLocalRotation(Quaternion::Euler(6, -240 * p, 0));
  outerRing->SetLocalScale({outer, 1, outer});
  SetOpacity(outerRingRenderer, stage::Clamp01(0.86f * H));
  innerRing->SetLocalPosition({0, y - 0.02f, 0});
  innerRing->SetLocalRotation(Quaternion::Euler(-5, 320 * p, 0));
  innerRing->SetLocalScale({inner, 1, inner});
  SetOpacity(innerRingRenderer, stage::Clamp01(0.8f * H));
}

}  // namespace tiko
