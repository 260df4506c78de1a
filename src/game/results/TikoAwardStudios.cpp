/*
 * Renders two 3D awards into textures and draws those textures as flat squares in the interface.
 * Enabling a seal fetches its studio through TakeShared, which builds it on first use, and Show
 * then hands the seal the studio's texture and material. Trophy seals register themselves and V
 * seals raise a user count; the studios read these in LateUpdate to decide what to render. A
 * missing piece throws during the build, which marks the studio failed, and that flag later stops
 * both rendering and drawing. Two file-level pointers hold the studios until OnDestroy clears
 * them.
 */
#include "game/results/TikoAwardStudios.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {
namespace {

using engine::Color;
using engine::Object;
using engine::Vector3;

// Set by BuildShared before the build runs and cleared in OnDestroy, so the next Shared call after
// a studio is destroyed builds a new one.
TikoTrophyStudio* sharedTrophy = nullptr;
TikoVMedallion* sharedMedallion = nullptr;

// This and the two loaders below turn an empty load result into an InvalidOperation, the one
// exception type TakeShared catches. The missing text ends up in its warning.
std::shared_ptr<engine::Shader> NeedShader(const std::string& path, const char* missing) {
  auto shader = engine::Resources::LoadShader(path);
  if (!shader) throw InvalidOperation(missing);
  return shader;
}

std::shared_ptr<engine::Texture2D> NeedTexture(const std::string& path, const char* missing) {
  auto texture = engine::Resources::LoadTexture(path);
  if (!texture) throw InvalidOperation(missing);
  return texture;
}

std::shared_ptr<engine::Model> NeedModel(const std::string& path, const char* missing) {
  auto model = engine::Resources::LoadModel(path);
  if (!model) throw InvalidOperation(missing);
  return model;
}

// Ignores case and matches anywhere in the name, so both "Fist_FACE" and "Surface" count. The
// lambda takes an unsigned char because tolower is undefined for negative values.
bool NamesFace(const std::string& name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("face") != std::string::npos;
}

// Needs at least one renderer, since front() on an empty list is undefined. Starting from the
// first box rather than an empty one keeps the world origin out of the result.
engine::Bounds UnionBounds(const std::vector<engine::Renderer*>& renderers) {
  engine::Bounds all = renderers.front()->WorldBounds();
  for (engine::Renderer* renderer : renderers) all.Encapsulate(renderer->WorldBounds());
  return all;
}

// Metal by rank: the colour takes the clamped rank, polish, inset metal and gold the rank as given.
struct TrophyLook {
  Color color;
  float polish;
  // Goes to the inset material's _Metal; the studio's own metal material gets color and polish
  // instead.
  Color metal;
  float gold;
};

// Rank 7 gives colors[4], polish 0.78 and the rank 4 metal; rank -1 gives the same look as rank 0.
// Rank 3 keeps the default metal and is set apart by gold = 1.
TrophyLook LookFor(int rank) {
  int r = std::clamp(rank, 0, 4);
  static constexpr Color colors[] = {{0.28f, 0.35f, 0.39f, 1},
                                     {0.65f, 0.34f, 0.17f, 1},
                                     {0.60f, 0.68f, 0.74f, 1},
                                     {0.82f, 0.53f, 0.21f, 1},
                                     {0.61f, 0.80f, 0.87f, 1}};
  TrophyLook look{colors[r], rank >= 4 ? 0.78f : 0.58f, {0.55f, 0.61f, 0.65f, 1}, rank == 3 ? 1.0f : 0.0f};
  if (rank == 1) look.metal = {1.15f, 0.68f, 0.40f, 1};
  if (rank == 2) look.metal = {1.04f, 1.09f, 1.15f, 1};
  if (rank >= 4) look.metal = {0.90f, 1.19f, 1.32f, 1};
  return look;
}

// Catches a studio's first failure: logs it once, and the failed studio stays shared.
template <class Studio>
Studio* TakeShared() {
  try {
    return &Studio::Shared();
  } catch (const InvalidOperation& error) {
    LogWarning(std::string("3D-Auszeichnung nicht verfügbar: ") + error.what());
    // The failed studio is already stored, so later calls to Shared return it without throwing and
    // the warning is not repeated. Other exception types pass through to the caller.
    return Studio::Existing();
  }
}

// The pointer is stored before Build runs, so a build that throws is not tried again: the next
// call finds the pointer set and returns the failed studio.
template <class Studio>
Studio& BuildShared(Studio*& shared, const char* name) {
  if (shared != nullptr) return *shared;
  Object* object = Object::Create(name);
  shared = object->AddComponent<Studio>();
  try {
    shared->Build();
  } catch (...) {
    shared->failed = true;
    throw;
  }
  return *shared;
}

// Registration lists of seals: each seal once, dead ones dropped when one leaves.
template <class View>
void AddOnce(std::vector<engine::Ref<View>>& views, View& view) {
  for (const auto& seen : views)
    if (seen.Get() == &view) return;
  // New seals go to the end, so the one registered longest stays in front. The studios take the
  // rank or fill from that front seal.
  views.emplace_back(&view);
}

template <class View>
void Remove(std::vector<engine::Ref<View>>& views, View& view) {
  std::erase_if(views, [&](const engine::Ref<View>& seen) { return !seen || seen.Get() == &view; });
}

}  // namespace

