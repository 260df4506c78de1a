// Hit impacts: one dynamic mesh of camera-facing and flat quads, rebuilt every frame from the ring
// of live impacts. Every particle is a closed function of its impact's seed and age.
#include <cmath>

#include "engine/assets/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"
#include "profile/Rgba.h"

namespace tiko {

using engine::Color;
using engine::Vector3;
using stage::Lerp;
using stage::Smooth;

namespace {

// Turns queued hits into time-stamped ring entries, then into quads in CPU arrays that are
// uploaded to one mesh. QueueImpact only records a hit; RenderImpacts stamps it, sets the camera
// axes, draws each live entry in the current hit style and uploads just the part of the arrays it
// filled. The style methods share Hash for variation and append through the quad writers, which
// drop quads once ImpactQuadLimit is reached. BuildImpactLayer has to run before any drawing,
// because it sizes those arrays and writes the fixed index pattern.
const Color kHot{1, 0.97f, 0.88f, 1};

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Replaces the alpha instead of scaling it, so the alpha of a blended tint does not affect the
// quads.
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, Clamp01(a)}; }
// Halves to even, as particle counts are rounded.
int RoundEven(float x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

// Unsigned overflow wraps, so equal inputs give equal results and a particle keeps its path from
// frame to frame. The final xor fits in 24 bits, so dividing by 16777215 gives a value from 0 to 1
// inclusive.
float TikoStage::Hash(std::uint32_t seed, std::uint32_t index) {
  std::uint32_t a = seed * 374761393u + index * 668265263u;
  a ^= a >> 13;
  a *= 1274126177u;
  return static_cast<float>((a >> 16) ^ (a & 0xFFFFFFu)) / 16777215.0f;
}

void TikoStage::BuildImpactLayer() {
  impactVertices.assign(ImpactQuadLimit * 4, {});
  impactColors.assign(ImpactQuadLimit * 4, {});
  impactUvs.assign(ImpactQuadLimit * 4, {});
  impactIndices.clear();
  // The pattern matches PutQuad's corner order, with both triangles sharing the edge between
  // corners 1 and 2. Quad 1 uses 4, 6, 5 and 6, 7, 5. It never changes, so RenderImpacts only
  // picks how much of it to upload.
  for (std::uint32_t k = 0; k < ImpactQuadLimit; ++k)
    impactIndices.insert(impactIndices.end(), {4 * k, 4 * k + 2, 4 * k + 1, 4 * k + 2, 4 * k + 3, 4 * k + 1});
  impactMesh = std::make_shared<engine::Mesh>("Hit impacts");
  impactMesh->MarkDynamic();
  impactMesh->SetIndexFormat(engine::IndexFormat::UInt32);
  // The bounds are set once, and RenderImpacts does not update them as quads move.
  impactMesh->SetBounds(engine::Bounds({0, 1, 2}, {16, 8, 16}));
  impactMaterial = std::make_shared<engine::Material>(engine::Resources::LoadShader("Tiko/ImpactSpark"));
  impactLayer = Plane("Hit impacts", impactMesh);
  impactLayer.face->SetSharedMaterial(impactMaterial);
  ClearImpacts();
}

// Leaves impactNext and impactSeed running, so later hits still get fresh seeds.
void TikoStage::ClearImpacts() {
  for (Impact& impact : impacts) impact.at = -100;
  impactQueued = 0;
  ImpactQuadsDrawn = ImpactsLive = 0;
  SetActive(impactLayer.object, false);
}

void TikoStage::QueueImpact(int lane, int kind, int grade, int direction) {
  // Hits outside lanes 0 to 3, or beyond the queue's capacity, are dropped silently.
  if (lane < 0 || lane > 3 || impactQueued >= ImpactQueueSize) return;
  Impact& impact = impactQueue[impactQueued++];
  impact.lane = lane;
  impact.kind = kind;
  impact.grade = grade;
  impact.at = -100;
  // Directions 1 and -1 give a sideways bias; anything else becomes a vertical one by sign. So 2
  // gives (0, 1), -2 gives (0, -1) and 0 gives no bias.
  if (std::abs(direction) == 1)
    impact.bias = {static_cast<float>(direction), 0};
  else
    impact.bias = {0, static_cast<float>((direction > 0) - (direction < 0))};
  // The running counter separates repeated hits in one lane. With impactSeed at 0 and lane 2, the
  // seed is 7919 + 209458 = 217377.
  impact.seed = (impactSeed + 1u) * 7919u + static_cast<std::uint32_t>(lane) * 104729u;
  ++impactSeed;
}

void TikoStage::RenderImpacts(double t, engine::Camera* eye) {
  // Stamping at draw time makes an impact's age start at exactly 0 on its first frame. A full ring
  // overwrites its oldest entry.
  for (int q = 0; q < impactQueued; ++q) {
    impacts[impactNext] = impactQueue[q];
    impacts[impactNext].at = t;
    impactNext = (impactNext + 1) % ImpactRing;
  }
  impactQueued = 0;
  impactQuads = 0;
  ImpactsLive = 0;
  // This comes after the queue is drained, so hits do not pile up while effects are reduced.
  if (ReducedEffects) {
    SetActive(impactLayer.object, false);
    ImpactQuadsDrawn = 0;
    return;
  }
  if (!eye) eye = view;
  // The axes are converted into root's local space when there is a root. Without any camera, the
  // axes from the previous call remain in use.
  if (eye) {
    const engine::Object& camera = eye->Owner();
    camRight = root ? root->InverseTransformDirection(camera.Right()) : camera.Right();
    camUp = root ? root->InverseTransformDirection(camera.Up()) : camera.Up();
    camForward = root ? root->InverseTransformDirection(camera.Forward()) : camera.Forward();
  }
  // Flattening the camera's right axis keeps columns upright under a tilted view. If almost
  // nothing is left after flattening, the zero vector collapses columns to no width.
  Vector3 flat{camRight.x, 0, camRight.z};
  columnRight = flat.Magnitude() < 1e-5f ? Vector3{} : flat.Normalized();
  Color tint =
      Lerp(cosmeticAccent, {hitStyle.Accent.r, hitStyle.Accent.g, hitStyle.Accent.b, hitStyle.Accent.a}, 0.55f);
  for (Impact& impact : impacts) {
    if (impact.at <= -100) continue;
    double age = t - impact.at;
    // A negative age means the time passed in has moved back before the hit, so the entry is freed
    // rather than waiting to play again.
    if (age < 0) {
      impact.at = -100;
      continue;
    }
    // The cutoff must exceed the longest effect, which is a DrawMelt drop at up to 0.5 + 0.14 =
    // 0.64 seconds. A longer effect would be cut off unless this grows too.
    if (age > 0.72) continue;
    ++ImpactsLive;
    DrawImpact(impact, age, tint);
  }
  ImpactQuadsDrawn = impactQuads;
  SetActive(impactLayer.object, impactQuads > 0);
  if (!impactMesh) return;
  // Each quad has four vertices and six indices, so 10 quads upload 40 vertices and 60 indices.
  auto n = static_cast<std::size_t>(impactQuads) * 4;
  impactMesh->SetVertices(std::span<const Vector3>(impactVertices).first(n));
  impactMesh->SetColors32(std::span<const engine::Color32>(impactColors).first(n));
  impactMesh->SetUVs(0, std::span<const engine::Vector4>(impactUvs).first(n));
  impactMesh->SetTriangles(std::span<const std::uint32_t>(impactIndices).first(n / 4 * 6), 0, false);
}

void TikoStage::DrawImpact(const Impact& impact, double age, Color tint) {
  // Kinds 1 to 3 fix the strength whatever the grade; other kinds take it from the grade. The
  // value scales brightness, size and particle counts in the styles.
  float power = impact.kind == 1    ? 0.62f
                : impact.kind == 2  ? 0.42f
                : impact.kind == 3  ? 1.22f
                : impact.grade == 2 ? 1.12f
                : impact.grade == 1 ? 1.0f
                                    : 0.68f;
  Vector3 centre{LaneX(static_cast<float>(impact.lane)), 0.37f, 0};
  switch (hitStyle.Style) {
    case 1:
      DrawWave(impact, age, power, centre, tint);
      break;
    case 2:
      DrawNova(impact, age, power, centre, tint);
      break;
    case 3:
      DrawMelt(impact, age, power, centre, tint);
      break;
    case 4:
      DrawArc(impact, age, power, centre, tint);
      break;
    default:
      DrawBreath(impact, age, power, centre, tint);
      break;
  }
  // This flash is added on top of any style. At 0.13 seconds u is 0.5, giving a radius of 0.55 +
  // 0.8 * 0.875 = 1.25 and an alpha of about 0.31.
  if ((impact.kind == 0 || impact.kind == 3) && impact.grade == 2 && age < 0.26) {
    float u = 1 - static_cast<float>(age) / 0.26f;
    Billboard({centre.x, 0.67f, -0.15f}, 0.55f + 0.8f * Clamp01(1 - u * u * u),
              WithAlpha(kHot, 0.95f * std::pow(u, 1.6f)), 3, 0);
  }
}

namespace {

struct Lean {
  float x, y, push;
};

// An upward bias lifts and pushes forward, giving (0, 0.5, 1.3). A downward one only pushes back,
// giving (0, 0, -1.3), so particles are not driven into the floor.
Lean LeanOf(engine::Vector2 bias) { return {bias.x * 1.1f, bias.y > 0 ? 0.5f : 0.0f, bias.y * 1.3f}; }

}  // namespace

void TikoStage::DrawBreath(const Impact& impact, double age, float power, Vector3 centre, Color tint) {
  bool tick = impact.kind == 2;
  Lean lean = LeanOf(impact.bias);
  float a = static_cast<float>(age);
  float g = a / 0.34f;
  if (!tick && g < 1) {
    float rise = Smooth(std::min(1.0f, 4.5f * g));
    Color c = Lerp(tint, kHot, 0.35f);
    // Width stops growing at power 1, while height keeps following the full power.
    Column(centre, std::min(power, 1.0f) * (0.78f + 0.3f * g), (1.25f + 1.05f * power) * rise,
           WithAlpha(c, 0.74f * power * (1 - g) * (1 - g)));
  }
  // A power of 1.12 gives 14.96, so 15 motes; 0.68 gives 11.44, so 11.
  int n = tick ? 3 : RoundEven(6 + 8 * power);
  float base = tick ? 0.3f : 0.42f;
  for (int i = 0; i < n; ++i) {
    // Each particle reads its own block of five hash indices, so the multiplier must grow if more
    // random values are added. The other particle styles use the same scheme with their own block
    // size.
    auto h = [&](int k) { return Hash(impact.seed, static_cast<std::uint32_t>(k)); };
    float life = base + 0.18f * h(5 * i);
    float o = a / life;
    if (o >= 1) continue;
    // The sine term makes each mote shimmer between half and full strength, with 1.7 * i keeping
    // neighbours out of step.
    float alpha = (0.75f + 0.25f * std::sin(42 * a + 1.7f * i)) * 0.95f * std::pow(1 - o, 1.4f);
    Vector3 at{centre.x + (h(5 * i + 1) - 0.5f) * 0.9f + (lean.x * 0.9f + (h(5 * i + 3) - 0.5f) * 0.8f) * a,
               centre.y + 0.02f + (lean.y * 0.9f + 1.3f + 1.5f * h(5 * i + 4)) * a - 1.35f * a * a,
               centre.z + (h(5 * i + 2) - 0.5f) * 1.1f + (lean.push * 0.9f + 0.25f) * a};
    Billboard(at, (0.09f + 0.055f * h(i)) * (tick ? 0.8f : 1), WithAlpha(Lerp(kHot, tint, Clamp01(o)), alpha), 0, 0);
  }
}

void TikoStage::DrawWave(const Impact& impact, double age, float power, Vector3 centre, Color tint) {
  bool tick = impact.kind == 2;
  float a = static_cast<float>(age);
  int rings = tick ? 1 : impact.grade == 2 ? 3 : 2;
  float duration = tick ? 0.28f : 0.4f, peak = tick ? 0.3f : 0.55f;
  for (int i = 0; i < rings; ++i) {
    // Ring i starts 0.07 * i seconds late, and a negative h means it has not started. The third
    // ring therefore ends at 0.14 + 0.4 = 0.54 seconds.
    float h = (a - 0.07f * i) / duration;
    if (h < 0 || h >= 1) continue;
    // An ease-out: at half its life a ring has already covered about 81 percent of its spread.
    float l = Clamp01(1 - std::pow(1 - h, 2.4f));
    float m = Clamp01(0.45f + 0.5f * h);
    float alpha = std::min(1.0f, 1.1f * power) * peak * std::pow(1 - h, 1.7f);
    float radius = 0.46f + l * (tick ? 0.39f : 0.49f + 0.38f * power);
    Flat({centre.x, centre.y + 0.005f, centre.z}, radius, radius, WithAlpha(Lerp(kHot, tint, m), alpha), 2,
         0.06f - 0.03f * std::min(h, 1.0f));
  }
  float c = a / 0.24f;
  if (!tick && c < 1)
    Column(centre, 0.9f, (0.8f + 0.6f * power) * Smooth(std::min(1.0f, 5 * c)),
           WithAlpha(tint, 0.38f * power * std::pow(1 - c, 2.4f)));
}

void TikoStage::DrawNova(const Impact& impact, double age, float power, Vector3 centre, Color tint) {
  bool tick = impact.kind == 2;
  Lean lean = LeanOf(impact.bias);
  float a = static_cast<float>(age);
  int n = tick ? 4 : RoundEven(12 + 12 * power);
  float base = tick ? 0.28f : 0.38f;
  for (int k = 0; k < n; ++k) {
    auto h = [&](int j) { return Hash(impact.seed, static_cast<std::uint32_t>(j)); };
    float life = base + 0.22f * h(6 * k);
    float o = a / life;
    if (o >= 1) continue;
    // Theta spans -1.9 to 1.9 radians and phi 0.35 to 1.25, so the burst's own vertical speed is
    // always upward.
    float theta = 3.8f * h(6 * k + 1) - 1.9f, phi = 0.35f + 0.9f * h(6 * k + 2);
    float D = tick ? 2.2f : 3.1f + 2.2f * h(6 * k + 3);
    float F = power < 0 ? 0.85f : 0.85f + 0.25f * std::min(power, 1.0f);
    Vector3 v{lean.x * 1.6f + std::sin(theta) * std::cos(phi) * D * F, lean.y * 1.6f + std::sin(phi) * D * F,
              lean.push * 1.6f + (0.55f * std::cos(theta) * std::cos(phi) + 0.25f) * D * F};
    // The 4.75 here is half of the 9.5 in the next line, which is the derivative of this fall.
    // Change both together, or streaks will no longer point along their path.
    Vector3 at = centre + v * a - Vector3{0, 4.75f * a * a, 0};
    Vector3 along{v.x, v.y - 9.5f * a, v.z};
    Streak(at, along, 0.14f + 0.05f * along.Magnitude(), 0.12f,
           WithAlpha(Lerp(kHot, tint, Clamp01(0.9f * o)), std::pow(1 - o, 1.25f)), 1);
  }
  float f = a / 0.16f;
  if (!tick && f < 1)
    Billboard(centre + Vector3{0, 0.18f, 0}, 0.7f + 0.5f * f, WithAlpha(kHot, 0.75f * (1 - f) * (1 - f)), 0, 0);
}

void TikoStage::DrawMelt(const Impact& impact, double age, float power, Vector3 centre, Color tint) {
  bool tick = impact.kind == 2;
  Lean lean = LeanOf(impact.bias);
  float a = static_cast<float>(age);
  float e = a / 0.6f;
  if (!tick && e < 1) {
    // The square root spreads the pool fast at first: after 0.15 seconds, a quarter of its time,
    // it has half its growth.
    float f = std::sqrt(e);
    Flat(centre + Vector3{0, 0.004f, 0.1f}, 0.35f + 0.43f * f, 0.5f + 0.75f * f,
         WithAlpha(tint, 0.42f * power * std::pow(1 - e, 1.4f)), 0, 0);
  }
  int n = tick ? 3 : RoundEven(8 + 9 * power);
  float base = tick ? 0.32f : 0.5f;
  for (int k = 0; k < n; ++k) {
    auto h = [&](int j) { return Hash(impact.seed, static_cast<std::uint32_t>(j)); };
    float life = base + 0.14f * h(5 * k);
    float o = a / life;
    if (o >= 1) continue;
    Color c = WithAlpha(Lerp(kHot, tint, Clamp01(0.35f + 0.5f * o)), 0.95f * std::pow(1 - o, 1.1f));
    float A = lean.y * 1.2f + 1.6f * h(5 * k + 2) + (tick ? 1.4f : 2.3f);
    float vx = lean.x * 1.2f + (h(5 * k + 1) - 0.5f) * 2.2f;
    float vz = lean.push * 1.2f + (h(5 * k + 3) - 0.3f) * 1.2f;
    // The same pairing applies here: 5.6 is half of the 11.2 used for the streak's vertical speed.
    float y = centre.y + A * a - 5.6f * a * a;
    float s = (0.11f + 0.09f * h(5 * k + 4)) * (1 - 0.35f * o) * (tick ? 0.8f : 1);
    Vector3 at{centre.x + vx * a, y, centre.z + vz * a};
    // Drops in the air are streaks; one that is back at floor level is held just above it as a
    // round blob, still sliding in x and z. At age 0 the height equals centre.y, so drops also
    // begin as blobs.
    if (y > centre.y + 0.01f) {
      Vector3 along{vx, A - 11.2f * a, vz};
      Streak(at, along, (0.18f * along.Magnitude() + 1.6f) * s, 1.7f * s, c, 1);
    } else {
      Billboard({at.x, centre.y + 0.01f, at.z}, 1.1f * s, c, 0, 0);
    }
  }
}

void TikoStage::DrawArc(const Impact& impact, double age, float power, Vector3 centre, Color tint) {
  bool tick = impact.kind == 2;
  Lean lean = LeanOf(impact.bias);
  float a = static_cast<float>(age);
  float life = tick ? 0.16f : 0.26f;
  if (a >= life) return;
  float u = 1 - a / life;
  // Anything but a tick gets at least two bolts, which the division by bolts - 1 below depends on.
  // Three bolts spread at -1, 0 and 1.
  int bolts = tick ? 1 : power > 1.05f ? 4 : power > 0.9f ? 3 : 2;
  // Time is cut into steps of 1/24 second and the step number feeds the hashes, so each bolt holds
  // its shape for a step and then jumps. An age of 0.1 falls in step 2.
  auto frame = static_cast<std::uint32_t>(std::floor(24 * a));
  float b = u * (0.62f + 0.38f * Hash(impact.seed, 7 + 31 * frame));
  for (int i = 0; i < bolts; ++i) {
    auto h = [&](std::uint32_t j) { return Hash(impact.seed, j); };
    auto ui = static_cast<std::uint32_t>(i);
    float spread = tick ? 0 : 2.0f * i / static_cast<float>(bolts - 1) - 1;
    Vector3 end{centre.x + lean.x * 0.8f + spread * (0.85f + 0.4f * h(3 * ui)),
                centre.y + lean.y * 0.8f + std::min(power, 1.2f) * (tick ? 0.6f : 0.85f + 0.55f * h(3 * ui + 1)),
                centre.z + lean.push * 0.8f + 0.35f + 0.55f * h(3 * ui + 2)};
    // Kinks run across both the bolt and the view direction so they show on screen. If those two
    // are parallel, side is zero and the bolt stays straight.
    Vector3 side = Vector3::Cross(end - centre, camForward);
    side = side.Magnitude() < 1e-6f ? Vector3{} : side.Normalized();
    Vector3 previous = centre + Vector3{0, 0.04f, 0};
    for (int j = 1; j <= 6; ++j) {
      Vector3 point = centre + (end - centre) * (static_cast<float>(j) / 6);
      // The sine limits the kink to about 0.21 either way at the middle and tapers it towards the
      // ends. The sixth point is left unmoved so the bolt meets the glow drawn at end.
      if (j < 6)
        point = point + side * ((h(1 + 97 * frame + 13 * ui + static_cast<std::uint32_t>(j - 1)) - 0.5f) * 0.42f *
                                std::sin(engine::Mathf::kPi * static_cast<float>(j) / 6));
      Vector3 segment = point - previous;
      // The extra 0.03 of length makes neighbouring segments overlap at their joints.
      Streak((point + previous) * 0.5f, segment, segment.Magnitude() + 0.03f, 0.13f,
             WithAlpha(Lerp(kHot, tint, 0.45f), b), 5);
      previous = point;
    }
    Billboard(end, 0.16f, WithAlpha(kHot, 0.9f * b), 0, 0);
  }
  Billboard(centre + Vector3{0, 0.12f, 0}, 0.55f, WithAlpha(tint, 0.7f * u * u), 0, 0);
}

// ---- quad writers ----

bool TikoStage::TakeQuad() { return impactQuads < ImpactQuadLimit; }

// Does no limit check, so callers must pass TakeQuad first or the writes run past the arrays. The
// axes are half extents, and the UV carries the corner, shape and parameter to the shader.
void TikoStage::PutQuad(Vector3 centre, Vector3 axisU, Vector3 axisV, Color color, float shape, float parameter) {
  auto base = static_cast<std::size_t>(impactQuads) * 4;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  engine::Color32 c = engine::Color32::From(color);
  for (int k = 0; k < 4; ++k) {
    impactVertices[base + k] = centre + axisU * corners[k][0] + axisV * corners[k][1];
    impactColors[base + k] = c;
    impactUvs[base + k] = {corners[k][0], corners[k][1], shape, parameter};
  }
  ++impactQuads;
}

// Nearly transparent quads are skipped before they use up any of the quad budget.
void TikoStage::Billboard(Vector3 at, float radius, Color color, float shape, float parameter) {
  if (!TakeQuad() || color.a < 0.004f) return;
  PutQuad(at, camRight * radius, camUp * radius, color, shape, parameter);
}

void TikoStage::Flat(Vector3 at, float radiusX, float radiusZ, Color color, float shape, float parameter) {
  if (!TakeQuad() || color.a < 0.004f) return;
  PutQuad(at, {radiusX, 0, 0}, {0, 0, radiusZ}, color, shape, parameter);
}

// The centre is raised by half the height so the column grows upward from its foot.
void TikoStage::Column(Vector3 foot, float width, float height, Color color) {
  if (!TakeQuad() || color.a < 0.004f || height < 0.01f) return;
  PutQuad(foot + Vector3{0, height / 2, 0}, columnRight * (width / 2), {0, height / 2, 0}, color, 4, 0);
}

void TikoStage::Streak(Vector3 at, Vector3 direction, float length, float width, Color color, float shape) {
  if (!TakeQuad() || color.a < 0.004f) return;
  // Removing the part along the view leaves the direction as seen on screen. Motion straight
  // towards or away from the camera leaves almost nothing, so camUp stands in before normalising.
  if (camForward.Magnitude() > 0) direction = direction - camForward * Vector3::Dot(direction, camForward);
  if (direction.Magnitude() < 1e-3f) direction = camUp;
  direction = direction.Normalized();
  Vector3 side = Vector3::Cross(direction, camForward);
  side = side.Magnitude() < 1e-6f ? Vector3{} : side.Normalized();
  PutQuad(at, direction * (length / 2), side * (width / 2), color, shape, 0);
}

}  // namespace tiko
