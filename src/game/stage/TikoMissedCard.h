#pragma once
// The missed card of a stopping miss: the card slides past the deck front, breaks into ceramic
// fragments with glowing gold seams that fly apart, fall and fade, and can be gathered into one
// screen point. Before a revive the same object plays the break backwards with light wakes, gold
// threads and two rings. It has no clock of its own: it shows whatever the caller last posed. Made
// once per stage; every array a pose writes is made here, so a pose allocates nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/motion/TikoMissedCardPath.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/PropertySheet.h"

namespace engine {
class Mesh;
class MeshFilter;
class Object;
class Renderer;
}  // namespace engine

namespace tiko {

class TikoMissedCard {
 public:
  static constexpr int WakeSteps = 12;
  // Shader properties of "Tiko/MissCeramic", looked up once for every card.
  inline static const int ColorId = engine::PropertyId("_Color");
  inline static const int OpacityId = engine::PropertyId("_Opacity");
  inline static const int GlowId = engine::PropertyId("_KintsugiGlow");
  inline static const int EdgeId = engine::PropertyId("_IsEdge");
  inline static const int EmissiveId = engine::PropertyId("_EmissiveFX");
  inline static const int MoltenId = engine::PropertyId("_Molten");
  static constexpr int ThreadSteps = 8;

  explicit TikoMissedCard(engine::Object* parent);
  TikoMissedCard(const TikoMissedCard&) = delete;
  TikoMissedCard& operator=(const TikoMissedCard&) = delete;

  void Begin(engine::Vector3 position, engine::Vector3 scale, float speed, engine::Color tone, bool reduce,
             std::shared_ptr<engine::Mesh> glyph, int direction, std::optional<engine::Color> rim = std::nullopt);
  void Pose(float age);
  void Gather(float startAge, float seconds, engine::Vector3 worldTarget);
  void Clear();
  void StartRewind(float targetZ);
  void PoseRewind(float progress);

  // Per-fragment variety in 0..1 (32-bit wrapping arithmetic).
  static float Hash(std::uint32_t shard, std::uint32_t channel);
  static float SStep(float edge0, float edge1, float x);

  bool Visible() const;
  bool Cleared() const { return path.Cleared(Age()); }
  bool Breaking() const { return Visible() && Cleared() && Age() >= ExitSeconds(); }
  float BreakProgress() const { return path.BreakProgress(Age()); }
  float Duration() const { return path.Duration(); }
  float ExitSeconds() const { return path.ExitSeconds(); }
  float CentreZ() const;
  int PieceCount() const { return static_cast<int>(shards.size()); }
  engine::Bounds FractureBounds() const;
  float GatherProgress() const;
  const TikoMissedCardPath& Path() const { return path; }

  bool Rewinding() const { return rewinding; }
  float Age() const { return age; }
  float ShellOpacity() const { return shellOpacity; }
  float SymbolOpacity() const { return symbolOpacity; }
  float MaximumTilt() const { return maximumTilt; }
  float MaximumSpread() const { return maximumSpread; }
  int CentreShard() const { return centreShard; }
  int ImpactShard() const { return impactShard; }
  float RewindTargetZ() const { return rewindTargetZ; }
  bool RewindEffectsShown() const;

  bool Molten = false;

  // Built objects, readable by tests.
  engine::Object* root = nullptr;
  engine::Object* head = nullptr;
  engine::Object* pieces = nullptr;
  engine::Object* symbol = nullptr;
  engine::MeshFilter* symbolMesh = nullptr;
  engine::Renderer* symbolFace = nullptr;
  std::vector<engine::Object*> shards;
  std::vector<engine::Vector3> rest;
  std::vector<engine::Quaternion> rotations;
  std::vector<engine::Renderer*> headFaces, pieceFaces;
  std::shared_ptr<engine::Material> face, edge, shell, glyphMaterial;
  engine::Object* rewindFxRoot = nullptr;
  std::shared_ptr<engine::Material> fxGoldMat, fxCyanMat;
  std::vector<std::shared_ptr<engine::Mesh>> shardTrailMeshes, filamentMeshes;
  std::vector<engine::Renderer*> shardTrailRenderers, filamentRenderers;
  engine::Object *outerRing = nullptr, *innerRing = nullptr;
  engine::Renderer *outerRingRenderer = nullptr, *innerRingRenderer = nullptr;

  static std::shared_ptr<engine::Mesh> BuildRibbonMesh(int steps);
  static std::shared_ptr<engine::Mesh> BuildChronoRing(const char* name, int segments, float inner, float outer);

 private:
  void BuildHead();
  void BuildPieces();
  void BuildRewindEffects();
  void ResetFragments();
  void AttachSymbol(bool attach);
  void SetOpacity(engine::Renderer* renderer, float value);
  void SetOpacity(const std::vector<engine::Renderer*>& renderers, float value);
  void PoseShell(float e, bool breaking);
  void PoseFlight(float e);
  void ApplyGather(int i, engine::Vector3& local);
  void SetFragment(int i, engine::Vector3 offset, engine::Quaternion turn);
  void RewindColours(float v, float u);
  void RewindPosition(float p);
  void Reassemble(int i, float p, float f);
  void DrawWake(int i, float p, float r, float u);
  void DrawThread(int i, float p, float r, float u, engine::Vector3 centre);
  void PoseRings(float p);
  void HideRibbons();
  void WriteRibbon(engine::Mesh& mesh, int steps);
  static void Show(engine::Object* object, bool visible);

  engine::MaterialPropertyBlock block;
  float gatherStart = -1, gatherSeconds = 0.4f;
  engine::Vector3 gatherTarget;
  std::vector<engine::Vector3> gatherScale;
  TikoMissedCardPath path{TikoMissedCardPath::ExitZ, 1};
  float x = 0, y = 0;
  bool reduced = false;
  bool symbolAttached = false;
  int centreShard = 0, impactShard = 0;
  engine::Color baseTone, baseRim;
  bool rewinding = false;
  float age = 0;
  float shellOpacity = 1, symbolOpacity = 1, maximumTilt = 0, maximumSpread = 0;
  float rewindTargetZ = 0;
  engine::Renderer* noteFace = nullptr;
  // Scratch ribbon points: a wake has the most steps; two vertices per step.
  std::array<engine::Vector3, WakeSteps> centres{};
  std::array<engine::Vector3, WakeSteps * 2> ribbon{};
  std::array<float, WakeSteps> widths{};
};

}  // namespace tiko
