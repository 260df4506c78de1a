/*
 * Renders a record player into an off-screen texture, either as a flat composite drawn through a
 * turntable shader or as a 3D model seen by a private camera. Build picks the path: a room tries
 * the composite first and falls back to the model when its shader or layer cannot be loaded. Both
 * paths share Target, the current cover and a dirty flag, which changes to the shape or cover
 * raise and Draw clears. Draw needs a built Target and an owning display, and it skips calls that
 * are neither dirty nor due for an animation frame.
 */
#include "game/library/TikoAlbumAtelier.h"

#include <algorithm>
#include <cmath>

#include "base/Json.h"
#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoTurntablePreview.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Vector3;
using Look = TikoAlbumAtelier::Look;

constexpr const char* kAssetMissing = "ZELM album atelier asset is missing.";
constexpr const char* kLightingMissing = "ZELM room authored lighting or UV metadata is missing.";
// Length of the entrance in Draw. After 0.575 seconds progress is 0.5, which Smooth leaves at 0.5.
constexpr double kEntranceSeconds = 1.15;

// The keyword may stand anywhere in a material name and is matched with its exact case. Trailing
// values left out of a table row take the defaults of Look.
struct KeywordLook {
  const char* keyword;
  Look look;
};

// First match wins, so "BrightBrass" comes before "Brass".
const KeywordLook kBaseLooks[] = {
    {"BrightBrass", {{0.84f, 0.66f, 0.35f, 1}, 0.85f, 75}}, {"Brass", {{0.66f, 0.43f, 0.19f, 1}, 0.85f, 55}},
    {"Rubber", {{0.018f, 0.023f, 0.028f, 1}, 0, 15}},       {"Vinyl", {{0.018f, 0.027f, 0.035f, 1}, 0.5f, 95}},
    {"Groove", {{0.048f, 0.058f, 0.068f, 1}, 0.65f, 65}},   {"Ivory", {{0.82f, 0.77f, 0.65f, 1}, 0, 12}},
    {"Black", {{0.009f, 0.014f, 0.02f, 1}, 0.15f, 30}},     {"Signal", {{0.9f, 0.25f, 0.07f, 1}, 0.1f, 40}},
};
// Used when a name holds none of the base keywords, so BaseLook has an answer for any name.
constexpr Look kDefaultLook{{0.055f, 0.065f, 0.078f, 1}, 0.8f, 55};

const KeywordLook kRoomLooks[] = {
    {"DarkWood", {{0.075f, 0.052f, 0.036f, 1}, 0.02f, 30, 1, 0}},
    {"BlackMetal", {{0.022f, 0.028f, 0.031f, 1}, 0.65f, 65}},
    {"Rubber", {{0.009f, 0.012f, 0.014f, 1}, 0, 15}},
    {"Brass", {{0.49f, 0.3f, 0.112f, 1}, 0.82f, 55}},
    {"SpeakerCone", {{0.045f, 0.05f, 0.048f, 1}, 0.1f, 24}},
    {"Fabric", {{0.053f, 0.06f, 0.061f, 1}, 0, 8}},
    {"Ivory", {{0.72f, 0.67f, 0.54f, 1}, 0, 10}},
    {"Signal", {{0.87f, 0.255f, 0.06f, 1}, 0.02f, 30, 0, 0.8f}},
};

// Returns a pointer into the static table, or null without a match. Table order decides between
// several fitting keywords.
template <std::size_t N>
const Look* FirstMatch(const KeywordLook (&table)[N], const std::string& name) {
  for (const KeywordLook& entry : table)
    if (name.find(entry.keyword) != std::string::npos) return &entry.look;
  return nullptr;
}

// Gives a zero vector for near-zero input rather than dividing by a length close to 0.
Vector3 Direction(Vector3 v) { return v.Magnitude() < 0.00001f ? Vector3{} : v.Normalized(); }

// Eases in and out for x from 0 to 1: 0.25 gives 0.0625 * 2.5 = 0.15625. Callers clamp first,
// since the curve turns back outside that range.
float Smooth(float x) { return x * x * (3 - 2 * x); }