// ---- Asset paths ----

std::string TikoAwardAssets::FistModel, TikoAwardAssets::FistPicture, TikoAwardAssets::EdgeShader,
    TikoAwardAssets::PortraitShader, TikoAwardAssets::Medallion, TikoAwardAssets::MedallionAlbedo,
    TikoAwardAssets::MedallionNormal, TikoAwardAssets::MedallionShader, TikoAwardAssets::SealShader;

// Puts back every path, undoing any that were pointed elsewhere. A studio that is already built
// keeps the pieces it loaded.
void TikoAwardAssets::Reset() {
  FistModel = "Tiko/Trophy/ZelmFist";
  FistPicture = "Tiko/Rewards/GoldenFist";
  EdgeShader = "Tiko/TrophyEdge";
  PortraitShader = "Tiko/TrophyPortrait";
  Medallion = "Tiko/Medallion/VMedallion";
  MedallionAlbedo = "Tiko/Medallion/VMedallion_Albedo";
  MedallionNormal = "Tiko/Medallion/VMedallion_Normal";
  MedallionShader = "Tiko/MedallionStudio";
  SealShader = "Tiko/UIPremultiplied";
}

namespace {
// Runs Reset during static initialisation. It must stay below the string definitions, because
// statics in one source file are initialised in order and Reset assigns to those strings.
const bool assetPathsSet = (TikoAwardAssets::Reset(), true);

// Whether this frame is drawn: a frame the app does not draw (a headless host drawing only the
// pictures it takes) shows no seal, so the medallion need not render for it.
bool FrameIsDrawn() {
  // With an interval of 3, frame counts 0, 3 and 6 count as drawn. Without a current app every
  // frame does.
  const engine::App* app = engine::App::Current();
  return app == nullptr || app->FramesRun() % app->RenderFrameInterval() == 0;
}
}  // namespace

// ---- Shared studio pieces ----

engine::Camera* TikoAwardStudio::MakeCamera(const std::string& name, int layer, float halfHeight) {
  auto* camera = Object::Create(name, &Owner())->AddComponent<engine::Camera>();
  camera->orthographic = true;
  // Half the visible height: the trophy's 1.15 shows 2.3 units from top to bottom.
  camera->orthographicSize = halfHeight;
  camera->nearClip = 0.1f;
  camera->farClip = 10;
  // One bit per layer, so the camera sees just the objects that Dress moved to the same layer.
  camera->cullingMask = 1u << layer;
  camera->clearMode = engine::ClearMode::Color;
  // Zero alpha leaves the area around the award transparent in the seal.
  camera->backgroundColor = {0, 0, 0, 0};
  camera->allowHdr = false;
  // The camera stays off, so a picture is taken when RenderOnce calls Render.
  camera->SetEnabled(false);
  return camera;
}

std::shared_ptr<engine::RenderTexture> TikoAwardStudio::MakeTarget(const std::string& name) {
  // Square, to match the square that the seals draw, so the picture is not stretched.
  auto texture = std::make_shared<engine::RenderTexture>(PictureSize, PictureSize, 16, 2);
  texture->SetName(name);
  return texture;
}

void TikoAwardStudio::LoadSealMaterial() {
  sealMaterial =
      std::make_shared<engine::Material>(NeedShader(TikoAwardAssets::SealShader, "Award seal material is missing."));
}

