// The stage's look: theme, cosmetics and their geometry, artwork, menu preview, entrance, finale,
// the moment waves and the presentation camera.
#include <cmath>

#include "base/Errors.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "game/stage/StageIds.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"
#include "profile/BackstageStyles.h"
#include "profile/StageTheme.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {

using engine::Color;
using engine::Quaternion;
using engine::Shader;
using engine::Vector3;
using stage::Lerp;
using stage::Smooth;

namespace {

Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Accepts an accent with or without its leading '#'. Text that ParseHtml rejects comes back as
// nullopt, and the artwork methods then use gold.
std::optional<Color> ParseAccent(const std::string& accent) {
  auto parsed = Rgba::ParseHtml(!accent.empty() && accent[0] == '#' ? accent : "#" + accent);
  if (!parsed) return std::nullopt;
  return ToColor(*parsed);
}

}  // namespace

// Stores the theme first and touches scene objects second. The tone, the shader globals and the
// studio backdrop are set even before the stage is built; lights and rails need the built objects.
// ThemeId has to be set before RefreshStudioBack and themeTone before ApplyWorldLighting, since
// both read these members, not an argument.
void TikoStage::SetTheme(const std::string& id) {
  const StageTheme& theme = TikoStageThemes::Find(id);
  ThemeId = theme.Id;
  themeTone = ToColor(theme.Tone());
  Shader::SetGlobalColor("_TikoTheme", themeTone);
  Shader::SetGlobalColor("_TikoAccent", themeTone);
  ApplyThemeRoom();
  RefreshStudioBack();
  if (!Built()) return;
  ApplyWorldLighting(theme);
  // rfind with position 0 can match only at the start, so this picks renderers whose owner's name
  // begins with "Rail light". Their colour goes 72% of the way from a dull brass to the theme
  // tone.
  for (engine::Renderer* renderer : root->GetComponentsInChildren<engine::Renderer>(true))
    if (renderer->Owner().Name().rfind("Rail light", 0) == 0)
      SetColor(renderer, Lerp({0.35f, 0.31f, 0.23f, 0.95f}, themeTone, 0.72f), 0.15f, 0, -1, 0);
}

// Picks the tall or wide picture by screen shape: 1080x1920 gives 0.5625 and loads the tall one,
// 1200x1920 gives 0.625 and loads the wide one. The mix is 1 only when the amber theme is on and
// the picture loaded, so other themes never blend it in.
void TikoStage::RefreshStudioBack() {
  bool wide = engine::Graphics::ScreenWidth() >= 0.62f * engine::Graphics::ScreenHeight();
  auto texture = engine::Resources::LoadTexture(wide ? "Tiko/MenuStudio/studio-wide" : "Tiko/MenuStudio/studio-tall");
  if (texture)
    Shader::SetGlobalTexture("_TikoStudioBack", texture);
  else
    Shader::SetGlobalTexture("_TikoStudioBack", nullptr);
  Shader::SetGlobalFloat("_TikoStudioMix", ThemeId == "amber" && texture ? 1.0f : 0.0f);
}