// The fourth component is 0 because these vectors are directions, not positions.
engine::Vector4 Flat(Vector3 v) { return {v, 0}; }

}  // namespace

// ---- Tables ----

Look TikoAlbumAtelier::BaseLook(const std::string& name) {
  const Look* look = FirstMatch(kBaseLooks, name);
  return look != nullptr ? *look : kDefaultLook;
}

std::optional<Look> TikoAlbumAtelier::RoomLook(const std::string& name) {
  const Look* look = FirstMatch(kRoomLooks, name);
  return look != nullptr ? std::optional<Look>(*look) : std::nullopt;
}

// Comes from above, left and the viewer's side. With the plain axes the sum is (-0.65, 0.85,
// -0.6), length about 1.227, which gives roughly (-0.53, 0.69, -0.49).
Vector3 TikoAlbumAtelier::KeyLight(Vector3 up, Vector3 right, Vector3 forward) {
  return Direction(up * 0.85f - right * 0.65f - forward * 0.6f);
}

// Comes from the right and lower than the key light, so it reaches the side the key leaves darker.
Vector3 TikoAlbumAtelier::FillLight(Vector3 up, Vector3 right, Vector3 forward) {
  return Direction(right * 0.8f + up * 0.5f - forward * 0.3f);
}

int TikoAlbumAtelier::HeightFor(float aspect) {
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(kWidth / static_cast<double>(aspect)));
}

// Tests the root's own name before the deep search, so a model whose root is the wanted node is
// found too.
engine::Object* TikoAlbumAtelier::Find(engine::Object& root, const std::string& name) {
  return root.Name() == name ? &root : root.FindDeep(name);
}

// ---- Building ----

void TikoAlbumAtelier::Build(int slot, bool room) {
  Room = room;
  // Each slot gets its own place 70 units apart along x, far from the origin: slot 2 stands at x =
  // 6340. This keeps one atelier's model away from its neighbours.
  Owner().SetPosition({70.0f * static_cast<float>(slot) + 6200, 6200, 6200});
  if (room && BuildTurntable()) return;
  BuildModel();
}

void TikoAlbumAtelier::MakeTarget(int height, int depthBits, int samples, const char* name) {
  Target = std::make_shared<engine::RenderTexture>(kWidth, height, depthBits, samples);
  Target->SetName(name);
  Target->SetWrap(engine::TextureWrap::Clamp);
  Target->Create();
}

// Sets up the composite path and returns false if it cannot be used. By then every step has been
// undone, so BuildModel starts without a leftover material or target.
bool TikoAlbumAtelier::BuildTurntable() {
  compositeMaterial = MakeTurntableMaterial("ZELM turntable composite");
  if (!compositeMaterial) {
    LogWarning("ZELM turntable shader missing; using the 3D room.");
    return false;
  }
  materials.push_back(compositeMaterial);
  // The target must exist before LoadTurntable, whose SetCrop reads its width and height. A blit
  // needs no depth buffer or multisampling, hence 0 and 1.
  MakeTarget(kBaseHeight, 0, 1, "ZELM turntable");
  if (LoadTurntable()) {
    compositeMaterial->SetFloat("_Zoom", 1);
    composite = true;
    HasAuthoredLighting = true;
    SetCrop();
    return true;
  }
  // Taken out of the list as well, or SetArtwork would go on visiting a material that is no longer
  // drawn.
  materials.erase(std::remove(materials.begin(), materials.end(), compositeMaterial), materials.end());
  compositeMaterial.reset();
  Target->Release();
  Target.reset();
  return false;
}

