/*
 * Builds the playfield once and answers where things lie on it: the track, deck, four lanes with
 * pads and lights, a fixed pool of cards and a backdrop that fills the view. Build loads models,
 * makes the root and the materials, then the pieces that use them, and places the camera last, so
 * its order matters. PlaceCamera works out the view and the Travel distance from the output size,
 * and StrikeScreenPoint and RecoverySeconds answer from those stored values. Colours go through
 * SetColor, which remembers the last style of each renderer and uploads only on a change;
 * ForgetStyles voids that memory. Models, the missed card shader and two baked textures are
 * required and throw when absent, while other textures are optional.
 */
#include "game/stage/TikoStage.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "core/motion/PlayfieldLayout.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "game/stage/StageIds.h"
#include "profile/BackstageStyles.h"

namespace tiko {

using engine::Color;
using engine::Material;
using engine::Mesh;
using engine::Object;
using engine::Quaternion;
using engine::Renderer;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// The note list is present but empty and the duration is 1 rather than 0, so the menu session gets
// a chart with a length and nothing to hit.
ChartData EmptyChart() {
  ChartData chart;
  chart.duration = 1;
  chart.notes.emplace();
  return chart;
}

std::shared_ptr<Material> NewMaterial(const std::string& shader) {
  return std::make_shared<Material>(engine::Resources::LoadShader(shader));
}

// A separate material, so later settings on the copy leave the source as it was.
std::shared_ptr<Material> CopyOf(const std::shared_ptr<Material>& source) {
  return std::make_shared<Material>(*source);
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// The three default styles are dereferenced at once, so these names must exist in BackstageStyles
// before a stage is made.
TikoStage::TikoStage()
    : noteStyle(*BackstageStyles::Get("note", "classic")),
      padStyle(*BackstageStyles::Get("pad", "studio")),
      hitStyle(*BackstageStyles::Get("hit", "breath")),
      menuSession(std::make_unique<RhythmSession>(EmptyChart(), DefaultLateGood, RhythmSession::EarlyGood)) {
  styles.reserve(1024);
}

TikoStage::~TikoStage() = default;

// The time a card needs to cover 3.02 units at its current speed, but at least 0.32 s.
double TikoStage::RecoverySeconds() const {
  // Before the first placement there is no travel: answer the session's own late window.
  if (!(Travel > 0) || !(ApproachSeconds > 0)) return DefaultLateGood;
  // Travel 20 in 2 s is 10 units a second, so 0.302 s is raised to 0.32. As PlaceCamera keeps
  // Travel at 6.5833335 times ApproachSeconds or more, the answer stays below about 0.46 s while
  // that placement is current.
  return std::max(0.32, 3.02 / (static_cast<double>(Travel) / static_cast<double>(ApproachSeconds)));
}

float TikoStage::BoardPixels() const {
  return PlayfieldLayout::Width(static_cast<float>(engine::Graphics::ScreenWidth()),
                                static_cast<float>(engine::Graphics::ScreenHeight()));
}

int TikoStage::LaneAt(float x, float y) const {
  return PlayfieldLayout::Lane(x, y, static_cast<float>(engine::Graphics::ScreenWidth()),
                               static_cast<float>(engine::Graphics::ScreenHeight()));
}

Vector3 TikoStage::StrikePoint(int lane) { return {LaneX(static_cast<float>(lane)), StrikeHeight, 0}; }

Quaternion TikoStage::AssetRotation() { return Quaternion::Euler(0, 180, 0); }

// Projects by hand from the stored base placement instead of asking the camera, so moving the live
// camera does not shift the answer. The 25 degree tilt must stay equal to the one in PlaceCamera.
// The result is in pixels of the output last placed, with y growing upwards.
engine::Vector2 TikoStage::StrikeScreenPoint(int lane) const {
  Vector3 relative = Quaternion::Inverse(Quaternion::Euler(25, 0, 0)) * (StrikePoint(lane) - cameraBasePosition);
  float aspect = cameraAspect > 0 ? cameraAspect : 1;
  // The height of the view at the point's depth; times the aspect it is the width. Dividing by
  // them gives -0.5 to 0.5 across the screen.
  float span = relative.z * 2 * std::tan(cameraBaseFov * 0.5f * engine::Mathf::kDeg2Rad);
  float width = static_cast<float>(std::max(cameraWidth, 1)), height = static_cast<float>(std::max(cameraHeight, 1));
  return {(relative.x / (span * aspect) + 0.5f) * width, (relative.y / span + 0.5f) * height};
}

// Unlike StrikeScreenPoint this asks the live camera and answers in viewport units, or 0 without a
// camera.
float TikoStage::HitY() const {
  if (!view) return 0;
  return view->WorldToViewportPoint({0, StrikeHeight, 0}).y;
}

// The index and chorus state refer to the old list, so they are reset together with it.
void TikoStage::SetSections(std::shared_ptr<const std::vector<SongSection>> value) {
  sections = std::move(value);
  chorusSection = -1;
  ChorusActive = false;
  sectionIndex = 0;
  sectionEnergy = 0;
}

// Accepts null and skips the call when the object's own flag already has the value, so it can be
// called every frame.
void TikoStage::SetActive(Object* object, bool visible) {
  if (object && object->ActiveSelf() != visible) object->SetActive(visible);
}

int TikoStage::WorldLightVertices() const { return worldLightMesh ? worldLightMesh->VertexCount() : 0; }

void TikoStage::ForgetStyles() {
  // A NaN colour equals nothing, so the next SetColor of each renderer uploads.
  SurfaceStyle unknown{{std::nanf(""), 0, 0, 0}};
  for (auto& entry : styles) entry.second = unknown;
  if (!root) return;
  // Inactive renderers are included, and try_emplace leaves known ones alone. Adding them now
  // spares SetColor an insertion later.
  for (Renderer* renderer : root->GetComponentsInChildren<Renderer>(true)) styles.try_emplace(renderer, unknown);
}

// The cache holds the colour after dimming, so a change of failureDim uploads by itself. ExitStyle
// is sent along but is not part of the compared style: after a change of hitStyle, ForgetStyles is
// needed for unchanged renderers to receive it.
void TikoStage::SetColor(Renderer* renderer, float r, float g, float b, float a, float metallic, float glow,
                         float sheen, float dissolve) {
  if (!renderer) return;
  if (failureDim > 0) {
    glow *= 1 - failureDim;
    // The colour moves towards its grey and is then darkened. Pure red at failureDim 0.5 has
    // luminance 0.299 and s = 0.325, giving red of about 0.39 and green and blue of about 0.05.
    float s = std::clamp(0.65f * failureDim, 0.0f, 1.0f);
    float luminance = 0.299f * r + 0.587f * g + 0.114f * b;
    auto dim = [&](float c) { return (c + (luminance - c) * s) * (1 - failureDim); };
    r = dim(r), g = dim(g), b = dim(b);
  }
  SurfaceStyle style{{r, g, b, a}, metallic, glow, sheen, dissolve};
  auto found = styles.find(renderer);
  if (found != styles.end() && found->second == style) return;
  if (found != styles.end())
    found->second = style;
  else
    styles.emplace(renderer, style);
  // The block is shared with Upload, so values from the previous use must be cleared first.
  block.Clear();
  block.SetColor(ids::Color, style.color);
  block.SetFloat(ids::Metallic, metallic);
  block.SetFloat(ids::Glow, glow);
  block.SetFloat(ids::Sheen, sheen);
  block.SetFloat(ids::Dissolve, dissolve);
  block.SetFloat(ids::ExitStyle, static_cast<float>(hitStyle.Style));
  renderer->SetPropertyBlock(block);
  ++SurfaceUploads;
}

// Sends shader values directly, past the style cache, and leaves `styles` unaware of them. A piece
// without a face, such as one from Instantiated, is ignored.
void TikoStage::Upload(Piece& piece, std::initializer_list<std::pair<int, float>> values) {
  if (!piece.face) return;
  block.Clear();
  for (const auto& [id, value] : values) block.SetFloat(id, value);
  piece.face->SetPropertyBlock(block);
}

// ---- mesh makers ----

std::shared_ptr<Mesh> TikoStage::Quad() {
  // A unit square lying on the ground; callers set its size by scaling the object.
  auto mesh = std::make_shared<Mesh>("Stage quad");
  mesh->SetVertices({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}});
  mesh->SetNormals({Vector3::Up(), Vector3::Up(), Vector3::Up(), Vector3::Up()});
  mesh->SetUVs(0, std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  // This vertex order makes the geometric normal point up, in line with the normals given above.
  mesh->SetTriangles(std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1});
  return mesh;
}

std::shared_ptr<Mesh> TikoStage::RoundedPlane() {
  std::vector<Vector3> vertices{{0, 0, 0}};
  std::vector<Vector2> uvs{{0.5f, 0.5f}};
  // Each corner centre at 0.42 plus the radius of 0.08 reaches 0.5, so the shape fills the same
  // unit square as Quad.
  const float centres[4][2] = {{0.42f, 0.42f}, {-0.42f, 0.42f}, {-0.42f, -0.42f}, {0.42f, -0.42f}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j <= 8; ++j) {
      // Nine points from 0 to 90 degrees per corner, 36 in all. The end of one arc and the start
      // of the next form the straight side between them.
      float angle = (static_cast<float>(i) * 90.0f + static_cast<float>(j) * 11.25f) * engine::Mathf::kDeg2Rad;
      float x = centres[i][0] + 0.08f * std::cos(angle), z = centres[i][1] + 0.08f * std::sin(angle);
      vertices.push_back({x, 0, z});
      uvs.push_back({x + 0.5f, z + 0.5f});
    }
  std::vector<std::uint32_t> indices;
  // A fan around vertex 0; the last triangle goes back to rim point 1 to close the outline.
  for (std::uint32_t k = 1; k <= 36; ++k) indices.insert(indices.end(), {0u, k, k == 36 ? 1u : k + 1});
  auto mesh = std::make_shared<Mesh>("Rounded plane");
  mesh->SetVertices(std::move(vertices));
  mesh->SetUVs(0, uvs);
  mesh->SetTriangles(indices);
  mesh->RecalculateNormals();
  return mesh;
}

namespace {

// Gathers flat shapes at y = 0 into one mesh. Each shape appends its own vertices and offsets its
// indices by the count so far, so shapes can be added in any order.
struct GlyphBuilder {
  std::vector<Vector3> vertices;
  std::vector<std::uint32_t> indices;
  void Rect(float cx, float cz, float w, float d) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {{cx - w / 2, 0, cz - d / 2},
                                     {cx + w / 2, 0, cz - d / 2},
                                     {cx - w / 2, 0, cz + d / 2},
                                     {cx + w / 2, 0, cz + d / 2}});
    indices.insert(indices.end(), {base, base + 2, base + 1, base + 2, base + 3, base + 1});
  }
  // The points are used in the order given, so the caller decides which way the triangle faces.
  void Triangle(Vector2 a, Vector2 b, Vector2 c) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {{a.x, 0, a.y}, {b.x, 0, b.y}, {c.x, 0, c.y}});
    indices.insert(indices.end(), {base, base + 1, base + 2});
  }
  std::shared_ptr<Mesh> Finish(const std::string& name) {
    auto mesh = std::make_shared<Mesh>(name);
    // The vertices are moved out, so a builder can finish only once, and the UVs below are read
    // back from the mesh.
    mesh->SetVertices(std::move(vertices));
    std::vector<Vector2> uvs;
    // Shapes within -0.5 to 0.5 map to 0 to 1 across the texture.
    for (const Vector3& v : mesh->Vertices()) uvs.push_back({v.x + 0.5f, v.z + 0.5f});
    mesh->SetUVs(0, uvs);
    mesh->SetTriangles(indices);
    mesh->RecalculateNormals();
    return mesh;
  }
};

}  // namespace