// A null face material gives every renderer the metal. Otherwise renderers whose object name
// contains "face" get the face material.
void TikoAwardStudio::Dress(Object& model, int layer, const std::shared_ptr<engine::Material>& metal,
                            const std::shared_ptr<engine::Material>& face) {
  for (engine::Renderer* renderer : model.GetComponentsInChildren<engine::Renderer>(true)) {
    // A part left on another layer would be missing from the picture, because the studio camera
    // masks by layer.
    renderer->Owner().SetLayer(layer);
    renderer->SetSharedMaterials({face && NamesFace(renderer->Owner().Name()) ? face : metal});
    renderer->castShadows = false;
    renderer->receiveShadows = false;
  }
}

// Draws into whichever texture the camera currently targets. The counter goes up per picture, so a
// medallion frame with a filling seal adds two.
void TikoAwardStudio::RenderOnce() {
  if (failed || studio == nullptr) return;
  studio->Render();
  ++renders;
}

void TikoAwardStudio::ReleaseTargets() {
  if (target) target->Release();
  target.reset();
}

// ---- Trophy studio ----

TikoTrophyStudio& TikoTrophyStudio::Shared() { return BuildShared(sharedTrophy, "ZELM trophy sculpture studio"); }
TikoTrophyStudio* TikoTrophyStudio::Existing() { return sharedTrophy; }

void TikoTrophyStudio::Build() {
  // Set 1000 units along x from the medallion studio, so the two sculptures do not share a place.
  Owner().SetPosition({6000, 5000, 5000});
  rig = Object::Create("Award sculpture turntable", &Owner());
  auto model = NeedModel(TikoAwardAssets::FistModel, "ZELM trophy sculpture is missing.");
  Object* sculpture = model->Instantiate(rig);
  sculpture->SetLocalEulerAngles({0, 180, 0});
  std::vector<engine::Renderer*> renderers = sculpture->GetComponentsInChildren<engine::Renderer>(true);
  if (renderers.empty()) throw InvalidOperation("ZELM trophy has no renderable geometry.");
  float height = UnionBounds(renderers).Size().y;
  // Scales the sculpture to a height of 2, which fits the camera's 2.3 visible units. A height of
  // 0.5 gives a scale of 4, and the lower limit avoids dividing by zero for a flat model.
  float scale = 2 / std::max(0.001f, height);
  sculpture->SetLocalScale({scale, scale, scale});
  // The bounds are measured again because scaling changed them. Subtracting the offset puts the
  // sculpture's centre on the rig, which has no rotation or scale of its own yet.
  Vector3 offset = UnionBounds(renderers).center - rig->Position();
  sculpture->SetLocalPosition(sculpture->LocalPosition() - offset);

  auto edge = NeedShader(TikoAwardAssets::EdgeShader, "ZELM trophy material is missing.");
  auto portrait = engine::Resources::LoadShader(TikoAwardAssets::PortraitShader);
  auto fist = engine::Resources::LoadTexture(TikoAwardAssets::FistPicture);
  if (!portrait || !fist) throw InvalidOperation("Detailed brand award is missing.");
  LoadSealMaterial();
  metal = std::make_shared<engine::Material>(edge);
  inset = std::make_shared<engine::Material>(portrait);
  metal->SetMainTexture(fist);
  inset->SetMainTexture(fist);
  Dress(*sculpture, Layer, metal, inset);

  studio = MakeCamera("Award sculpture camera", Layer, 1.15f);
  studio->Owner().SetLocalPosition({0, 0.08f, -4});
  studio->Owner().SetLocalEulerAngles({1, 0, 0});
  target = MakeTarget("ZELM real 3D award");
  studio->targetTexture = target;
  // Takes a first picture before any seal registers. It has to come last: RenderAt remembers the
  // rank even if no camera exists, so an earlier call would leave the texture empty and later
  // calls for that rank would be skipped.
  RenderAt(3, true);
}

void TikoTrophyStudio::RenderAt(std::int32_t rank, bool reduced) {
  if (failed || metal == nullptr) return;
  int r = std::clamp(rank, 0, 4);
  // Compares the clamped rank, so 4 and 9 count as the same picture and a change between them
  // costs no render.
  if (r == renderedRank && reduced == wasReduced) return;
  renderedRank = r;
  wasReduced = reduced;
  TrophyLook look = LookFor(rank);
  metal->SetColor("_Color", look.color);
  metal->SetFloat("_Polish", look.polish);
  metal->SetFloat("_Sweep", 0);
  inset->SetFloat("_Sweep", 0);
  inset->SetFloat("_Gold", look.gold);
  inset->SetColor("_Metal", look.metal);
  rig->SetLocalRotation({});
  RenderOnce();
}