// Loads into locals and moves them to the members only on success, so a failed load leaves the
// present layer and geometry in place.
bool TikoAlbumAtelier::LoadTurntable() {
  if (!compositeMaterial) return false;
  std::shared_ptr<engine::Texture2D> layer;
  std::shared_ptr<TikoTurntableGeometry> geometry;
  std::optional<std::string> loaded = TikoTurntableGeometry::Load(TikoAlbumDisplay::RoomVariant, layer, geometry);
  if (!loaded) return false;
  layer->SetWrap(engine::TextureWrap::Clamp);
  roomLayer = std::move(layer);
  turntable = std::move(geometry);
  // Load reports which variant it delivered, and the glow below is chosen by that rather than by
  // the requested one.
  loadedVariant = *loaded;
  turntable->Apply(*compositeMaterial);
  compositeMaterial->SetTexture("_Glow", TikoTurntableGeometry::Glow(loadedVariant));
  compositeMaterial->SetTexture("_Cover", current ? current : engine::Texture2D::White());
  SetCrop();
  dirty = true;
  return true;
}

// Order matters: the camera is placed before the target is attached to it and before the
// materials, which take their light directions from its axes. If an asset is missing this returns
// before a target exists, and Draw then does nothing.
void TikoAlbumAtelier::BuildModel() {
  std::shared_ptr<engine::Model> model =
      engine::Resources::LoadModel(Room ? "Tiko/Presentation/ZelmRoom" : "Tiko/Presentation/AlbumDisplay");
  std::shared_ptr<engine::Shader> shader =
      engine::Resources::LoadShader(Room ? "Tiko/Presentation/ZelmRoomStudio" : "Tiko/Presentation/AlbumStudio");
  if (!model || !shader) {
    LogError(kAssetMissing);
    return;
  }
  engine::Object* instance = model->Instantiate(&Owner());
  instance->SetName(Room ? "Authored ZELM listening room" : "Authored album and record player");
  rig = instance;
  PlaceCamera(*instance);
  MakeTarget(kBaseHeight, Room ? 24 : 16, 2, "ZELM album atelier");
  camera->targetTexture = Target;
  std::shared_ptr<engine::Texture2D> map;
  std::optional<RoomLighting> lighting;
  if (Room) lighting = LoadLighting(map);
  HasAuthoredLighting = lighting.has_value();
  DressMaterials(*instance, lighting, map);
  baseRotation = instance->LocalRotation();
  if (Room) FindRecord(*instance);
}

// Reads the viewpoint from marker nodes in the model. A room prefers the menu markers and falls
// back to the view markers; each point still missing gets a fixed offset from the atelier's
// position.
void TikoAlbumAtelier::PlaceCamera(engine::Object& model) {
  engine::Object* origin = Find(model, Room ? "MenuOrigin" : "ViewOrigin");
  engine::Object* focus = Find(model, Room ? "MenuTarget" : "ViewTarget");
  if (Room && origin == nullptr) origin = Find(model, "ViewOrigin");
  if (Room && focus == nullptr) focus = Find(model, "ViewTarget");
  Vector3 base = Owner().Position();
  cameraPosition = origin != nullptr ? origin->Position() : base + Vector3{3, 3, -6};
  cameraFocus = focus != nullptr ? focus->Position() : base + Vector3{0, 1, 0};
  engine::Object* holder = engine::Object::Create("Album isolated camera", &Owner());
  holder->SetPosition(cameraPosition);
  holder->LookAt(cameraFocus);
  engine::Camera* view = holder->AddComponent<engine::Camera>();
  view->orthographic = !Room;
  view->orthographicSize = 1.72f;
  view->fieldOfView = 32.8016f;
  view->nearClip = Room ? 0.15f : 0.05f;
  view->farClip = 30;
  // Renders only the layer that DressMaterials puts the model on, so other scene objects stay out
  // of the picture.
  view->cullingMask = 1u << kLayer;
  view->clearMode = engine::ClearMode::Color;
  view->backgroundColor = {0, 0, 0, 0};
  view->allowHdr = false;
  view->allowMsaa = true;
  view->SetAspect(static_cast<float>(kWidth) / kBaseHeight);
  // The camera stays disabled and draws only when DrawModel calls Render, which lets Draw set the
  // pace.
  view->SetEnabled(false);
  camera = view;
}

