#pragma once
// A small private scene far from the stage that renders one hero card: the listening room (its
// flat turntable composite, else the 3D room corner) or the 3D album card, with the song's cover
// on the sleeve and the record label. It draws into its own texture only when asked, at most 30
// times a second; its models live on a layer that only its own camera draws.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "game/library/TikoTurntableGeometry.h"

namespace tiko {

class TikoAlbumDisplay;

class TikoAlbumAtelier : public engine::Behaviour {
 public:
  static constexpr int kLayer = 29;
  static constexpr int kWidth = 1000;
  static constexpr int kBaseHeight = 800;
  static constexpr double kFrameInterval = 1.0 / 30;
  // A frame due within this much counts as due: four steps of 1/120 s add up to 1/30 s only up to
  // rounding, and missing by an ulp would drop the rate to 24 a second.
  static constexpr double kFrameSlack = 1e-6;

  // The baked lighting's description, read from its JSON text.
  struct RoomLighting {
    float diffuseScale = 1;
    int uvChannel = 0;
    bool linear = false;
    std::string encoding;
    template <class F>
    void Fields(F& f) {
      f("diffuseScale", diffuseScale);
      f("uvChannel", uvChannel);
      f("linear", linear);
      f("encoding", encoding);
    }
  };

  // How a material of a model is shaded, found by a keyword of its name.
  struct Look {
    engine::Color color;
    float metallic = 0, gloss = 0;
    float wood = 0, emission = 0;
  };
  static Look BaseLook(const std::string& name);
  static std::optional<Look> RoomLook(const std::string& name);
  // The key and fill light directions for a camera frame (zero when degenerate).
  static engine::Vector3 KeyLight(engine::Vector3 up, engine::Vector3 right, engine::Vector3 forward);
  static engine::Vector3 FillLight(engine::Vector3 up, engine::Vector3 right, engine::Vector3 forward);
  // Render height for a width-to-height shape: 1000 ÷ aspect, halves to even.
  static int HeightFor(float aspect);
  // The first object below root, root itself included, with the name, in hierarchy order.
  static engine::Object* Find(engine::Object& root, const std::string& name);

  engine::Ref<TikoAlbumDisplay> OwnerDisplay;
  std::shared_ptr<engine::RenderTexture> Target;
  bool Room = false;
  bool HasAuthoredLighting = false;
  int RenderedFrames = 0;

  void Build(int slot, bool room);
  bool LoadTurntable();
  void SetCrop();
  void SetAspect(float aspect);
  void SetArtwork(std::shared_ptr<engine::Texture> artwork);
  // Another display of the same carousel shows this atelier's picture from now on, as it is: no
  // redraw and no entrance.
  void HandTo(TikoAlbumDisplay& display);
  void Draw(bool reduced, bool animate);

  // Reports.
  const std::shared_ptr<engine::Texture>& Artwork() const { return current; }
  engine::Object* Rig() const { return rig.Get(); }
  bool Composite() const { return composite; }
  const std::string& LoadedVariant() const { return loadedVariant; }
  float CompositeAngle() const { return compositeAngle; }
  float RecordAngle() const;
  int AuthoredMeshCount() const;
  const std::vector<std::shared_ptr<engine::Material>>& Materials() const { return materials; }
  const std::shared_ptr<engine::Material>& CoverMaterial() const { return coverMaterial; }
  const std::shared_ptr<engine::Material>& CompositeMaterial() const { return compositeMaterial; }
  engine::Camera* StudioCamera() const { return camera.Get(); }
  bool Dirty() const { return dirty; }

 protected:
  void OnDestroy() override;

 private:
  bool BuildTurntable();
  void BuildModel();
  void PlaceCamera(engine::Object& model);
  std::optional<RoomLighting> LoadLighting(std::shared_ptr<engine::Texture2D>& map) const;
  void DressMaterials(engine::Object& model, const std::optional<RoomLighting>& lighting,
                      const std::shared_ptr<engine::Texture2D>& map);
  std::shared_ptr<engine::Material> StudioMaterial(const std::string& name,
                                                   const std::shared_ptr<engine::Shader>& shader,
                                                   const std::optional<RoomLighting>& lighting,
                                                   const std::shared_ptr<engine::Texture2D>& map);
  void FindRecord(engine::Object& model);
  void DrawComposite(double now, bool reduced, float entrance);
  void DrawModel(double now, bool reduced, float entrance);
  void MakeTarget(int height, int depthBits, int samples, const char* name);

  engine::Ref<engine::Camera> camera;
  engine::Ref<engine::Object> rig;
  std::shared_ptr<engine::Material> coverMaterial;
  std::shared_ptr<engine::Texture> current;
  std::vector<std::shared_ptr<engine::Material>> materials;
  double nextFrame = 0;
  bool dirty = true;
  engine::Quaternion baseRotation;
  engine::Quaternion recordRotation;
  engine::Ref<engine::Object> recordRotor;
  engine::Vector3 recordAxis{0, 1, 0};
  engine::Vector3 cameraPosition, cameraFocus;
  engine::Ref<TikoAlbumDisplay> previousOwner;
  double entered = 0;
  bool enterCamera = false;
  bool composite = false;
  std::shared_ptr<engine::Material> compositeMaterial;
  std::shared_ptr<engine::Texture2D> roomLayer;
  float compositeAngle = 0;
  std::shared_ptr<TikoTurntableGeometry> turntable;
  std::string loadedVariant;
};

}  // namespace tiko
