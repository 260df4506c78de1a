#pragma once
// The two real 3D awards inside the flat interface. Each is rendered by one shared off-screen
// studio (a disabled camera that sees only its own layer, far from the stage, into one render
// texture); any number of seals (raw images) show that texture. The trophy studio re-renders only
// when the first seal's rank or reduced flag changes; the V medallion renders every late frame
// that is drawn while any V seal is enabled, and a second picture while seals fill. A studio whose model, shader
// or texture is missing fails once with an invalid-operation error, stays shared and failed, and
// never renders; its seals draw nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Image.h"

namespace engine {
class Camera;
class Material;
class Object;
class RenderTexture;
}  // namespace engine

namespace tiko {

class TikoTrophySeal;
class TikoVSeal;

// Where the studios find their pieces; tests point one at a missing path.
struct TikoAwardAssets {
  static std::string FistModel, FistPicture, EdgeShader, PortraitShader, Medallion, MedallionAlbedo, MedallionNormal,
      MedallionShader, SealShader;
  static void Reset();
};

// What both studios share: the layer, camera, render target, failure state and seal material.
class TikoAwardStudio : public engine::Behaviour {
 public:
  static constexpr int PictureSize = 512;
  engine::Camera* studio = nullptr;
  engine::Object* rig = nullptr;
  std::shared_ptr<engine::RenderTexture> target;
  // The interface material every seal of this studio draws with (premultiplied pictures).
  std::shared_ptr<engine::Material> sealMaterial;
  bool failed = false;
  std::int32_t renders = 0;

 protected:
  engine::Camera* MakeCamera(const std::string& name, int layer, float halfHeight);
  static std::shared_ptr<engine::RenderTexture> MakeTarget(const std::string& name);
  void LoadSealMaterial();
  // Puts every renderer below the model on the layer with the material chosen for it.
  static void Dress(engine::Object& model, int layer, const std::shared_ptr<engine::Material>& metal,
                    const std::shared_ptr<engine::Material>& face);
  void RenderOnce();
  void ReleaseTargets();
};

class TikoTrophyStudio : public TikoAwardStudio {
 public:
  static constexpr int Layer = 29;
  std::vector<engine::Ref<TikoTrophySeal>> views;
  std::shared_ptr<engine::Material> metal, inset;
  std::int32_t renderedRank = -1;
  bool wasReduced = false;

  // The shared studio, built on first use; the first build throws when a piece is missing.
  static TikoTrophyStudio& Shared();
  static TikoTrophyStudio* Existing();
  void RenderAt(std::int32_t rank, bool reduced);
  void Register(TikoTrophySeal& view);
  void Unregister(TikoTrophySeal& view);
  // The nine build steps (run once by Shared).
  void Build();

 protected:
  void LateUpdate() override;
  void OnDestroy() override;
};

class TikoVMedallion : public TikoAwardStudio {
 public:
  static constexpr int Layer = 30;
  std::shared_ptr<engine::Material> metal;
  std::shared_ptr<engine::RenderTexture> fillTarget;
  std::vector<engine::Ref<TikoVSeal>> fillViews;
  std::int32_t users = 0;

  static TikoVMedallion& Shared();
  static TikoVMedallion* Existing();
  void RenderAt(float time);
  void RenderFill(float amount);
  void RegisterFill(TikoVSeal& view);
  void UnregisterFill(TikoVSeal& view);
  void Build();

 protected:
  void LateUpdate() override;
  void OnDestroy() override;
};

// A seal: the studio's picture in one square centred in the rectangle; nothing while its studio
// failed.
class TikoAwardSeal : public engine::RawImage {
 protected:
  void Show(TikoAwardStudio* studio, const std::shared_ptr<engine::RenderTexture>& picture);
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  bool drawn_ = false;
};

class TikoTrophySeal : public TikoAwardSeal {
 public:
  // A reference that reads as null once the studio is gone (the scene ends in any order).
  engine::Ref<TikoTrophyStudio> studio;
  std::int32_t Rank() const { return rank_; }
  bool Reduced() const { return reduced_; }
  void Configure(std::int32_t rank, bool reduced);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::int32_t rank_ = 3;
  bool reduced_ = false;
};

class TikoVSeal : public TikoAwardSeal {
 public:
  engine::Ref<TikoVMedallion> studio;
  bool filling = false;
  float Fill() const { return fill_; }
  void SetFill(float value);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float fill_ = 1;
  bool counted_ = false;
};

}  // namespace tiko