// Rebuilds the light strips beside the lanes from the theme's level. Mesh, plane and material are
// made on the first call and kept; later calls only refill the mesh and update the colours.
void TikoStage::ApplyWorldLighting(const StageTheme& theme) {
  if (!worldLightMesh) {
    worldLightMesh = std::make_shared<engine::Mesh>("Studio world lighting");
    worldLights = Plane("Studio world light architecture", worldLightMesh);
    worldLightMaterial = std::make_shared<engine::Material>(engine::Resources::LoadShader("Tiko/StudioWorldGlow"));
    worldLights.face->SetSharedMaterial(worldLightMaterial);
  }
  // Amber hides these strips; it is the one theme for which RefreshStudioBack mixes in the studio
  // picture.
  SetActive(worldLights.object, theme.Id != "amber");
  worldLightMaterial->SetColor("_Color", themeTone);
  worldLightMaterial->SetFloat("_Reduced", ReducedEffects ? 1.0f : 0.0f);
  // Levels share a shape in groups of five. Integer division makes a - 3 * (L / 15) the same as a
  // % 3, so length s cycles through four values and half-width w through three. Level 17 gives a =
  // 3, s = 6.3 and w = 0.16.
  int L = theme.Level, a = L / 5;
  float s = 3 + 1.1f * static_cast<float>(a % 4);
  float w = 0.16f + 0.07f * static_cast<float>(a - 3 * (L / 15));
  std::vector<Vector3> vertices;
  std::vector<engine::Vector2> uvs;
  std::vector<std::uint32_t> indices;
  // Takes the two near corners, then the two far ones, left before right. The two triangles share
  // the edge from p1 to p2 and wind the same way; base shifts the indices past the quads already
  // added.
  auto quad = [&](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
    auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {p0, p1, p2, p3});
    uvs.insert(uvs.end(), {{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    indices.insert(indices.end(), {base, base + 2, base + 1, base + 2, base + 3, base + 1});
  };
  for (float side : {-1.0f, 1.0f})
    for (int j = 0; j < 4; ++j) {
      // Four strips on each side start at z 3, 7.5, 12 and 16.5, each 0.3 further out than the one
      // before, from 3.15 to 4.05.
      float x = side * (3.15f + 0.3f * j), z0 = 3 + 4.5f * j;
      quad({x - w, 0.055f, z0}, {x + w, 0.055f, z0}, {x - w, 0.055f, z0 + s}, {x + w, 0.055f, z0 + s});
      // From level 15 on, each strip also gets a narrow upright that leans 0.45 away along z. Its
      // height grows with the level group: level 15 gives 1 + 0.24 * 3 = 1.72.
      if (L > 14) {
        float h = 1 + 0.24f * a;
        quad({x - 0.055f, 0.08f, z0}, {x + 0.055f, 0.08f, z0}, {x - 0.055f, h, z0 + 0.45f},
             {x + 0.055f, h, z0 + 0.45f});
      }
    }
  // The vertex count drops from 64 to 32 when the theme goes from level 15 or more to a lower one.
  // Clearing first keeps the old index list from pointing past the shorter vertex list.
  worldLightMesh->Clear();
  worldLightMesh->SetVertices(std::move(vertices));
  worldLightMesh->SetUVs(0, uvs);
  worldLightMesh->SetTriangles(indices);
}

// Resolves the four looks from the profile, lets a previewed item replace its own group, then
// pushes the result to meshes and materials. The styles are stored even when the stage is not
// built, and the global accent at the end is set in either case.
void TikoStage::SetCosmetics(const TikoProfile& p, const std::string& previewed, bool encore) {
  noteStyle = *BackstageStyles::Get("note", p.equippedNoteSkin);
  padStyle = *BackstageStyles::Get("pad", p.equippedPadSkin);
  hitStyle = *BackstageStyles::Get("hit", p.equippedHitEffect);
  cosmeticAccent = ToColor(BackstageStyles::Accent(p));
  encoreStyle = encore;
  // An empty or unknown preview id leaves the equipped look untouched.
  if (const BackstageItem* item = previewed.empty() ? nullptr : BackstageStyles::Find(previewed)) {
    // The comma joins both assignments under the one condition. Only a note or finish preview
    // changes the accent; pad and hit previews keep the accent of the profile.
    if (item->Group == "note") noteStyle = *item, cosmeticAccent = ToColor(item->Accent);
    if (item->Group == "pad") padStyle = *item;
    if (item->Group == "hit") hitStyle = *item;
    if (item->Group == "finish") cosmeticAccent = ToColor(item->Accent);
  }
  if (Built()) {
    ApplySkinGeometry();
    for (auto& card : {ceramic, ceramicExit}) {
      card->SetFloat("_StudioGroup", 1);
      card->SetFloat("_StudioStyle", static_cast<float>(noteStyle.Style));
      card->SetColor("_StudioAccent", ToColor(noteStyle.Accent));
      card->SetFloat("_Molten", MoltenNotes() ? 1.0f : 0.0f);
      // More metal means a smoother card: roughness falls from 0.46 at metallic 0 to 0.24 at 1.
      // The clamp keeps it in that range for values outside 0 to 1.
      card->SetFloat("_Roughness", 0.46f - 0.22f * Clamp01(noteStyle.Metallic));
    }
    padSurface->SetFloat("_StudioGroup", 2);
    padSurface->SetFloat("_StudioStyle", static_cast<float>(padStyle.Style));
    padSurface->SetColor("_StudioAccent", ToColor(padStyle.Accent));
    padSurface->SetFloat("_Roughness", 0.34f - 0.14f * Clamp01(padStyle.Metallic));
    padSurface->SetFloat("_Specular", padStyle.Id == "studio" ? 0.5f : 0.35f);
    ForgetStyles();
    for (auto& exit : {ceramicExit, cardRimExit, burstMaterial}) {
      exit->SetFloat("_ExitStyle", static_cast<float>(hitStyle.Style));
      exit->SetColor("_Color", cosmeticAccent);
      // The three materials are handled in one loop, so the tint is written only where the
      // material has that property.
      if (exit->HasProperty("_ExitTint")) exit->SetColor("_ExitTint", cosmeticAccent);
    }
    ribbonMaterial->SetColor("_Color", Lerp(ToColor(noteStyle.Hold), cosmeticAccent, 0.28f));
    for (auto& m : {trailMaterial, auraMaterial, padLightMaterial}) m->SetColor("_Color", cosmeticAccent);
  }
  // k travels in the fourth component of the vector, where a colour would have its alpha. It is 0
  // only for the classic note together with the vinyl finish, and 0.12 for every other pairing.
  float k = noteStyle.Id == "classic" && p.equippedFinish == "vinyl" ? 0 : 0.12f;
  Shader::SetGlobalVector("_TikoCosmeticAccent", {cosmeticAccent.r, cosmeticAccent.g, cosmeticAccent.b, k});
}

// Restyling walks every mesh filter of the cards and pads, so it is skipped while both style
// numbers match those last applied. If one of the two changes, both groups are walked again;
// StyleMesh finds the unchanged shapes in its cache.
void TikoStage::ApplySkinGeometry() {
  if (noteStyle.Style == geometryNote && padStyle.Style == geometryPad) return;
  geometryNote = noteStyle.Style;
  geometryPad = padStyle.Style;
  for (Card& card : pool)
    for (engine::MeshFilter* filter : card.tile->GetComponentsInChildren<engine::MeshFilter>(true))
      StyleMesh(filter, noteStyle.Style, false);
  for (engine::Object* pad : pads)
    for (engine::MeshFilter* filter : pad->GetComponentsInChildren<engine::MeshFilter>(true))
      StyleMesh(filter, padStyle.Style, true);
}

// Gives a filter the mesh for a style, always derived from the mesh the filter had when it was
// first seen. Finished shapes are cached, so switching back to an earlier style costs only a
// lookup.
void TikoStage::StyleMesh(engine::MeshFilter* filter, int style, bool pad) {
  // try_emplace stores a mesh only on the first visit. On later visits the filter may already
  // carry a styled copy, but the stored original is returned, so styles do not pile up on each
  // other.
  auto original = skinOriginals.try_emplace(filter, filter->GetMesh()).first->second;
  if (!original || style == 0) {
    filter->SetMesh(original);
    return;
  }
  // Filters that share an original share one styled copy. The pad flag only separates the cache
  // entries and names; the shape itself depends on the style alone.
  std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(original.get())) + ":" + std::to_string(style) +
                    ":" + (pad ? "True" : "False");
  auto& cached = skinMeshes[key];
  if (!cached) {
    cached = original->Copy();
    cached->SetName("Studio geometry " + key);
    Vector3 C = original->GetBounds().center, E = original->GetBounds().extents;
    std::vector<Vector3> moved = original->Vertices();
    float lift = style == 1 ? 0.014f : style == 2 ? 0.025f : style == 3 ? 0.008f : 0.032f;
    for (Vector3& v : moved) {
      // g is the vertex's relative height, 0 at the bottom and 1 at the top, so the base stays
      // where it is and the top gets the full lift. A flat mesh has no height to divide by and
      // gets 0, which means no lift.
      float g = E.y == 0 ? 0 : Clamp01((v.y - (C.y - E.y)) / (2 * E.y));
      float u = (v.x - C.x) / std::max(E.x, 0.001f), w = (v.z - C.z) / std::max(E.z, 0.001f);
      float n = std::abs(u) + std::abs(w);
      // Cuts the corners from style 2 on. With u and w running from -1 to 1, a corner has n = 2
      // and is pulled in to 0.86 on both axes, while the middle of an edge has n = 1 and does not
      // move.
      if (style >= 2 && n > 1.72f) v.x = C.x + E.x * u * 1.72f / n, v.z = C.z + E.z * w * 1.72f / n;
      // From style 4 on, the lift forms a ridge along the middle instead of an even rise. With a
      // lift of 0.032, the top rises by 0.032 at the centre, by 0.016 at u = 0.5 and not at all at
      // u = 1.
      float profile = style >= 4 ? std::max(0.0f, 1 - std::abs(u) - 0.35f * std::abs(w)) : 1;
      v.y += g * lift * profile;
    }
    cached->SetVertices(std::move(moved));
    // The copy still has the normals and bounds of the unmoved vertices, so both are worked out
    // again.
    cached->RecalculateNormals();
    cached->RecalculateBounds();
  }
  filter->SetMesh(cached);
}

std::string TikoStage::ArtworkName() const {
  auto texture = backdropMaterial ? backdropMaterial->MainTexture() : nullptr;
  return texture ? texture->Name() : "";
}

// Switches to new artwork at once, without a blend. A missing texture throws before anything has
// changed.
void TikoStage::SetArtwork(const std::shared_ptr<engine::Texture>& artwork, const std::string& accent) {
  if (!artwork) throw ArgumentError("Song artwork is missing.");
  if (backdropMaterial && backdropMaterial->MainTexture() != artwork) {
    backdropMaterial->SetMainTexture(artwork);
    // No screen has a width of -1, so the remembered width cannot match the real one after the
    // artwork changes. BlendArtwork does the same when it swaps.
    cameraWidth = -1;
  }
  artTone = ParseAccent(accent).value_or(gold);
  // The shared accent stays with the theme; the artwork's own colour goes only into artTone.
  Shader::SetGlobalColor("_TikoAccent", themeTone);
  if (backdropMaterial) backdropMaterial->SetFloat("_ArtBlend", 0);
}

// Sets up a blend that the caller then drives through BlendArtwork. It starts from the present
// artTone, even in the middle of another blend, so the tone does not jump. The main texture is
// replaced only when the blend ends.
void TikoStage::BeginArtworkBlend(std::shared_ptr<engine::Texture> next, const std::string& accent) {
  nextArtwork = std::move(next);
  previousArtTone = artTone;
  nextArtTone = ParseAccent(accent).value_or(gold);
  if (backdropMaterial) backdropMaterial->SetTexture("_NextTex", nextArtwork);
  BlendArtwork(0);
}

void TikoStage::BlendArtwork(float value) {
  ArtworkBlend = Smooth(value);
  if (backdropMaterial) backdropMaterial->SetFloat("_ArtBlend", ArtworkBlend);
  artTone = Lerp(previousArtTone, nextArtTone, ArtworkBlend);
  Shader::SetGlobalColor("_TikoAccent", themeTone);
  // At the end the new picture becomes the main texture and the blend returns to 0, ready for the
  // next change. Dropping nextArtwork keeps further calls with a value of 1 from swapping again.
  if (value >= 1 && nextArtwork && backdropMaterial) {
    backdropMaterial->SetMainTexture(nextArtwork);
    backdropMaterial->SetFloat("_ArtBlend", 0);
    nextArtwork.reset();
    cameraWidth = -1;
  }
}

// Hiding also ends every running effect, so that nothing is left over in the shader globals. The
// root is switched off before EndPresentation because that call turns the deck back on, and
// SetDeckVisible leaves the desk global at 0 only if the root is already inactive.
void TikoStage::SetVisible(bool visible) {
  SetActive(root, visible);
  if (!visible) {
    auto& globals = Shader::Globals();
    globals.SetFloat(ids::Desk, 0);
    EndPresentation();
    ResetComboMoments();
    // -100 stands for a moment long past, so effects measured from it count as over.
    punchTime = -100;
    globals.SetFloat(ids::StageTier, 1);
    globals.SetFloat(ids::TierWave, -100);
    globals.SetFloat(ids::Kick, 0);
  }
  PlaceCamera();
  if (view) view->fieldOfView = cameraBaseFov;
}

bool TikoStage::RootVisible() const { return root && root->ActiveInHierarchy(); }

// The desk global needs both the request and an active root, while the objects take only the
// request. In each lane just the zone at index 2 follows the flag; the others are switched off in
// either case.
void TikoStage::SetDeckVisible(bool visible) {
  Shader::Globals().SetFloat(ids::Desk, visible && RootVisible() ? 1.0f : 0.0f);
  for (engine::Object* o : {deckSurface.object, deckEdge.object, strikeLine.object}) SetActive(o, visible);
  for (int lane = 0; lane < 4; ++lane) {
    SetActive(pads[lane], visible);
    for (Piece& zone : zones[lane]) SetActive(zone.object, visible && &zone == &zones[lane][2]);
  }
}

// Drops menu, entrance and finale together and puts the camera back at its base position with the
// 25 degree pitch that UpdatePresentationCamera also starts from.
void TikoStage::EndPresentation() {
  MenuPreview = false;
  SetDeckVisible(true);
  entranceAt = -100;
  GoldFinale = false;
  completionLight = 0;
  Shader::Globals().SetFloat(ids::Finale, 0);
  if (view) {
    view->Owner().SetPosition(cameraBasePosition);
    view->Owner().SetRotation(Quaternion::Euler(25, 0, 0));
  }
}

// Turns the stage into the menu's background. The timing data of the last run is dropped so that
// its beats, kicks and sections no longer drive anything, and one silent frame is drawn at once.
void TikoStage::EnterMenu() {
  SetVisible(true);
  MenuPreview = true;
  SetDeckVisible(false);
  beats.reset();
  kickTimes.reset();
  sections.reset();
  ChorusActive = false;
  sectionIndex = 0;
  sectionEnergy = 0;
  RenderMenu(0, 0, false);
}

void TikoStage::RenderMenu(float energy, double seconds, bool audible) {
  menuAudible = audible;
  menuSeconds = seconds;
  beats = audible ? menuBeats : nullptr;
  // Eases towards the new energy at a rate that does not depend on the frame rate. At 60 frames a
  // second each step covers about 12% of the gap; a very long frame covers nearly all of it but
  // never overshoots.
  menuEnergy += (Clamp01(energy) - menuEnergy) * Clamp01(1 - std::exp(-8 * engine::Time::UnscaledDelta()));
  Render(*menuSession, seconds);
}

// Takes effect at once if the last RenderMenu call was audible. Otherwise the beats are only kept
// until an audible call picks them up.
void TikoStage::SetMenuBeats(std::shared_ptr<const std::vector<double>> values) {
  menuBeats = std::move(values);
  beats = menuAudible ? menuBeats : nullptr;
}

void TikoStage::BeginEntrance() {
  MenuPreview = false;
  SetDeckVisible(true);
  entranceAt = StageNow();
}

// Linear from 0 to 1 over 1.75 seconds. The camera uses the same span, but smoothed.
float TikoStage::EntranceProgress() const { return Clamp01(static_cast<float>((StageNow() - entranceAt) / 1.75)); }

// Sets the camera pose and the lights that depend on presentation state. Menu, entrance and play
// share one formula in which e is the distance from the playing pose.
void TikoStage::UpdatePresentationCamera() {
  // These two lines bring the deck back in step if MenuPreview was changed without SetDeckVisible.
  if (!MenuPreview && deckSurface.object && !deckSurface.object->ActiveSelf()) SetDeckVisible(true);
  if (MenuPreview && deckSurface.object && deckSurface.object->ActiveSelf()) SetDeckVisible(false);
  double now = StageNow();
  // e is 1 in the menu and falls from 1 to 0 during the entrance, so the entrance starts in the
  // pose the menu left. At e = 1 the camera is 2.4 higher, 4.2 further back and pitched 32
  // degrees. Reduced effects skip the move.
  float e = MenuPreview ? 1 : ReducedEffects ? 0 : 1 - Smooth(static_cast<float>((now - entranceAt) / 1.75));
  if (view) {
    Vector3 position = cameraBasePosition + Vector3{0, 2.4f * e, -4.2f * e};
    if (MenuPreview && menuAudible && !ReducedEffects)
      position.y += 0.045f * static_cast<float>(std::sin(0.65 * menuSeconds));
    view->Owner().SetPosition(position);
    view->Owner().SetRotation(Quaternion::Euler(25 + 7 * e, 0, 0));
  }
  float c = ChorusActive && !MenuPreview ? (ReducedEffects ? 0.08f : 0.15f + 0.14f * KickPulse) : 0;
  float f = GoldFinale ? (ReducedEffects ? 0.14f : 0.26f + 0.19f * KickPulse) : 0;
  auto& globals = Shader::Globals();
  // Completion, chorus and finale can overlap; the strongest one wins instead of their sum.
  globals.SetFloat(ids::Finale, std::max({completionLight, c, f}));
  globals.SetFloat(ids::Menu, MenuPreview ? 1.0f : 0.0f);
  if (worldLightMaterial && !MenuPreview) {
    // A kick in the chorus moves the strips at most 24% towards white. Outside the chorus k is 0,
    // which writes the plain theme tone back.
    float k = ChorusActive && !ReducedEffects ? Clamp01(0.24f * KickPulse) : 0;
    worldLightMaterial->Properties().SetColor(ids::Color, themeTone + (Color{1, 1, 1, 1} - themeTone) * k);
  }
  // The flash after a perfect hit halves about every 0.05 seconds.
  float P = static_cast<float>(std::exp(-14 * (now - perfectLineAt)));
  float K = KickPulse;
  int T = StageTier;
  // Adds up the strike line's light from the hit flash, tier, chorus and combo moments. At tier 5
  // with a full kick and nothing else it is 0.45 + 0.08 + 0.67 = 1.2. The reduced sum leaves out
  // the kick and the moment waves, so only the weaker hit flash still moves.
  float line = ReducedEffects ? 0.16f * P + (T >= 3 ? 0.1f : 0) + (ChorusActive ? 0.13f : 0.08f) + (T == 5 ? 0.08f : 0)
                              : 0.72f * P + Clamp01((T - 1) / 4.0f) * (0.15f + 0.3f * K) +
                                    (ChorusActive ? 0.19f + 0.18f * K : 0.08f) + (T == 5 ? 0.22f + 0.45f * K : 0) +
                                    0.65f * momentLineLight;
  SetLineLight(strikeLine, strikeLight, line);
  float deck = 0.4f * e + completionLight;
  // Tiny remainders become exactly 0, so SetLineLight sees an unchanged value and stops uploading.
  SetLineLight(deckEdge, deckLight, deck < 0.002f ? 0 : deck);
}

void TikoStage::SetLineLight(Piece& piece, float& stored, float value) {
  if (value == stored) return;
  stored = value;
  Upload(piece, {{ids::Strength, value}, {ids::Line, 1}});
}

void TikoStage::CompletionPulse(float progress) {
  // Starts at 0.9, decays towards 0.15 and is faded out over the last sixth, reaching 0 at
  // progress 1. Reduced effects hold a steady 0.14 until EndPresentation clears it.
  completionLight = ReducedEffects ? 0.14f : (0.75f * std::exp(-2.5f * progress) + 0.15f) * Clamp01(6 * (1 - progress));
}

void TikoStage::FinaleBurst() { finaleBurstAt = StageNow(); }

// Places the sparks purely from the time since FinaleBurst, without state carried between frames.
// The 24 pieces are built on the first visible frame and reused; outside the 2.5 seconds the loop
// only hides them.
void TikoStage::RenderFinaleSparks() {
  double t = StageNow() - finaleBurstAt;
  bool visible = t >= 0 && t < 2.5 && !ReducedEffects && Built();
  if (visible && finaleSparks.empty()) {
    auto chevron = std::make_shared<engine::Mesh>("Finale V");
    chevron->SetVertices({{-0.1f, 0, 0.09f},
                          {-0.045f, 0, 0.09f},
                          {0, 0, -0.035f},
                          {0.045f, 0, 0.09f},
                          {0.1f, 0, 0.09f},
                          {0, 0, -0.13f}});
    chevron->SetTriangles(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 5, 2, 3, 4, 2, 4, 5});
    chevron->RecalculateNormals();
    for (int i = 0; i < 24; ++i) {
      Piece spark = Plane("Finale V light " + std::to_string(i), chevron);
      spark.face->SetSharedMaterial(glyphMaterial);
      finaleSparks.push_back(spark);
    }
  }
  for (int i = 0; i < static_cast<int>(finaleSparks.size()); ++i) {
    Piece& spark = finaleSparks[i];
    SetActive(spark.object, visible);
    if (!visible) continue;
    // Sparks start in six steps of 0.055 seconds, the last 0.275 seconds after the first. Until
    // its turn a spark has l = 0 and therefore scale 0.
    float l = static_cast<float>(std::max(0.0, t - 0.055 * (i % 6)));
    float side = i % 2 == 0 ? -1.0f : 1.0f;
    spark.object->SetLocalPosition({side * (2.8f + 0.25f * std::sin(2.3f * i) + 0.45f * l),
                                    0.12f + 1.45f * l - 0.45f * l * l,
                                    0.48f * static_cast<float>((i / 2) % 6) - 0.5f + 0.35f * l});
    spark.object->SetLocalRotation(Quaternion::Euler(0, (35 + 9 * i) * l, 0));
    // Growth follows the spark's own clock and takes 0.2 seconds. Shrinking follows the shared
    // clock from 1.6 to 2.5 seconds, so all of them are gone exactly when visibility ends.
    float s = Smooth(5 * l) * (1 - Smooth(static_cast<float>((t - 1.6) / 0.9)));
    spark.object->SetLocalScale({s, s, s});
    SetColor(spark.face, 1, 0.83f, 0.45f, s, 0.8f, 0.8f, -1, 0);
  }
}