// Kind 1 is two bars, 2 an arrow to the right, 3 an arrow with two heads. Any other kind gives a
// mesh without geometry.
std::shared_ptr<Mesh> TikoStage::Icon(int kind) {
  GlyphBuilder glyph;
  if (kind == 1) {
    glyph.Rect(-0.11f, 0, 0.075f, 0.44f);
    glyph.Rect(0.11f, 0, 0.075f, 0.44f);
  } else if (kind == 2) {
    glyph.Rect(-0.08f, 0, 0.42f, 0.1f);
    glyph.Triangle({0.29f, 0}, {0.02f, -0.25f}, {0.02f, 0.25f});
  } else if (kind == 3) {
    glyph.Rect(0, 0, 0.34f, 0.09f);
    glyph.Triangle({0.36f, 0}, {0.15f, -0.21f}, {0.15f, 0.21f});
    // The left head lists its upper point before its lower one, the reverse of the right head, so
    // that both face the same way.
    glyph.Triangle({-0.36f, 0}, {-0.15f, 0.21f}, {-0.15f, -0.21f});
  }
  return glyph.Finish("Glyph " + std::to_string(kind));
}

std::shared_ptr<Mesh> TikoStage::VerticalIcon(bool up) {
  auto mesh = Icon(2);
  std::vector<Vector3> turned = mesh->Vertices();
  // A quarter turn, not a mirror, so the triangles keep facing the same side. The tip at x = 0.29
  // goes to z = 0.29 for up and to z = -0.29 for down.
  for (Vector3& v : turned) v = up ? Vector3{-v.z, 0, v.x} : Vector3{v.z, 0, -v.x};
  mesh->SetVertices(std::move(turned));
  mesh->SetName(up ? "Glyph up" : "Glyph down");
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// Takes any mesh, not just flat ones. It needs root and `surface`, so it works only after
// MakeMaterials; callers that want another material replace it afterwards.
TikoStage::Piece TikoStage::Plane(const std::string& name, std::shared_ptr<Mesh> mesh) {
  Piece piece;
  piece.object = Object::Create(name, root);
  piece.filter = piece.object->AddComponent<engine::MeshFilter>();
  piece.filter->SetMesh(std::move(mesh));
  auto* renderer = piece.object->AddComponent<engine::MeshRenderer>();
  renderer->SetSharedMaterial(surface);
  piece.face = renderer;
  return piece;
}

TikoStage::Piece TikoStage::Cube(const std::string& name) { return Plane(name, Mesh::Cube()); }

// Needs at least two pairs, because v divides by pairs - 1. All points start at zero, while UVs
// and triangles are final: 9 pairs give 18 vertices and 16 triangles.
std::shared_ptr<Mesh> TikoStage::DynamicStrip(const std::string& name, int pairs) {
  auto mesh = std::make_shared<Mesh>(name);
  mesh->MarkDynamic();
  std::vector<Vector3> vertices(static_cast<std::size_t>(pairs) * 2);
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;
  for (int k = 0; k < pairs; ++k) {
    float v = static_cast<float>(k) / static_cast<float>(pairs - 1);
    uvs.push_back({0, v});
    uvs.push_back({1, v});
    if (k + 1 < pairs) {
      auto a = static_cast<std::uint32_t>(2 * k);
      indices.insert(indices.end(), {a, a + 2, a + 1, a + 2, a + 3, a + 1});
    }
  }
  mesh->SetVertices(std::move(vertices));
  mesh->SetUVs(0, uvs);
  mesh->SetTriangles(indices);
  return mesh;
}

// ---- Build ----

void TikoStage::Build(engine::Camera* camera) {
  // A null camera is allowed: the backdrop then hangs under root and PlaceCamera does nothing.
  view = camera;
  block.Clear();
  ResetComboMoments();
  LoadModels();
  root = Object::Create("Continuous track", &Owner());
  // Everything below draws with these materials, and the track also takes the texture of `metal`.
  MakeMaterials();
  BuildTrack();
  BuildDeck();
  BuildLanes();
  BuildImpactLayer();
  impactLine = Plane("Hit line flash", Quad());
  impactLine.face->SetSharedMaterial(burstMaterial);
  impactLine.object->SetLocalPosition({0, 0.37f, 0});
  impactLine.object->SetLocalScale({5.2f, 1, 0.08f});
  SetActive(impactLine.object, false);
  // The symbols come before BuildCards because every card starts with them; the meshes are shared
  // by the whole pool.
  holdIcon = Icon(1);
  swipeIcon = Icon(2);
  slideIcon = Icon(3);
  upIcon = VerticalIcon(true);
  downIcon = VerticalIcon(false);
  bridgeMaterial = NewMaterial("Tiko/ChordBridge");
  for (int i = 0; i < BridgeCount; ++i) {
    Piece bridge = Cube("Chord bridge");
    bridge.face->SetSharedMaterial(bridgeMaterial);
    SetActive(bridge.object, false);
    chordBridges.push_back(bridge);
  }
  BuildCards();
  BuildBackdrop();
  SetActive(root, false);
  // Placed after the lanes and the backdrop, since it also sets the size of the timing zones and
  // fits the backdrop to the view.
  PlaceCamera();
  SetTheme(ThemeId);
  // Last, so that every renderer under root is known and colours cached during the build are sent
  // again at their next SetColor.
  ForgetStyles();
}

// Runs before Build creates the root object, so a missing resource throws before any stage piece
// exists.
void TikoStage::LoadModels() {
  trackModel = engine::Resources::LoadModel("Tiko/Models/Track");
  receptorModel = engine::Resources::LoadModel("Tiko/Models/Receptor");
  noteModel = engine::Resources::LoadModel("Tiko/Models/Note");
  // The missed card's fragments are first needed at a knock-out: check them now, not mid-run.
  auto fragments = engine::Resources::LoadModel("Tiko/Models/MissFragments");
  if (!trackModel || !receptorModel || !noteModel || !fragments) throw InvalidOperation("Stage models are missing.");
  if (!engine::Resources::LoadShader("Tiko/MissCeramic")) throw InvalidOperation("Missed card material is missing.");
}

void TikoStage::MakeMaterials() {
  using engine::Resources;
  surface = NewMaterial("Tiko/Surface");
  // Each copy inherits what its source holds at that moment, so the order of copies and settings
  // in this method decides the result.
  ceramic = CopyOf(surface);
  ceramic->SetMainTexture(Resources::LoadTexture("Tiko/Materials/Ceramic"));
  ceramic->SetFloat("_Roughness", 0.46f);
  ceramic->SetFloat("_Clearcoat", 0.16f);
  cardRim = CopyOf(surface);
  cardRim->SetFloat("_Roughness", 0.32f);
  cardRim->SetFloat("_Specular", 0.8f);
  cardRim->SetFloat("_Clearcoat", 0.1f);
  auto exitShader = Resources::LoadShader("Tiko/SurfaceExit");
  // Copied once the ceramic and rim settings are complete; only the shader and the deck cutoff
  // differ, so a card can switch to them without a change of look in the shared settings.
  ceramicExit = CopyOf(ceramic);
  cardRimExit = CopyOf(cardRim);
  for (auto& exit : {ceramicExit, cardRimExit}) {
    exit->SetShader(exitShader);
    exit->SetFloat("_DeckCutoff", DeckFront);
  }
  metal = CopyOf(surface);
  metal->SetMainTexture(Resources::LoadTexture("Tiko/Materials/Brushed"));
  metal->SetFloat("_Roughness", 0.28f);
  // Takes the brushed texture from `metal` but not its clearcoat, which is set further down. The
  // lacquer, when present, replaces that texture and brings its own clearcoat of 0.34.
  padSurface = CopyOf(metal);
  padSurface->SetFloat("_Roughness", 0.34f);
  padSurface->SetFloat("_Specular", 0.5f);
  auto lacquer = Resources::LoadTexture("Tiko/Materials/Lacquer");
  if (lacquer) {
    padSurface->SetMainTexture(lacquer);
    padSurface->SetFloat("_Clearcoat", 0.34f);
  }
  metal->SetFloat("_Clearcoat", 0.16f);
  auto roomEnv = Resources::LoadTexture("Tiko/Materials/RoomEnv");
  if (roomEnv) {
    // The room picture repeats around the horizontal and is clamped at top and bottom.
    roomEnv->SetWrap(engine::TextureWrap::Repeat, engine::TextureWrap::Clamp);
    engine::Shader::SetGlobalTexture("_TikoRoomEnv", roomEnv);
  }
  auto walnut = Resources::LoadTexture("Tiko/Materials/Walnut");
  if (walnut) {
    walnut->SetWrap(engine::TextureWrap::Mirror);
    engine::Shader::SetGlobalTexture("_TikoFloorTex", walnut);
  }
  engine::Shader::SetGlobalFloat("_TikoFloorY", FloorY);
  engine::Shader::SetGlobalFloat("_TikoDeckFront", DeckFront);
  // Reflection is switched on only when the room, lacquer and walnut textures were all found.
  engine::Shader::SetGlobalFloat("_TikoRoomReflect", roomEnv && lacquer && walnut ? 1.0f : 0.0f);
  // After the default room, so that a room for the theme replaces it.
  ApplyThemeRoom();
  if (!ceramic->MainTexture() || !metal->MainTexture()) throw InvalidOperation("Baked surface textures are missing.");
  burstMaterial = NewMaterial("Tiko/HitBurst");
  ribbonMaterial = NewMaterial("Tiko/HoldRibbon");
  if (auto silk = Resources::LoadTexture("Tiko/StreamSilk")) {
    // Clamped across the ribbon and repeated along it, so a long ribbon can tile the silk.
    silk->SetWrap(engine::TextureWrap::Clamp, engine::TextureWrap::Repeat);
    ribbonMaterial->SetTexture("_Silk", silk);
  }
  trailMaterial = NewMaterial("Tiko/GestureTrail");
  auraMaterial = NewMaterial("Tiko/HoldAura");
  glyphMaterial = NewMaterial("Tiko/Glyph");
}

// A theme without its own room picture leaves the global texture as it is.
void TikoStage::ApplyThemeRoom() {
  auto room = engine::Resources::LoadTexture("Tiko/Materials/Rooms/" + ThemeId);
  if (!room) return;
  room->SetWrap(engine::TextureWrap::Repeat, engine::TextureWrap::Clamp);
  engine::Shader::SetGlobalTexture("_TikoRoomEnv", room);
}

TikoStage::Piece TikoStage::Instantiated(const std::shared_ptr<engine::Model>& model, Vector3 at) {
  Piece piece;
  piece.object = model->Instantiate(root);
  piece.object->SetLocalPosition(at);
  // The half turn is applied on top of the rotation the model came with. Face and filter stay
  // unset, so callers look up the renderers themselves.
  piece.object->SetLocalRotation(AssetRotation() * piece.object->LocalRotation());
  return piece;
}

void TikoStage::BuildTrack() {
  Piece track = Instantiated(trackModel, {0, 0, 0});
  trackMaterial = NewMaterial("Tiko/Track");
  trackMaterial->SetMainTexture(metal->MainTexture());
  // The beat bars copy trackMaterial, so its texture has to be set first.
  BuildBeatBars();
  for (Renderer* renderer : track.object->GetComponentsInChildren<Renderer>(true)) {
    renderer->SetSharedMaterial(trackMaterial);
    const std::string& name = renderer->Owner().Name();
    // Tested before "Rail", which would match these names as well.
    if (StartsWith(name, "Rail light"))
      SetColor(renderer, 0.35f, 0.31f, 0.23f, 0.95f, 0.15f, 0, -1, 0);
    else if (StartsWith(name, "Rail"))
      SetColor(renderer, 0.14f, 0.17f, 0.18f, 0.88f, 0.15f, 0, -1, 0);
    else
      SetColor(renderer, 0.028f, 0.043f, 0.052f, 0.2f, 0.15f, 0, -1, 0);
  }
  Piece divider = Plane("Centre divider", Quad());
  divider.face->SetSharedMaterial(trackMaterial);
  divider.object->SetLocalPosition({0, 0.056f, 994.5f});
  // Centred at 994.5 with a length of 2011, the divider reaches from z = -11 to z = 2000.
  divider.object->SetLocalScale({0.065f, 1, 2011});
  SetColor(divider.face, 0.48f, 0.43f, 0.33f, 0.96f, 0.15f, 0, -1, 0);
}

void TikoStage::BuildBeatBars() {
  beatMesh = std::make_shared<Mesh>("Pooled measured beat bars");
  beatMesh->MarkDynamic();
  beatMesh->SetIndexFormat(engine::IndexFormat::UInt32);
  std::vector<Vector2> uvs;
  // Four corners per bar, in the same order as Quad. They stay fixed while positions and colours
  // come from the member arrays.
  for (int k = 0; k < BeatBarCount; ++k) uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  beatMesh->SetVertices(std::span<const Vector3>(beatVertices));
  beatMesh->SetColors32(std::span<const engine::Color32>(beatColors));
  beatMesh->SetUVs(2, uvs);
  // A fixed box, so the bounds need not be worked out again whenever the bars move.
  beatMesh->SetBounds(engine::Bounds({0, 0, 50}, {6, 2, 140}));
  beatMaterial = CopyOf(trackMaterial);
  beatMaterial->SetFloat("_BeatBar", 1);
  beatMaterial->SetRenderQueue(3001);
  Piece bars = Plane("Measured beat bars", beatMesh);
  bars.face->SetSharedMaterial(beatMaterial);
}

void TikoStage::BuildDeck() {
  padLightMaterial = NewMaterial("Tiko/PadLight");
  deckSurface = Plane("Receptor deck", RoundedPlane());
  deckSurface.face->SetSharedMaterial(metal);
  deckSurface.object->SetLocalPosition({0, FloorY, -0.05f});
  // The scale also stretches the corners: the radius of 0.08 becomes about 0.44 across and 0.27
  // along the lane.
  deckSurface.object->SetLocalScale({5.52f, 1, 3.4f});
  SetColor(deckSurface.face, 0.022f, 0.035f, 0.043f, 1, 0.8f, 0, -1, 0);
  deckEdge = Plane("Stage front light", Quad());
  deckEdge.face->SetSharedMaterial(padLightMaterial);
  deckEdge.object->SetLocalPosition({0, 0.016f, DeckFront});
  deckEdge.object->SetLocalScale({5.45f, 1, 0.065f});
  strikeLine = Plane("Continuous strike line", Quad());
  strikeLine.face->SetSharedMaterial(padLightMaterial);
  strikeLine.object->SetLocalPosition({0, 0.27f, 0});
  strikeLine.object->SetLocalScale({5.2f, 1, 1});
  // The line shares padLightMaterial with the front light and the zones, so its flag and strength
  // go on this renderer alone.
  engine::MaterialPropertyBlock line;
  line.SetFloat(ids::Strength, 0.08f);
  line.SetFloat(ids::Line, 1);
  strikeLine.face->SetPropertyBlock(line);
}

void TikoStage::BuildLanes() {
  static const char* const zoneNames[3] = {"Good window", "Perfect window", "Perfect Plus centre"};
  for (int lane = 0; lane < 4; ++lane) {
    float x = LaneX(static_cast<float>(lane));
    Piece pad = Instantiated(receptorModel, {x, 0, 0});
    pads[lane] = pad.object;
    for (Renderer* renderer : pad.object->GetComponentsInChildren<Renderer>(true)) {
      renderer->SetSharedMaterial(padSurface);
      // padFaces and padTrims are filled in step: the same index tells whether that face is the
      // trim.
      padFaces[lane].push_back(renderer);
      padTrims[lane].push_back(renderer->Owner().Name() == "Receptor trim");
    }
    for (int j = 0; j < 3; ++j) {
      Piece zone = Plane(zoneNames[j], RoundedPlane());
      zone.face->SetSharedMaterial(padLightMaterial);
      // The three zones are stacked at 0.257, 0.260 and 0.263 so that they do not share a plane.
      // Their size is set later by PlaceCamera.
      zone.object->SetLocalPosition({x, 0.257f + 0.003f * static_cast<float>(j), 0});
      SetActive(zone.object, j == 2);
      zones[lane][j] = zone;
    }
    bursts[lane] = Plane("Filled receptor impact", Quad());
    bursts[lane].face->SetSharedMaterial(burstMaterial);
    bursts[lane].object->SetLocalPosition({x, 0.355f, 0});
    bursts[lane].object->SetLocalScale({1.18f, 1, CardDepth});
    SetActive(bursts[lane].object, false);
    strikes[lane] = holdTicks[lane] = -100;
    impactTails[lane] = Plane("Rising impact light", Quad());
    impactTails[lane].face->SetSharedMaterial(burstMaterial);
    // Half its length of 4.6 ahead of the strike line, so the light starts at z = 0 and reaches
    // 4.6.
    impactTails[lane].object->SetLocalPosition({x, 0.34f, 2.3f});
    impactTails[lane].object->SetLocalScale({1.1f, 1, 4.6f});
    SetActive(impactTails[lane].object, false);
  }
}

void TikoStage::BuildCards() {
  // Sized once, before the cards are built, so no card moves in memory while it is being filled.
  pool.resize(PoolSize);
  for (Card& card : pool) BuildCard(card);
}

// Creates every part a card can need and leaves it hidden, so showing a note later takes no new
// objects.
void TikoStage::BuildCard(Card& card) {
  Piece tile = Instantiated(noteModel, {0, 0, 0});
  card.tile = tile.object;
  // Recorded after Instantiated has added the half turn, so restoring it keeps the model facing
  // the right way.
  card.rotation = tile.object->LocalRotation();
  for (Renderer* renderer : tile.object->GetComponentsInChildren<Renderer>(true)) {
    const std::string& name = renderer->Owner().Name();
    // Parts are told apart by object name; an unknown name counts as 3 and gets the ceramic.
    int part = name == "Note shell" ? 0 : name == "Inset rim" ? 1 : name == "Timing stripe" ? 2 : 3;
    renderer->SetSharedMaterial(part < 2 ? cardRim : ceramic);
    // The stripe is not drawn but stays in both lists, which keeps faces and parts aligned by
    // index.
    if (part == 2) renderer->SetEnabled(false);
    card.faces.push_back(renderer);
    card.parts.push_back(part);
  }
  auto piece = [&](const char* name, std::shared_ptr<Mesh> mesh, const std::shared_ptr<Material>& material) {
    Piece p = Plane(name, std::move(mesh));
    p.face->SetSharedMaterial(material);
    SetActive(p.object, false);
    return p;
  };
  card.icon = piece("Gesture symbol", holdIcon, glyphMaterial);
  card.releaseIcon = piece("Blended hold finish symbol", upIcon, glyphMaterial);
  card.tail = piece("Flowing hold ribbon", Quad(), ribbonMaterial);
  card.finish = piece("Hold release arrow", upIcon, glyphMaterial);
  card.finishInset = piece("Hold finish inset", RoundedPlane(), metal);
  card.cap = piece("Rounded release marker", RoundedPlane(), metal);
  card.aura = piece("Held card outline", Quad(), auraMaterial);
  // The trail and the slide ribbon have a mesh for each card, since their points are rewritten and
  // would otherwise change on all cards.
  card.trailMesh = DynamicStrip("Gesture light trail", 9);
  card.trail = piece("Gesture light trail", card.trailMesh, trailMaterial);
  card.slideMesh = DynamicStrip("Slide ribbon", 81);
  card.slide = piece("Slide ribbon", card.slideMesh, ribbonMaterial);
  SetActive(card.tile, false);
}

void TikoStage::BuildBackdrop() {
  auto mesh = std::make_shared<Mesh>("Studio background quad");
  // Upright in x and y, unlike Quad, because it faces the camera.
  mesh->SetVertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}});
  mesh->SetUVs(0, std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
  mesh->SetTriangles(std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1});
  // As a child of the camera it follows every move and needs fitting only when the view changes.
  backdrop = Object::Create("Studio background", view ? &view->Owner() : root);
  backdrop->SetLocalPosition({0, 0, 65});
  backdrop->AddComponent<engine::MeshFilter>()->SetMesh(mesh);
  backdropMaterial = NewMaterial("Tiko/Backdrop");
  studioTexture = engine::Resources::LoadTexture("Tiko/studio");
  backdropMaterial->SetMainTexture(studioTexture);
  // Both slots start with the same picture, so a blend between them shows no change until another
  // is set.
  backdropMaterial->SetTexture("_NextTex", studioTexture);
  backdropFace = backdrop->AddComponent<engine::MeshRenderer>();
  backdropFace->SetSharedMaterial(backdropMaterial);
}