// All or nothing: the map and its metadata must both load and describe linear data on UV channel 1
// with a positive scale and a known encoding. Otherwise the map is cleared and the room is drawn
// without baked light.
std::optional<TikoAlbumAtelier::RoomLighting> TikoAlbumAtelier::LoadLighting(
    std::shared_ptr<engine::Texture2D>& map) const {
  map = engine::Resources::LoadTexture("Tiko/Presentation/ZelmRoomLighting");
  std::optional<std::string> text = engine::Resources::LoadText("Tiko/Presentation/ZelmRoomLightingInfo");
  std::optional<RoomLighting> info;
  if (map && text) {
    try {
      info = JsonRead<RoomLighting>(*text);
    } catch (const std::exception& error) {
      LogFailure("Tiko/Presentation/ZelmRoomLightingInfo", error);
    }
  }
  bool usable = info && info->linear && info->uvChannel == 1 && info->diffuseScale > 0 &&
                (info->encoding == "sqrt" || info->encoding == "linear");
  if (usable) return info;
  LogError(kLightingMissing);
  map.reset();
  return std::nullopt;
}

void TikoAlbumAtelier::DressMaterials(engine::Object& model, const std::optional<RoomLighting>& lighting,
                                      const std::shared_ptr<engine::Texture2D>& map) {
  std::shared_ptr<engine::Shader> shader =
      engine::Resources::LoadShader(Room ? "Tiko/Presentation/ZelmRoomStudio" : "Tiko/Presentation/AlbumStudio");
  for (engine::Renderer* renderer : model.GetComponentsInChildren<engine::Renderer>(true)) {
    renderer->Owner().SetLayer(kLayer);
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    std::vector<std::shared_ptr<engine::Material>> slots;
    for (const std::shared_ptr<engine::Material>& slot : renderer->SharedMaterials()) {
      // An empty or unnamed slot takes the object's name, so the keyword tables still have
      // something to match.
      const std::string& name = slot && !slot->Name().empty() ? slot->Name() : renderer->Owner().Name();
      // One new material is made per slot in the same order, because the position in the list ties
      // a material to its part of the mesh.
      slots.push_back(StudioMaterial(name, shader, lighting, map));
    }
    renderer->SetSharedMaterials(std::move(slots));
  }
}

std::shared_ptr<engine::Material> TikoAlbumAtelier::StudioMaterial(const std::string& name,
                                                                   const std::shared_ptr<engine::Shader>& shader,
                                                                   const std::optional<RoomLighting>& lighting,
                                                                   const std::shared_ptr<engine::Texture2D>& map) {
  Look look = BaseLook(name);
  // A room look replaces the base look only on a match. "BrightBrass" in a room gets the room's
  // "Brass" row, since that table has no brighter entry, while "Vinyl" keeps its base look.
  if (Room)
    if (std::optional<Look> room = RoomLook(name)) look = *room;
  auto material = std::make_shared<engine::Material>(shader);
  material->SetName(name + " runtime");
  bool artwork = name.find("Artwork") != std::string::npos;
  // Artwork is tinted white so the cover keeps its own colours.
  material->SetColor("_Color", artwork ? Color{1, 1, 1, 1} : Color{look.color.r, look.color.g, look.color.b, 1});
  material->SetFloat("_Metallic", look.metallic);
  material->SetFloat("_Gloss", look.gloss);
  if (look.wood > 0) material->SetFloat("_Wood", look.wood);
  if (look.emission > 0) material->SetFloat("_Emission", look.emission);
  if (lighting) {
    material->SetTexture("_BakedDiffuse", map);
    material->SetFloat("_BakedScale", lighting->diffuseScale);
    material->SetFloat("_BakedSqrt", lighting->encoding == "sqrt" ? 1.0f : 0.0f);
    material->SetFloat("_UseBaked", 1);
  }
  // The axes are read once, at build time. The lights keep these directions while the entrance
  // moves the camera.
  const engine::Object& eye = camera->Owner();
  material->SetVector("_Key", Flat(KeyLight(eye.Up(), eye.Right(), eye.Forward())));
  material->SetVector("_Fill", Flat(FillLight(eye.Up(), eye.Right(), eye.Forward())));
  material->SetVector("_StudioUp", Flat(eye.Up()));
  material->SetVector("_StudioRight", Flat(eye.Right()));
  if (artwork) {
    // This flag is how SetArtwork later finds each material that shows the cover.
    material->SetFloat("_Artwork", 1);
    material->SetMainTexture(current ? current : engine::Texture2D::White());
    coverMaterial = material;
  }
  materials.push_back(material);
  return material;
}