void TikoTrophyStudio::Register(TikoTrophySeal& view) { AddOnce(views, view); }
void TikoTrophyStudio::Unregister(TikoTrophySeal& view) { Remove(views, view); }

// Dead references go first because front() is dereferenced right after. One texture serves all
// trophy seals, so they all show the front seal's rank, and a Configure call takes effect here
// rather than at once.
void TikoTrophyStudio::LateUpdate() {
  std::erase_if(views, [](const engine::Ref<TikoTrophySeal>& seen) { return !seen; });
  if (!views.empty()) RenderAt(views.front()->Rank(), views.front()->Reduced());
}

void TikoTrophyStudio::OnDestroy() {
  ReleaseTargets();
  metal.reset();
  inset.reset();
  // Clears the pointer only if it still refers to this studio, so a successor is not dropped.
  if (sharedTrophy == this) sharedTrophy = nullptr;
}

// ---- V medallion ----

TikoVMedallion& TikoVMedallion::Shared() { return BuildShared(sharedMedallion, "Shared V medallion studio"); }
TikoVMedallion* TikoVMedallion::Existing() { return sharedMedallion; }

void TikoVMedallion::Build() {
  Owner().SetPosition({5000, 5000, 5000});
  studio = MakeCamera("V medallion isolated camera", Layer, 1.16f);
  studio->Owner().SetLocalPosition({0, 0, -5});
  studio->allowMsaa = true;
  target = MakeTarget("Live warm 3D V badge");
  fillTarget = MakeTarget("Earned V liquid gold fill");
  // The live texture is the camera's resting target; RenderFill switches away from it and back.
  studio->targetTexture = target;
  rig = Object::Create("V warm studio turntable", &Owner());
  auto model = NeedModel(TikoAwardAssets::Medallion, "V medallion model is missing.");
  auto shader = NeedShader(TikoAwardAssets::MedallionShader, "V medallion material is missing.");
  auto albedo = NeedTexture(TikoAwardAssets::MedallionAlbedo, "V medallion texture is missing.");
  auto normal = NeedTexture(TikoAwardAssets::MedallionNormal, "V medallion texture is missing.");
  LoadSealMaterial();
  Object* coin = model->Instantiate(rig);
  coin->SetLocalEulerAngles({0, 180, 0});
  metal = std::make_shared<engine::Material>(shader);
  metal->SetMainTexture(albedo);
  metal->SetTexture("_BumpMap", normal);
  // No face material, so the whole coin uses the one metal.
  Dress(*coin, Layer, metal, nullptr);
  RenderAt(0);
}

// Poses the coin from the time alone, so the same time gives the same pose. At time 0 the angles
// are -6, 0 and -4; x swings between -9 and -3, y between -14 and 14, z between -6 and -2.
void TikoVMedallion::RenderAt(float time) {
  if (failed || metal == nullptr) return;
  rig->SetLocalEulerAngles(
      {3 * std::sin(0.55f * time) - 6, 14 * std::sin(0.45f * time), 2 * std::sin(0.3f * time) - 4});
  metal->SetFloat("_Sweep", 0.34f * time);
  metal->SetFloat("_Fill", 1);
  RenderOnce();
  std::erase_if(fillViews, [](const engine::Ref<TikoVSeal>& seen) { return !seen; });
  // Runs after the main picture and reuses its pose and sweep, so the fill lines up with the live
  // coin. All filling seals show the front seal's amount.
  if (!fillViews.empty()) RenderFill(fillViews.front()->Fill());
}

// Borrows the main picture's camera and material. Both must be put back at the end: if the camera
// kept fillTarget, the next RenderAt would draw the full coin over the fill picture.
void TikoVMedallion::RenderFill(float amount) {
  if (failed || metal == nullptr) return;
  studio->targetTexture = fillTarget;
  metal->SetFloat("_Fill", std::clamp(amount, 0.0f, 1.0f));
  RenderOnce();
  metal->SetFloat("_Fill", 1);
  studio->targetTexture = target;
}

void TikoVMedallion::RegisterFill(TikoVSeal& view) { AddOnce(fillViews, view); }
void TikoVMedallion::UnregisterFill(TikoVSeal& view) { Remove(fillViews, view); }

void TikoVMedallion::LateUpdate() {
  if (users > 0 && FrameIsDrawn()) RenderAt(engine::Time::UnscaledTime());
}