// ---- camera ----

void TikoStage::PlaceCamera() {
  if (!view) return;
  int width = engine::Graphics::ScreenWidth(), height = engine::Graphics::ScreenHeight();
  // When the camera draws into a texture, that size counts instead of the screen's.
  if (view->targetTexture) width = view->targetTexture->Width(), height = view->targetTexture->Height();
  // A 0-sized output has no board to frame: keep the last placement.
  float aspect = view->Aspect();
  if (width < 1 || height < 1 || !(aspect > 0) || !std::isfinite(aspect)) return;
  // Nothing changed, so all results still hold. The approach time is compared too because Travel
  // depends on it.
  if (width == cameraWidth && height == cameraHeight && aspect == cameraAspect && ApproachSeconds == cameraApproach)
    return;
  cameraWidth = width, cameraHeight = height, cameraAspect = aspect, cameraApproach = ApproachSeconds;
  // f is the share of the output width that the board takes up.
  float f = PlayfieldLayout::Width(static_cast<float>(width), static_cast<float>(height)) / static_cast<float>(width);
  float W = 2.6f / f, A = aspect, a = -0.28f * W / A;
  // Solves the camera height that gives a, for a camera 12 behind the line and pitched down 25
  // degrees; 0.9063 and 0.4226 are the cosine and sine of that angle. The tilt and the -12 cannot
  // be changed without these constants.
  float y = (5.0714192f - a) / 0.90630776f + StrikeHeight;
  cameraBasePosition = {0, y, -12};
  view->Owner().SetPosition(cameraBasePosition);
  view->Owner().SetRotation(Quaternion::Euler(25, 0, 0));
  // D is the depth of the strike line along the view. With f = 1 and an aspect of 0.5, W is 2.6, D
  // about 13.9 and the field of view about 41 degrees.
  float D = (y - StrikeHeight) * 0.42261827f + 10.875693f;
  cameraBaseFov = 2 * std::atan(W / (A * D)) * engine::Mathf::kRad2Deg;
  view->fieldOfView = cameraBaseFov;
  view->nearClip = 0.3f;
  view->farClip = 3000;
  float t = 0.6f * W / (A * D);
  // The distance at which a card at strike height shows at 80% of the screen height, held within 8
  // to 40. In the same example it is about 20.9.
  float c = std::clamp((D * t - a) / (0.42261827f - 0.90630776f * t), 8.0f, 40.0f);
  // A long approach stretches the path so cards do not crawl: 4 s needs about 26.3 and overrides
  // 20.9, while 2 s needs only 13.2.
  Travel = std::max(c, 6.5833335f * ApproachSeconds);
  FitBackdrop(A, cameraBaseFov);
  for (auto& lane : zones)
    for (Piece& zone : lane)
      if (zone.object) zone.object->SetLocalScale({1.1f, 1, CardDepth});
}

void TikoStage::FitBackdrop(float aspect, float fov) {
  if (!backdrop) return;
  // Twice the backdrop's distance of 65 times the tangent is the view height there, so the quad
  // fills the screen exactly. Moving the backdrop means changing the 130 too.
  float F = 130 * std::tan(fov * 0.5f * engine::Mathf::kDeg2Rad);
  backdrop->SetLocalScale({aspect * F, F, 1});
  auto texture = backdropMaterial->MainTexture();
  // Without a texture the fit is neutral (the aspect of the view itself).
  float T = texture && texture->Height() > 0 ? static_cast<float>(texture->Width()) / texture->Height() : aspect;
  // Crops the picture instead of distorting it. A square texture in a view of aspect 0.5 gets the
  // scale (0.5, 1) and the offset 0.25, which shows its middle half.
  Vector2 scale = aspect < T ? Vector2{aspect / T, 1} : Vector2{1, T / aspect};
  backdropMaterial->SetMainTextureScaleOffset(scale, {(1 - scale.x) / 2, (1 - scale.y) / 2});
}

}  // namespace tiko