void TikoAlbumAtelier::FindRecord(engine::Object& model) {
  engine::Object* rotor = Find(model, "RecordRotor");
  recordRotor = rotor;
  if (rotor == nullptr) return;
  // The resting rotation is kept because DrawModel and RecordAngle both measure the turn from it.
  recordRotation = rotor->Rotation();
  engine::Object* axis = Find(model, "RecordAxis");
  // The axis runs from the rotor to its marker node, so a tilted deck spins correctly; without a
  // marker it is straight up.
  recordAxis = axis != nullptr ? (axis->Position() - rotor->Position()).Normalized() : Vector3::Up();
}

// ---- Settings ----

void TikoAlbumAtelier::SetCrop() {
  // Needs material, target and geometry together. It is called from several setup steps and does
  // nothing until all three exist.
  if (!compositeMaterial || !Target || !turntable) return;
  compositeMaterial->SetVector(
      "_Crop", turntable->Crop(static_cast<float>(Target->Width()) / static_cast<float>(Target->Height())));
}

void TikoAlbumAtelier::SetAspect(float aspect) {
  int height = HeightFor(aspect);
  // Compares whole pixel heights, so a change of aspect too small to alter the rounded height does
  // not rebuild the target.
  if (!Target || height == Target->Height()) return;
  Target->Release();
  Target->Resize(kWidth, height);
  Target->Create();
  // A composite atelier has no camera to follow the new shape.
  if (camera) camera->SetAspect(static_cast<float>(kWidth) / static_cast<float>(height));
  SetCrop();
  dirty = true;
}

void TikoAlbumAtelier::SetArtwork(std::shared_ptr<engine::Texture> artwork) {
  // The same texture again causes no redraw. A null artwork is allowed and shows plain white.
  if (artwork == current) return;
  current = std::move(artwork);
  std::shared_ptr<engine::Texture> shown = current ? current : engine::Texture2D::White();
  // Every artwork slot (label and sleeve) shows the cover.
  for (const std::shared_ptr<engine::Material>& material : materials)
    if (material->GetFloat("_Artwork") > 0.5f) material->SetMainTexture(shown);
  if (compositeMaterial) compositeMaterial->SetTexture("_Cover", shown);
  dirty = true;
}

// Sets both owner fields, so the next Draw sees no change of owner and does not restart the
// entrance.
void TikoAlbumAtelier::HandTo(TikoAlbumDisplay& display) {
  OwnerDisplay = &display;
  previousOwner = OwnerDisplay;
}

// ---- Drawing ----

void TikoAlbumAtelier::Draw(bool reduced, bool animate) {
  if (!Target || !OwnerDisplay) return;
  if (!composite && !camera) return;
  double now = engine::Time::UnscaledTimeDouble();
  // A lost context took the picture: draw it again whatever the schedule says.
  if (!Target->IsCreated()) dirty = true;
  // A new owner is drawn at once, whatever the schedule. The entrance plays only if animation is
  // on and motion is not reduced.
  if (OwnerDisplay.Get() != previousOwner.Get()) {
    previousOwner = OwnerDisplay;
    entered = now;
    dirty = true;
    // With reduced motion or animation off, only a dirty picture is drawn. Otherwise a frame
    // counts as due slightly early, by kFrameSlack, so small timing jitter does not cost a whole
    // frame.
    enterCamera = animate && !reduced;
  } else if (!dirty && (reduced || !animate || now + kFrameSlack < nextFrame)) {
    return;
  }
  float entrance = 1;
  if (enterCamera && !reduced)
    entrance = Smooth(std::clamp(static_cast<float>((now - entered) / kEntranceSeconds), 0.0f, 1.0f));
  if (!Target->IsCreated()) Target->Create();
  if (composite)
    DrawComposite(now, reduced, entrance);
  else
    DrawModel(now, reduced, entrance);
  ++RenderedFrames;
  dirty = false;
  // Counted from the present time, so after a long pause there is one frame to draw and no
  // backlog.
  nextFrame = now + kFrameInterval;
}