void TikoVMedallion::OnDestroy() {
  ReleaseTargets();
  // ReleaseTargets covers just the main target, so the second texture is released here.
  if (fillTarget) fillTarget->Release();
  fillTarget.reset();
  metal.reset();
  if (sharedMedallion == this) sharedMedallion = nullptr;
}

// ---- Seals ----

void TikoAwardSeal::Show(TikoAwardStudio* studio, const std::shared_ptr<engine::RenderTexture>& picture) {
  raycastTarget = false;
  // A null or failed studio leaves the old texture and material in place, and OnPopulateMesh then
  // adds no vertices.
  drawn_ = studio != nullptr && !studio->failed;
  if (drawn_) {
    SetTexture(picture);
    SetMaterial(studio->sealMaterial);
  }
  // Asks for a new mesh, since drawn_ may have changed and the quad depends on it.
  SetVerticesDirty();
}

// Fits the largest centred square: a 200 by 100 rectangle gives a side of 100, with 50 units free
// left and right. Clearing before the drawn_ test removes an earlier quad once the seal must show
// nothing.
void TikoAwardSeal::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  if (!drawn_) return;
  engine::Rect r = PixelAdjustedRect();
  float side = std::min(r.width, r.height);
  engine::Vector2 c = r.Center();
  float x0 = c.x - side / 2, y0 = c.y - side / 2, x1 = c.x + side / 2, y1 = c.y + side / 2;
  Color color = GetColor();
  vh.AddVert({x0, y0, 0}, color, {0, 0});
  vh.AddVert({x0, y1, 0}, color, {0, 1});
  vh.AddVert({x1, y1, 0}, color, {1, 1});
  vh.AddVert({x1, y0, 0}, color, {1, 0});
  vh.AddTriangle(0, 1, 2);
  vh.AddTriangle(0, 2, 3);
}

// May run before the seal is enabled. The studio reference is then still null, so the values are
// just stored, and OnEnable does the showing.
void TikoTrophySeal::Configure(std::int32_t rank, bool reduced) {
  rank_ = rank;
  reduced_ = reduced;
  if (TikoTrophyStudio* shared = studio.Get()) Show(shared, shared->target);
  SetColor(Color::White());
}

void TikoTrophySeal::OnEnable() {
  TikoAwardSeal::OnEnable();
  TikoTrophyStudio* shared = TakeShared<TikoTrophyStudio>();
  studio = engine::Ref<TikoTrophyStudio>(shared);
  Show(shared, shared != nullptr ? shared->target : nullptr);
  // A failed studio gets no registrations, as it would never render for them.
  if (shared != nullptr && !shared->failed) shared->Register(*this);
}

void TikoTrophySeal::OnDisable() {
  if (TikoTrophyStudio* shared = studio.Get()) shared->Unregister(*this);
  TikoAwardSeal::OnDisable();
}

// The clamped value is stored in every case, but the switch to the fill picture happens once,
// while the seal is enabled. Later calls just change fill_, which the studio reads at its next
// render if this seal is in front.
void TikoVSeal::SetFill(float value) {
  fill_ = std::clamp(value, 0.0f, 1.0f);
  TikoVMedallion* shared = studio.Get();
  if (filling || shared == nullptr || !IsActiveAndEnabled()) return;
  filling = true;
  shared->RegisterFill(*this);
  Show(shared, shared->fillTarget);
}

void TikoVSeal::OnEnable() {
  TikoAwardSeal::OnEnable();
  TikoVMedallion* shared = TakeShared<TikoVMedallion>();
  studio = engine::Ref<TikoVMedallion>(shared);
  SetColor(Color::White());
  Show(shared, shared != nullptr ? shared->target : nullptr);
  if (shared == nullptr || shared->failed) return;
  ++shared->users;
  // Records that this seal raised the user count, so OnDisable lowers it only for seals that did.
  // A seal enabled on a failed studio is not counted.
  counted_ = true;
}

void TikoVSeal::OnDisable() {
  if (TikoVMedallion* shared = studio.Get()) {
    if (counted_) shared->users = std::max(shared->users - 1, 0);
    shared->UnregisterFill(*this);
  }
  // Reset even if the studio is gone. Re-enabling shows the live picture again, and SetFill must
  // be called once more to bring back the fill.
  counted_ = false;
  filling = false;
  TikoAwardSeal::OnDisable();
}

}  // namespace tiko
