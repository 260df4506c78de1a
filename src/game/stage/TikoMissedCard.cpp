/*
 * Draws a missed card that travels on, breaks and lets its shards fly. The constructor loads the
 * whole card and its fragments once and keeps them hidden; Begin resets them for one miss, and
 * Pose then sets the picture for a given age. Shard motion is computed from the stored rest poses
 * and the age, not added up from frame to frame, so uneven frame times do not change the flight.
 * Gather can bend that flight towards a target, and Clear hides everything. The materials are
 * shared by the renderers, while opacity is set per renderer through a property block.
 */
#include "game/stage/TikoMissedCard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/Errors.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/StageMaths.h"

namespace tiko {

using engine::Color;
using engine::Object;
using engine::Quaternion;
using engine::Renderer;
using engine::Vector3;
using stage::Smooth;

namespace {

bool IsIvory(const std::shared_ptr<engine::Material>& material) {
  if (!material) return false;
  std::string name = material->Name();
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find("ivory") != std::string::npos;
}

std::shared_ptr<engine::Material> Ceramic(const std::shared_ptr<engine::Shader>& shader, float isEdge) {
  auto material = std::make_shared<engine::Material>(shader);
  material->Properties().SetFloat(TikoMissedCard::EdgeId, isEdge);
  material->Properties().SetFloat(TikoMissedCard::OpacityId, 1);
  return material;
}

Quaternion HalfTurn() { return Quaternion::Euler(0, 180, 0); }

}  // namespace

TikoMissedCard::TikoMissedCard(Object* parent) {
  block.Clear();
  root = Object::Create("Missed card continuous exit and gravity fracture", parent);
  auto note = engine::Resources::LoadModel("Tiko/Models/Note");
  auto fragments = engine::Resources::LoadModel("Tiko/Models/MissFragments");
  if (!note || !fragments) throw InvalidOperation("Stage models are missing.");
  head = note->Instantiate(root);
  pieces = fragments->Instantiate(root);
  // The half turn is applied on top of the model's own rotation, so the pieces' local axes differ
  // from the root's; PoseFlight and SetFragment convert between them.
  for (Object* part : {head, pieces}) part->SetLocalRotation(HalfTurn() * part->LocalRotation());
  auto shader = engine::Resources::LoadShader("Tiko/MissCeramic");
  if (!shader) throw InvalidOperation("Missed card material is missing.");
  // Created before BuildHead and BuildPieces, which hand them to the renderers. Separate instances
  // let Begin colour face, edge, shell and glyph independently.
  face = Ceramic(shader, 0);
  edge = Ceramic(shader, 1);
  shell = Ceramic(shader, 0);
  glyphMaterial = Ceramic(shader, 0);
  symbol = Object::Create("Missed card gesture follows central shard", root);
  symbolMesh = symbol->AddComponent<engine::MeshFilter>();
  symbolFace = symbol->AddComponent<engine::MeshRenderer>();
  symbolFace->SetSharedMaterial(glyphMaterial);
  BuildHead();
  BuildPieces();
  BuildRewindEffects();
  Show(rewindFxRoot, false);
  root->SetActive(false);
}

void TikoMissedCard::BuildHead() {
  headFaces = head->GetComponentsInChildren<Renderer>(true);
  for (Renderer* renderer : headFaces) {
    const std::string& name = renderer->Owner().Name();
    renderer->SetSharedMaterial(name == "Note shell" ? shell : name == "Inset rim" ? edge : face);
    if (name == "Timing stripe") renderer->SetEnabled(false);
    if (name == "Note face") noteFace = renderer;
  }
}

void TikoMissedCard::BuildPieces() {
  pieceFaces = pieces->GetComponentsInChildren<Renderer>(true);
  for (Renderer* renderer : pieceFaces) {
    const auto& model = renderer->SharedMaterials();
    // Ivory slots get the face material and the others the edge. Slot 0 becomes edge only if
    // another slot is ivory, so a shard without ivory still has a face: {ivory, other} and {other,
    // other} both give {face, edge}.
    std::vector<std::shared_ptr<engine::Material>> slots(model.size(), face);
    if (model.size() > 1) {
      bool anyIvory = std::any_of(model.begin(), model.end(), IsIvory);
      for (std::size_t j = 1; j < model.size(); ++j) slots[j] = IsIvory(model[j]) ? face : edge;
      slots[0] = anyIvory && !IsIvory(model[0]) ? edge : face;
    }
    renderer->SetSharedMaterials(std::move(slots));
    Object* shard = &renderer->Owner();
    shards.push_back(shard);
    // Captured before anything moves; rest, rotations and shards share one index.
    rest.push_back(shard->LocalPosition());
    rotations.push_back(shard->LocalRotation());
  }
  // The shard resting nearest the local origin carries the symbol; on a tie the first one stays.
  float nearest = 1e30f;
  for (int i = 0; i < PieceCount(); ++i)
    if (float d = rest[i].SqrMagnitude(); d < nearest) nearest = d, centreShard = i;
  // Flight directions start from "Fracture 00", or from the centre shard if no piece has that
  // name.
  impactShard = centreShard;
  for (int i = 0; i < PieceCount(); ++i)
    if (shards[i]->Name() == "Fracture 00") {
      impactShard = i;
      break;
    }
  // Only reserves: an empty gatherScale means that no scales have been saved yet.
  gatherScale.reserve(shards.size());
}

// A repeatable value from 0 to 1 inclusive, with unsigned overflow as part of the mixing. The same
// shard and channel give the same number, so a shard keeps its course from one Pose to the next;
// each channel serves a different trait.
float TikoMissedCard::Hash(std::uint32_t shard, std::uint32_t channel) {
  std::uint32_t h = shard * 374761393u + channel * 668265263u + 1013u;
  h ^= h >> 13;
  h *= 1274126177u;
  return static_cast<float>(((h & 0xFFFFFFu) ^ (h >> 16)) / 16777215.0);
}

float TikoMissedCard::SStep(float edge0, float edge1, float x) {
  // Equal edges give 0 instead of a division by zero. For edges 2 and 4, x = 3 gives 0.5.
  return edge0 == edge1 ? 0 : Smooth((x - edge0) / (edge1 - edge0));
}

void TikoMissedCard::Show(Object* object, bool visible) {
  if (object && object->ActiveSelf() != visible) object->SetActive(visible);
}

bool TikoMissedCard::Visible() const { return root->ActiveSelf(); }

float TikoMissedCard::CentreZ() const { return root->LocalPosition().z; }

engine::Bounds TikoMissedCard::FractureBounds() const {
  if (pieceFaces.empty()) return {};
  engine::Bounds bounds = pieceFaces.front()->WorldBounds();
  for (const Renderer* renderer : pieceFaces) bounds.Encapsulate(renderer->WorldBounds());
  return bounds;
}

float TikoMissedCard::GatherProgress() const {
  // A negative start means no gather. With start 1 and length 0.5, age 1.25 gives 0.5; this is
  // linear, while ApplyGather eases it.
  return gatherStart < 0 ? 0 : stage::Clamp01((age - gatherStart) / gatherSeconds);
}

bool TikoMissedCard::RewindEffectsShown() const { return rewindFxRoot->ActiveSelf(); }

void TikoMissedCard::SetOpacity(Renderer* renderer, float value) {
  block.Clear();
  block.SetFloat(OpacityId, value);
  renderer->SetPropertyBlock(block);
}

void TikoMissedCard::SetOpacity(const std::vector<Renderer*>& renderers, float value) {
  for (Renderer* renderer : renderers) SetOpacity(renderer, value);
}

void TikoMissedCard::AttachSymbol(bool attach) {
  if (attach == symbolAttached) return;
  symbolAttached = attach;
  symbol->SetParent(attach ? shards[centreShard] : root, true);
}

void TikoMissedCard::ResetFragments() {
  for (int i = 0; i < PieceCount(); ++i) {
    shards[i]->SetLocalPosition(rest[i]);
    shards[i]->SetLocalRotation(rotations[i]);
    // Scales change only in a gather, so there is nothing to restore until one has saved them.
    if (!gatherScale.empty()) shards[i]->SetLocalScale(gatherScale[i]);
  }
}

void TikoMissedCard::Begin(Vector3 position, Vector3 scale, float speed, Color tone, bool reduce,
                           std::shared_ptr<engine::Mesh> glyph, int direction, std::optional<Color> rim) {
  rewinding = false;
  Show(rewindFxRoot, false);
  baseTone = tone;
  baseRim = rim.value_or(Color{0.39f, 0.30f, 0.18f, 1});
  // The symbol has to be back under the root before its local position is set below.
  AttachSymbol(false);
  path = TikoMissedCardPath(position.z, speed);
  x = position.x, y = position.y, reduced = reduce;
  // The height goes to the children, not the root, so Pose can move the whole card by z alone.
  root->SetLocalPosition({x, 0, position.z});
  face->Properties().SetColor(ColorId, baseTone);
  edge->Properties().SetColor(ColorId, baseRim);
  shell->Properties().SetColor(ColorId, {0.012f, 0.018f, 0.021f, 1});
  glyphMaterial->Properties().SetColor(ColorId,
                                       Molten ? Color{0.11f, 0.055f, 0.02f, 1} : Color{0.045f, 0.065f, 0.072f, 1});
  for (auto& material : {face, edge}) material->Properties().SetFloat(MoltenId, Molten ? 1.0f : 0.0f);
  for (auto& material : {face, edge, shell}) material->Properties().SetFloat(GlowId, 0);
  // Flat cards are raised to 0.7, and the offsets of pieces and symbol follow that height: at
  // height 1 the pieces sit at y − 0.034.
  float headY = std::max(scale.y, 0.7f);
  head->SetLocalScale({scale.x, headY, 1});
  head->SetLocalPosition({0, y, 0});
  pieces->SetLocalPosition({0, y + 0.197f * headY - 0.233f + 0.002f, 0});
  pieces->SetLocalScale({scale.x, 1, 1});
  ResetFragments();
  gatherStart = -1;
  symbolMesh->SetMesh(std::move(glyph));
  symbol->SetLocalPosition({0, y + 0.223f * headY, 0});
  symbol->SetLocalRotation(direction == -1 ? HalfTurn() : Quaternion::Identity());
  symbol->SetLocalScale({1.2f, 1, 1.65f});
  root->SetActive(true);
  Pose(0);
}

void TikoMissedCard::Gather(float startAge, float seconds, Vector3 worldTarget) {
  gatherStart = startAge;
  // The minimum keeps the later divisions by gatherSeconds away from zero.
  gatherSeconds = std::max(seconds, 0.05f);
  gatherTarget = worldTarget;
}

void TikoMissedCard::Clear() {
  rewinding = false;
  Show(rewindFxRoot, false);
  Show(root, false);
  age = 0;
}

void TikoMissedCard::Pose(float at) {
  age = std::max(at, 0.0f);
  float e = std::max(0.0f, age - ExitSeconds());
  bool b = Breaking();
  if (!rewinding) Show(rewindFxRoot, false);
  root->SetLocalPosition({x, 0, path.Z(age)});
  PoseShell(e, b);
  maximumTilt = maximumSpread = 0;
  if (!b) return;
  // The glow factor starts at 2.1 and decays towards 0.55, so the edge goes from about 3.05 to
  // 0.8.
  float g = 0.55f + 1.55f * std::exp(-2.2f * e);
  face->Properties().SetFloat(GlowId, 0.65f * g);
  edge->Properties().SetFloat(GlowId, 1.45f * g);
  PoseFlight(e);
  // Shards fade in over the first 0.1 s while the whole card fades out over them.
  SetOpacity(pieceFaces, path.Opacity(age) * Smooth(e / 0.1f));
}

void TikoMissedCard::PoseShell(float e, bool breaking) {
  float s = breaking ? Smooth(e / TikoMissedCardPath::ShellBlendSeconds) : 0;
  shellOpacity = 1 - s;
  Show(head, shellOpacity > 0);
  Show(pieces, breaking);
  if (breaking) AttachSymbol(true);
  Vector3 headScale = head->LocalScale();
  // Width is taken from the pieces because the head's own was already widened by the last Pose;
  // reusing it would grow the card every frame.
  head->SetLocalScale({(1 + 0.025f * s) * pieces->LocalScale().x, headScale.y, 1 + 0.008f * s});
  for (Renderer* renderer : headFaces)
    SetOpacity(renderer, renderer == noteFace ? 1 - Smooth(e / 0.12f) : shellOpacity);
  symbolOpacity = 1 - Smooth(e / 0.65f);
  Show(symbol, symbolMesh->GetMesh() && symbolOpacity > 0);
  SetOpacity(symbolFace, symbolOpacity);
}

void TikoMissedCard::PoseFlight(float e) {
  Quaternion P = pieces->LocalRotation();
  Vector3 c = P * rest[impactShard];
  float h = reduced ? 0.45f : 1;
  for (int i = 0; i < PieceCount(); ++i) {
    auto n32 = static_cast<std::uint32_t>(i);
    Vector3 p = P * rest[i];
    float dx = p.x - c.x, dz = p.z - c.z, m = std::sqrt(dx * dx + dz * dz);
    float ux = 0, uz = 0;
    // Shards fly away from the impact point. Closer than 0.02 the direction is unreliable, so the
    // hash picks one; if that is almost zero too, it stays zero.
    if (m > 0.02f) {
      ux = dx / m, uz = dz / m;
    } else {
      float fx = Hash(n32, 1) - 0.5f, fz = Hash(n32, 2) - 0.5f, l = std::sqrt(fx * fx + fz * fz);
      if (l > 0.00001f) ux = fx / l, uz = fz / l;
    }
    // On cards far to one side, shards heading further out are turned inwards at 35 %: at x = 2,
    // ux = 0.8 becomes −0.28.
    if (std::abs(x) > 1.2f && (ux >= 0) == (x >= 0)) ux = -0.35f * ux;
    // The break spreads outwards: a shard 2 units from the impact starts 0.09 s later.
    float u = std::max(0.0f, e - 0.045f * m), k = std::exp(-2.4f * u), n = std::min(1.0f, m / 1.5f);
    // Distance under drag: (1 − k) / 2.4 levels off, so the sideways drift comes to rest.
    float v = h * (0.62f + 0.4f * Hash(n32, 3)) * (1.15f - 0.3f * n) * (1 - k) / 2.4f;
    Vector3 offset{v * ux, h * u * (0.5f + 0.6f * Hash(n32, 4) * (1.2f - n)) - 0.45f * h * u * u,
                   0.1f * h * u + v * (0.25f + 0.45f * std::abs(uz))};
    // Rotation slows the same way; w stays below 1 / 1.7, which holds the tumble under about 165
    // degrees.
    float w = (1 - std::exp(-1.7f * u)) / 1.7f;
    float tumble = h * (110 + 170 * Hash(n32, 5)) * w;
    float spin = h * (40 + 80 * Hash(n32, 7)) * w * (Hash(n32, 6) < 0.5f ? -1 : 1);
    Vector3 axis = Vector3::Cross(Vector3::Up(), {ux, 0, uz});
    Quaternion turn = Quaternion::AngleAxis(spin, Vector3::Up());
    // Without a direction the axis is zero and cannot be normalised, so the shard only spins.
    if (axis.SqrMagnitude() > 0) turn = turn * Quaternion::AngleAxis(tumble, axis.Normalized());
    SetFragment(i, offset, turn);
    maximumTilt = std::max(maximumTilt, tumble);
    maximumSpread = std::max(maximumSpread, v);
  }
}

void TikoMissedCard::SetFragment(int i, Vector3 offset, Quaternion turn) {
  Quaternion P = pieces->LocalRotation(), back = Quaternion::Inverse(P);
  Vector3 local = rest[i] + back * offset;
  if (!rewinding && gatherStart >= 0 && gatherStart < age) ApplyGather(i, local);
  shards[i]->SetLocalPosition(local);
  // Wrapping turn between back and P applies it about the root's axes; with no turn this reduces
  // to rotations[i].
  shards[i]->SetLocalRotation(back * turn * P * rotations[i]);
}

void TikoMissedCard::ApplyGather(int i, Vector3& local) {
  // Saved on the first gather, before any shard is shrunk, because ResetFragments restores from
  // these.
  if (gatherScale.empty())
    for (Object* shard : shards) gatherScale.push_back(shard->LocalScale());
  float Y = Smooth((age - gatherStart) / gatherSeconds);
  // Converted on each call, since the pieces keep moving while the world target stays put.
  Vector3 T = pieces->InverseTransformPoint(gatherTarget);
  // Neighbouring indices start about 137.5 degrees apart on the swirl. Its radius Z is 0 at both
  // ends and peaks at 0.4 for Y = 0.5, so shards leave their flight smoothly and land exactly on
  // the target at 65 % of their size.
  float phi = 2.39996f * static_cast<float>(i) + 6 * Y, Z = 1.6f * Y * (1 - Y);
  Vector3 target = T + Vector3{Z * std::cos(phi), 0.6f * Z * std::sin(phi), 0.3f * Z * std::sin(0.7f * phi)};
  local = Vector3::LerpUnclamped(local, target, Y);
  shards[i]->SetLocalScale(gatherScale[i] * (1 - 0.35f * Y));
}

}  // namespace tiko