void TikoAlbumAtelier::DrawComposite(double now, bool reduced, float entrance) {
  float angle = reduced ? 0 : TurntableAngle(now);
  compositeAngle = angle;
  compositeMaterial->SetFloat("_Angle", angle);
  // Wrapped each hour to keep the float precise: 7205.5 seconds become 5.5.
  compositeMaterial->SetFloat("_GlowTime", reduced ? 0.0f : static_cast<float>(std::fmod(now, 3600.0)));
  // Grows from 0.94 to 1 during the entrance, ending at the zoom BuildTurntable sets.
  compositeMaterial->SetFloat("_Zoom", 0.94f + 0.06f * entrance);
  engine::Graphics::Blit(*roomLayer, Target.get(), compositeMaterial.get());
}

void TikoAlbumAtelier::DrawModel(double now, bool reduced, float entrance) {
  engine::Object& eye = camera->Owner();
  if (Room) {
    Vector3 right = eye.Right();
    // Starts 10 percent farther from the focus and 0.06 units to the left, and ends exactly on the
    // authored position when entrance is 1.
    eye.SetPosition(cameraFocus + (cameraPosition - cameraFocus) * (1.1f - 0.1f * entrance) +
                    right * (-0.06f * (1 - entrance)));
    eye.LookAt(cameraFocus);
    if (recordRotor) {
      float angle = reduced ? 0 : -TurntableAngle(now);
      // Set from the resting rotation each time rather than added to the last one, so rounding
      // errors do not build up.
      recordRotor->SetRotation(engine::Quaternion::AngleAxis(angle, recordAxis) * recordRotation);
    }
  } else if (rig) {
    // A slow swing of up to 2 degrees either way. The time is wrapped at one full period, about
    // 28.6 seconds, so the sine continues without a jump.
    float sway = reduced ? 0 : 2 * static_cast<float>(std::sin(0.22 * std::fmod(now, 2 * 3.14159265358979 / 0.22)));
    rig->SetLocalRotation(baseRotation * engine::Quaternion::AngleAxis(sway, Vector3::Up()));
  }
  camera->Render();
}

// ---- Reports ----

float TikoAlbumAtelier::RecordAngle() const {
  // Brings the angle into 0 up to 360: -30 becomes 330. The outer fmod turns a sum that rounds to
  // exactly 360 back into 0.
  if (composite) return std::fmod(std::fmod(compositeAngle, 360.0f) + 360.0f, 360.0f);
  if (!Room || !recordRotor) return 0;
  // Picks a helper vector that is not parallel to the axis, since the cross product would
  // otherwise be zero and give no direction to measure from.
  Vector3 across = std::abs(recordAxis.y) < 0.9f ? Vector3::Up() : Vector3::Right();
  Vector3 rest = Vector3::Cross(recordAxis, across).Normalized();
  engine::Quaternion turn = recordRotor->Rotation() * engine::Quaternion::Inverse(recordRotation);
  // This path reports a signed angle between -180 and 180, unlike the composite one above.
  return Vector3::SignedAngle(rest, turn * rest, recordAxis);
}

// Counts renderers under the model. The composite path never sets rig, so it reports 0.
int TikoAlbumAtelier::AuthoredMeshCount() const {
  return rig ? static_cast<int>(rig->GetComponentsInChildren<engine::Renderer>(true).size()) : 0;
}

void TikoAlbumAtelier::OnDestroy() {
  // The camera may share this texture, so its memory is released explicitly instead of waiting for
  // the last reference to go.
  if (Target) Target->Release();
  Target.reset();
  materials.clear();
  coverMaterial.reset();
  compositeMaterial.reset();
}

}  // namespace tiko