// Records a wave for RenderComboMoments to draw. Combos below 25 give none; a milestone of 100
// gives 0.88 and 200 or more gives 1. A time that is not finite is refused because it would spoil
// every age computed from it.
void TikoStage::ComboBurst(double now, int milestone) {
  if (ReducedEffects || MenuPreview || milestone < 25 || !std::isfinite(now)) return;
  comboWaveAt = now;
  comboWaveStrength = milestone < 50 ? 0.56f : milestone < 100 ? 0.72f : milestone < 200 ? 0.88f : 1;
  comboWavePending = true;
}

void TikoStage::SectionBurst(double now) {
  if (ReducedEffects || MenuPreview || !std::isfinite(now)) return;
  sectionWaveAt = now;
  sectionWaveStrength = 0.68f;
  sectionWavePending = true;
}

void TikoStage::ResetComboMoments() {
  comboWaveAt = sectionWaveAt = -100;
  comboWaveStrength = sectionWaveStrength = 0;
  momentLineLight = 0;
  comboWavePending = sectionWavePending = false;
  MomentWaveProgress = -1;
  MomentWaveStrength = 0;
  SetMomentWaveGlobals(-100, 0, -100, 0);
}

// Works out both waves from their start times. With reduced effects or in the menu it clears them
// instead, so a wave cannot resume when that state ends.
void TikoStage::RenderComboMoments(double now) {
  if (ReducedEffects || MenuPreview) {
    ResetComboMoments();
    return;
  }
  // Runs from 0 to 1 over 0.55 seconds; -1 means not running, which includes a start that still
  // lies in the future.
  auto progress = [&](double started) {
    double age = now - started;
    return age >= 0 && age < 0.55 ? static_cast<float>(age / 0.55) : -1.0f;
  };
  // A wave keeps its full strength for 82% of its way and fades over the rest.
  auto live = [](float strength, float q) { return q < 0 ? 0 : strength * (1 - Smooth((q - 0.82f) / 0.18f)); };
  float qc = progress(comboWaveAt), qs = progress(sectionWaveAt);
  float lc = live(comboWaveStrength, qc), ls = live(sectionWaveStrength, qs);
  MomentWaveStrength = std::max(lc, ls);
  // Reports the stronger of the two waves; on a tie the combo wave wins.
  MomentWaveProgress = MomentWaveStrength == 0 ? -1 : lc >= ls ? qc : qs;
  momentLineLight = 0;
  if (qc >= 0)
    momentLineLight =
        std::max(momentLineLight, comboWaveStrength * static_cast<float>(std::exp(-18 * (now - comboWaveAt))));
  if (qs >= 0)
    momentLineLight =
        std::max(momentLineLight, sectionWaveStrength * static_cast<float>(std::exp(-18 * (now - sectionWaveAt))));
  // Maps progress to a place on the track, from -1.72 to Travel + 8. An idle wave is parked at
  // -100, far outside that range.
  auto z = [&](float q) { return q < 0 ? -100 : std::min(q, 1.0f) * (Travel + 8 + 1.72f) - 1.72f; };
  SetMomentWaveGlobals(z(qc), comboWaveStrength, z(qs), sectionWaveStrength);
  comboWavePending = sectionWavePending = false;
}

void TikoStage::SetMomentWaveGlobals(float comboZ, float comboStrength, float sectionZ, float sectionStrength) {
  auto& globals = Shader::Globals();
  globals.SetFloat(ids::ComboWaveZ, comboZ);
  globals.SetFloat(ids::ComboWaveStrength, comboStrength);
  globals.SetFloat(ids::SectionWaveZ, sectionZ);
  globals.SetFloat(ids::SectionWaveStrength, sectionStrength);
}

void TikoStage::RenderStudioCamera(engine::Camera& camera) {
  // The backdrop belongs to the stage camera's view; put it back however the render ends.
  struct Restore {
    engine::Object* object;
    bool active;
    ~Restore() {
      if (object) object->SetActive(active);
    }
  } restore{backdrop, backdrop && backdrop->ActiveSelf()};
  // The backdrop's own flag was saved just above, so one that was already off stays off after the
  // render.
  SetActive(backdrop, false);
  camera.Render();
}

// Zero up to z = -1.84 and full from -1.58 on.
float TikoStage::TrackVisibility(float z) { return Smooth((z + 1.84f) / 0.26f); }

}  // namespace tiko
