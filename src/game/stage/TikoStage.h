/*
 * Declares the scene component that turns a judging session and a song time into card poses,
 * colours and dynamic meshes. Build has to run before anything is drawn, and Render takes the
 * session as const, so drawing reads judgements without altering them. A note passes through a
 * CardFrame: FrameCard decides whether it is drawn, the placing and posing phases complete the
 * frame, and the exit, colour and glyph phases read it. Hits take a separate path through the
 * impact queue and ring, whose quads are worked out anew from seeds and ages. Scene objects are
 * held as raw pointers, while meshes, materials and song data are held by shared ownership.
 */
#pragma once
// The 3D playfield: track, four receptors and a pool of 64 note cards that draw a judging session
// as cards travelling towards the strike line, with hit impacts, themes, cosmetics, the menu
// preview, the entrance and the finale. One component on a scene object at the world origin, built
// once at start-up; every frame of a run calls Render at visual time. Stage coordinates: lanes at
// x = (lane − 1.5) × 1.3, strike line z = 0 at height 0.269, +z away from the player.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Event.h"
#include "core/chart/ChartData.h"
#include "core/session/Grade.h"
#include "core/session/NoteState.h"
#include "core/session/RhythmSession.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/render/Material.h"
#include "engine/scene/Behaviour.h"
#include "game/stage/TikoMissedCard.h"
#include "profile/BackstageItem.h"

namespace engine {
// Only pointers, references and shared_ptr to these types appear below, so declarations are enough
// and users of the stage avoid the engine's heavier headers. Holding one of them by value would
// need its full header here.
class Camera;
class Mesh;
class Model;
class MeshFilter;
class Object;
class Renderer;
class Texture;
class Texture2D;
}  // namespace engine

namespace tiko {

class TikoProfile;

class TikoStage : public engine::Behaviour {
 public:
  // The late window when the approach has no travel: the judging session's default late Good.
  static constexpr double DefaultLateGood = RhythmSession::DefaultLateGood;
  static constexpr int PoolSize = 64;
  static constexpr int BridgeCount = 32;
  // Each bar has four vertices, so beatVertices and beatColors hold 48 × 4 = 192 entries. Both
  // arrays follow this constant, and the indices of beatMesh have to agree with it.
  static constexpr int BeatBarCount = 48;
  static constexpr int ImpactRing = 28;
  // A full queue of 8 fits into the 28 slots of the ring more than three times over, so one batch
  // can never overwrite itself there.
  static constexpr int ImpactQueueSize = 8;
  // The budget is shared by the live impacts: with all 28 ring entries live it allows 27 quads
  // each, 756 in total, with 12 to spare.
  static constexpr int ImpactQuadLimit = 768;
  static constexpr float LaneSpacing = 1.3f;
  static constexpr float StrikeHeight = 0.269f;
  static constexpr float CardDepth = 3.02f;
  // Negative z is the player's side of the strike line. A card of depth 3.02 centred on the line
  // reaches back to z = −1.51, which leaves 0.21 before the deck's front.
  static constexpr float DeckFront = -1.72f;
  // Lies just under height zero, so the strike height is 0.295 above the floor and not 0.269.
  static constexpr float FloorY = -0.026f;

  struct SurfaceStyle {
    engine::Color color;
    float metallic = 0, glow = 0, sheen = 0, dissolve = 0;
    // Compares the colour and the four floats exactly, with no tolerance, so even a tiny drift in
    // one value counts as a different style.
    bool operator==(const SurfaceStyle&) const = default;
  };

  // A bundle of plain pointers that owns nothing: copying a Piece gives a second handle to the
  // same scene object, and a default one is all null until it is built.
  struct Piece {
    engine::Object* object = nullptr;
    engine::MeshFilter* filter = nullptr;
    engine::Renderer* face = nullptr;
  };

  struct Card {
    // Minus one means that the card shows no note, because 0 is a valid note index.
    int noteIndex = -1;
    bool exitSurface = false;
    engine::Object* tile = nullptr;
    engine::Quaternion rotation;
    std::vector<engine::Renderer*> faces;
    std::vector<int> parts;
    Piece icon, releaseIcon, tail, cap, finish, finishInset, aura, trail, slide;
    // Each card has its own meshes next to its own vertex arrays, so two ribbons can have
    // different shapes in one frame. With a shared mesh, the last shape written would show on both
    // cards.
    std::shared_ptr<engine::Mesh> trailMesh, slideMesh;
    std::array<engine::Vector3, 18> trailVertices{};
    std::array<engine::Vector3, 162> slideVertices{};
  };

  struct Impact {
    int lane = 0;
    std::uint32_t seed = 0;
    int grade = 0;
    int kind = 0;
    // Starts far in the past, so an unused entry is already 100 seconds old at song time 0 and
    // cannot pass for a fresh hit.
    double at = -100;
    engine::Vector2 bias;
  };

  TikoStage();
  // Declaring the destructor suppresses the implicit moves, and the unique_ptr members rule out
  // copying, so a stage stays one object for its whole life.
  ~TikoStage() override;

  // Placement and timing.
  float ApproachSeconds = 1.75f;
  float Travel = 0;
  bool HideSettled = false;
  bool ReducedEffects = false;
  // With the limits at ±1e300 no real song time falls outside the window, so it excludes nothing
  // until a caller narrows it.
  double NoteWindowStart = -1e300;
  double NoteWindowEnd = 1e300;
  float Flow = 0;
  bool GoldFinale = false;
  int StageTier = 1;
  // Minus one lies outside the 0 to 1 progress range, which leaves 0 free to mean a wave that is
  // just starting. MomentWaveProgress uses the same default.
  float TierWaveProgress = -1;
  float KickPulse = 0;
  double BeatPosition = 0;
  int ChordImpulses = 0;
  // Carries no arguments, so a listener that needs details has to read them from the stage.
  Event<> ChordStruck;

  double RecoverySeconds() const;
  // Reads the session's own early Good window instead of keeping a copy, so a change to the
  // judging moves this value with it.
  double EntrySeconds() const { return RhythmSession::EarlyGood; }
  int LaneAt(float x, float y) const;
  float BoardPixels() const;
  static engine::Vector3 StrikePoint(int lane);
  engine::Vector2 StrikeScreenPoint(int lane) const;
  float HitY() const;
  static engine::Quaternion AssetRotation();
  // Centres the four lanes on x = 0: lane 0 gives −1.95, lane 1 gives −0.65 and lane 3 gives 1.95.
  // The parameter is a float, so 1.5 gives the middle of the track, and nothing is clamped: lane 4
  // gives 3.25.
  static float LaneX(float lane) { return (lane - 1.5f) * LaneSpacing; }

  // Construction and camera. Build throws InvalidState when required assets are missing.
  void Build(engine::Camera* camera);
  // The root pointer doubles as the flag, so this tells that root has been assigned, not that each
  // later build step has finished.
  bool Built() const { return root != nullptr; }
  void PlaceCamera();
  // Only the pointer is moved in; the list itself stays shared and is read-only through this
  // pointer. A null pointer is accepted and leaves the stage without beats, so readers have to
  // test for it.
  void SetBeats(std::shared_ptr<const std::vector<double>> measuredBeats) { beats = std::move(measuredBeats); }
  void SetKickTimes(std::shared_ptr<const std::vector<double>> times) { kickTimes = std::move(times); }
  void SetSections(std::shared_ptr<const std::vector<SongSection>> value);
  // Gives every built renderer its colour entry, so that colouring never inserts mid-frame.
  void ForgetStyles();
  void SetColor(engine::Renderer* renderer, float r, float g, float b, float a, float metallic, float glow, float sheen,
                float dissolve);
  // Unpacks the colour and forwards to the component version, so both overloads share one path and
  // any change to how styles are stored belongs there.
  void SetColor(engine::Renderer* renderer, engine::Color c, float metallic, float glow, float sheen, float dissolve) {
    SetColor(renderer, c.r, c.g, c.b, c.a, metallic, glow, sheen, dissolve);
  }
  static void SetActive(engine::Object* object, bool visible);
  int WorldLightVertices() const;

  // Mesh makers: flat meshes face +y.
  static std::shared_ptr<engine::Mesh> Quad();
  static std::shared_ptr<engine::Mesh> RoundedPlane();
  static std::shared_ptr<engine::Mesh> Icon(int kind);
  static std::shared_ptr<engine::Mesh> VerticalIcon(bool up);
  Piece Plane(const std::string& name, std::shared_ptr<engine::Mesh> mesh);
  Piece Cube(const std::string& name);

  // Drawing a session.
  void Render(const RhythmSession& session, double songTime);
  void Prepare(const RhythmSession& session);
  void GrowRadioStage(const RhythmSession& session);
  void Strike(int lane, bool start, bool completedHold, int direction, Grade grade, bool impact);
  void Flash(int lane);
  void HoldTick(int lane);
  void BeatPunch();
  float CameraImpulse() const;
  float CardDepthAt(float z) const;
  static bool IsChorusOrDrop(const SongSection* section);
  float BeatBarZ(double time, double songTime) const;
  float BeatBarOpacity() const;
  engine::Vector3 FlightPosition(int direction, float x, double age) const;
  engine::Vector3 ImpulsePosition(int direction, float x, double age) const;
  engine::Vector3 GesturePoint(int lane, int direction, double age) const;
  engine::Vector3 GestureArrowPoint(int lane, int direction, double age) const;
  engine::Vector3 GestureArrowViewport(int lane, int direction, double age) const;
  static float LateRescueBlend(double delta, double lateGood);
  static float HoldReleaseBlend(double end, double time);
  // Cuts off the tail of a fading value so that it ends at exactly zero: 0.0019 becomes 0, while
  // 0.002 passes unchanged. Negative input also becomes 0, but there is no upper limit.
  static float SettleContact(float value) { return value < 0.002f ? 0 : value; }
  static float ReceptorStroke(double age, bool held, bool reduced);
  float EntrancePadLight(int lane) const;
  static double EasedSlideOffset(const RhythmSession& session, int index, double songTime);
  engine::Color NoteTone(const std::string& kind) const;

  // Hit impacts: quads are a pure function of the live impacts, the visual time and the camera axes.
  void BuildImpactLayer();
  void ClearImpacts();
  void QueueImpact(int lane, int kind, int grade, int direction);
  void RenderImpacts(double songTime, engine::Camera* eye = nullptr);
  // Works from its two arguments without any stage state, so a particle can get the same random
  // look each frame from its impact's seed and its own index instead of being stored.
  static float Hash(std::uint32_t seed, std::uint32_t index);
  int ImpactQuads() const { return impactQuads; }

  // Look and presentation.
  std::string ThemeId = "amber";
  float ArtworkBlend = 0;
  bool MenuPreview = false;
  float MomentWaveProgress = -1;
  float MomentWaveStrength = 0;
  void SetTheme(const std::string& id);
  void RefreshStudioBack();
  void SetCosmetics(const TikoProfile& profile, const std::string& previewed, bool encore);
  // Returns a reference into noteStyle, so its text changes when the style is reassigned. A caller
  // that wants to compare before and after a change needs a copy.
  const std::string& NoteSkin() const { return noteStyle.Id; }
  const std::string& PadSkin() const { return padStyle.Id; }
  int ExitStyle() const { return hitStyle.Style; }
  engine::Color CosmeticAccent() const { return cosmeticAccent; }
  // Tests the id text and not the numeric Style, so renaming the "classic" item would switch this
  // look off.
  bool MoltenNotes() const { return noteStyle.Id == "classic"; }
  // Counts the meshes cached by key in skinMeshes; the untouched ones in skinOriginals are not
  // included.
  int SkinGeometryMeshes() const { return static_cast<int>(skinMeshes.size()); }
  std::string ArtworkName() const;
  void SetArtwork(const std::shared_ptr<engine::Texture>& artwork, const std::string& accent);
  void BeginArtworkBlend(std::shared_ptr<engine::Texture> next, const std::string& accent);
  void BlendArtwork(float value);
  void SetVisible(bool visible);
  bool RootVisible() const;
  void EnterMenu();
  void RenderMenu(float energy, double seconds, bool audible);
  void SetMenuBeats(std::shared_ptr<const std::vector<double>> values);
  void BeginEntrance();
  float EntranceProgress() const;
  // Sits 2.4 above the rest pose and 4.2 nearer the player: a base of (0, 5, −6) gives (0, 7.4,
  // −10.2). It is worked out on each call, so it follows any change of cameraBasePosition.
  engine::Vector3 MenuCameraPose() const { return cameraBasePosition + engine::Vector3{0, 2.4f, -4.2f}; }
  engine::Vector3 RestCameraPose() const { return cameraBasePosition; }
  void EndPresentation();
  void CompletionPulse(float progress);
  void FinaleBurst();
  void ComboBurst(double now, int milestone);
  void SectionBurst(double now);
  void ResetComboMoments();
  void RenderStudioCamera(engine::Camera& camera);
  static float TrackVisibility(float z);

  // Missed card and failure: the card of a stopping miss breaks while the stage dims.
  float BeginMissedCard(const RhythmSession& session, int index, double songTime);
  void RenderMissedCard(float age);
  void GatherMissedCard(float startAge, float seconds, engine::Vector3 worldTarget);
  void ClearMissedCard();
  void MarkFailure(int lane);
  void FailurePulse(float progress);
  // The pose comes back through the two references and success through the result, so a caller
  // must check the result before using either vector.
  bool TryCardPose(int note, engine::Vector3& position, engine::Vector3& scale) const;
  bool MissedCardVisible() const;
  bool MissedCardCleared() const;
  bool MissedCardBreaking() const;
  float MissedCardBreakProgress() const;
  float MissedCardAge() const;
  float MissedCardDuration() const;
  float MissedCardExitSeconds() const;
  float MissedCardZ() const;
  int MissedCardPieces() const;
  float MissedCardShellOpacity() const;
  float MissedCardSymbolOpacity() const;
  float MissedCardTilt() const;
  float MissedCardSpread() const;
  engine::Bounds MissedCardBounds() const;
  float FailureDim() const { return failureDim; }
  void FailureCamera();

  // Rewind: the failure played backwards before a revive, on real time.
  void BeginRewind(const RhythmSession& session, int index, double fromTime, double toTime);
  double RewindVisualTime(double fallback) const;
  void RenderRewind(float progressOverride);
  // Drops only the pointer to the session. The per-session arrays keep their contents, so nothing
  // may assume that a null activeSession means empty arrays.
  void RewindPresentation() { activeSession = nullptr; }
  void SetRewindPreviewProgress(float p);
  bool RewindActive() const;
  float RewindProgress() const;
  bool RewindHides(const RhythmSession& session, int note) const;

  // The lyric band's view of the stage: where the lanes end on screen and whether cards cross it.
  float LyricLaneCeiling() const;
  bool IntersectsLyricBand(const engine::Bounds& bounds, engine::Vector4 band) const;
  bool LyricsClear(engine::Vector4 band) const;

  // Frame statistics of the last drawn frame.
  int AfterHitCount = 0, EffectsSpawned = 0, ActiveBursts = 0, FlyingCards = 0, HeldRibbons = 0;
  float HighestFlight = 0, UpFlightScreenTravel = 0, DownFlightScreenTravel = 0, DownFlightLateralDrift = 0;
  float IconAttachmentError = 0, HorizontalLandingError = 0;
  int VisibleSlides = 0, VisibleChordBridges = 0, SurfaceUploads = 0, BeatVerticesUploaded = 0;
  int VisibleBeatBars = 0, ImpactQuadsDrawn = 0, ImpactsLive = 0;

  // Built objects and state, readable by tests and the stage's other parts.
  engine::Camera* view = nullptr;
  engine::Object* root = nullptr;
  engine::Object* backdrop = nullptr;
  engine::Renderer* backdropFace = nullptr;
  engine::MaterialPropertyBlock block;
  std::shared_ptr<engine::Material> ceramic, ceramicExit, cardRim, cardRimExit, surface, metal, padSurface,
      backdropMaterial, burstMaterial, ribbonMaterial, trailMaterial, auraMaterial, glyphMaterial, padLightMaterial,
      beatMaterial, trackMaterial, bridgeMaterial, impactMaterial;
  std::vector<Card> pool;
  std::vector<Piece> chordBridges;
  std::array<engine::Object*, 4> pads{};
  std::array<std::vector<engine::Renderer*>, 4> padFaces;
  // A vector<bool> packs its entries as bits, so indexing yields a proxy: code cannot take a bool&
  // or a pointer to an entry.
  std::array<std::vector<bool>, 4> padTrims;
  std::array<std::array<Piece, 3>, 4> zones{};
  std::array<float, 4> flashes{}, motions{}, zoneStrength{};
  // All four entries are written out because a single −100 would set only the first and leave the
  // others at 0, which reads as a strike at the very start of the song. The same holds for
  // holdTicks.
  std::array<double, 4> strikes{-100, -100, -100, -100};
  std::array<bool, 4> strikePending{};
  std::array<double, 4> holdTicks{-100, -100, -100, -100};
  // The durations start at 0.3 and not at zero, so an age divided by one is defined even before a
  // lane's first burst: 0.15 / 0.3 gives 0.5.
  std::array<float, 4> burstStrength{}, burstDuration{0.3f, 0.3f, 0.3f, 0.3f}, burstGrades{};
  std::array<engine::Vector4, 4> burstDirections{};
  std::array<Piece, 4> bursts{}, impactTails{};
  Piece impactLine, deckSurface, deckEdge, strikeLine;
  std::shared_ptr<engine::Mesh> holdIcon, swipeIcon, upIcon, downIcon, slideIcon, beatMesh;
  std::array<engine::Vector3, BeatBarCount * 4> beatVertices{};
  std::array<engine::Color32, BeatBarCount * 4> beatColors{};
  // Keyed by address without owning the renderer. An entry left behind after its renderer is
  // destroyed would be taken for the style of any later renderer at the same address, so entries
  // must be dropped when renderers are replaced.
  std::unordered_map<const engine::Renderer*, SurfaceStyle> styles;
  // No real view has a size of −1, so the first comparison with the actual size cannot match and
  // the camera counts as not yet placed.
  int cameraWidth = -1, cameraHeight = -1;
  float cameraAspect = -1, cameraApproach = -1;
  engine::Vector3 cameraBasePosition;
  float cameraBaseFov = 60;
  double punchTime = -100;
  engine::Color ivory{0.96f, 0.97f, 0.93f, 1}, gold{0.88f, 0.69f, 0.38f, 1}, graphite{0.035f, 0.052f, 0.06f, 1};
  BackstageItem noteStyle, padStyle, hitStyle;
  engine::Color cosmeticAccent{0.9137255f, 0.7294118f, 0.4509804f, 1};
  // A light level of zero or more never equals −1, so a test for change treats the first value as
  // new, even when that value is 0.
  float deckLight = -1, strikeLight = -1;

  // Per-session arrays.
  const RhythmSession* activeSession = nullptr;
  int firstVisible = 0, previouslyVisible = 0, previousBridges = 0;
  std::vector<double> hitTimes;
  std::vector<NoteState> previousStates;
  std::vector<bool> landed;
  std::vector<int> chordPeers, visualSlots;
  std::vector<bool> chordStruck;
  std::vector<double> chordFlash;
  double perfectLineAt = -100, tierWaveAt = -100;
  bool capacityLogged = false;

  // Beats, kicks and sections: shared with the run director, never copied.
  std::shared_ptr<const std::vector<double>> beats, kickTimes, menuBeats;
  std::shared_ptr<const std::vector<SongSection>> sections;
  // The two defaults differ in meaning: −1 is no section at all, while 0 is a valid index only if
  // sections is set and not empty. Check the list before indexing with sectionIndex.
  int sectionIndex = 0, chorusSection = -1;
  bool sectionChorus = false;
  float sectionEnergy = 0;
  bool ChorusActive = false;

  // Impacts.
  std::array<Impact, ImpactQueueSize> impactQueue{};
  // Counts the filled front part of impactQueue, so it ranges from 0 to 8. At 8 there is no slot
  // left, and entries at or beyond the count are stale.
  int impactQueued = 0;
  std::array<Impact, ImpactRing> impacts{};
  // Must stay within 0 to 27, so the slot after 27 is 0 again.
  int impactNext = 0;
  // Unsigned, so a very long run wraps to 0 with defined behaviour, where a signed counter would
  // overflow.
  std::uint32_t impactSeed = 0;
  std::shared_ptr<engine::Mesh> impactMesh;
  Piece impactLayer;
  // The positions, colours and UVs describe the same vertices, so the three lists must grow and
  // clear together. With four corners a quad, the limit of 768 quads means 3072 entries in each.
  std::vector<engine::Vector3> impactVertices;
  std::vector<engine::Color32> impactColors;
  std::vector<engine::Vector4> impactUvs;
  std::vector<std::uint32_t> impactIndices;
  int impactQuads = 0;
  // Minus one stands for no count recorded yet, because 0 is a real count for a frame without
  // impacts.
  int impactIndexCount = -1;
  // Kept as fields because the quad writers, such as Billboard and Column, take no camera
  // argument. They have to be set for the current eye before the first quad of a frame is written.
  engine::Vector3 camRight, camUp, camForward, columnRight;

  // Look, presentation and the neutral values of the missed card and the rewind.
  engine::Color themeTone{0.914f, 0.729f, 0.451f, 1};
  bool encoreStyle = false;
  Piece worldLights;
  std::shared_ptr<engine::Mesh> worldLightMesh;
  std::shared_ptr<engine::Material> worldLightMaterial;
  // Shared ownership keeps a filter's first mesh alive while a skin's mesh takes its place, so the
  // original can be put back later. The filter pointer is only a key and keeps nothing alive.
  std::unordered_map<engine::MeshFilter*, std::shared_ptr<engine::Mesh>> skinOriginals;
  std::unordered_map<std::string, std::shared_ptr<engine::Mesh>> skinMeshes;
  int geometryNote = -1, geometryPad = -1;
  // Holding a share keeps the incoming texture alive for the length of the blend, even if the
  // caller lets go of it.
  std::shared_ptr<engine::Texture> nextArtwork;
  engine::Color artTone{0.88f, 0.69f, 0.38f, 1}, previousArtTone, nextArtTone;
  // Owned here, whereas activeSession only points. If activeSession refers to this session, it has
  // to be cleared or redirected before this one is reset, or it would dangle.
  std::unique_ptr<RhythmSession> menuSession;
  float menuEnergy = 0;
  bool menuAudible = false;
  double menuSeconds = 0;
  double entranceAt = -100;
  float completionLight = 0;
  double finaleBurstAt = -100;
  std::vector<Piece> finaleSparks;
  double comboWaveAt = -100, sectionWaveAt = -100;
  float comboWaveStrength = 0, sectionWaveStrength = 0;
  bool comboWavePending = false, sectionWavePending = false;
  float momentLineLight = 0;
  float failureDim = 0;
  int failureCardIndex = -1, rewindCardIndex = -1;
  double rewindStartedAt = -100;
  double rewindDuration = 0.92;
  // Starts null, so const queries such as MissedCardVisible may run before any card has broken and
  // must allow for that.
  std::unique_ptr<TikoMissedCard> missedCard;
  float failureFraming = 0;
  engine::Object* failedMarker = nullptr;
  std::shared_ptr<engine::Material> failureMaterial;
  // An override of −1 means that no preview is set. Zero could not serve, since it is a real
  // progress value: the start of the rewind.
  float lastRewindProgress = 0, rewindPreviewOverride = -1;
  double rewindFromTime = 0, rewindToTime = 0;

 private:
  // Build steps.
  void LoadModels();
  void MakeMaterials();
  void ApplyThemeRoom();
  void BuildTrack();
  void BuildBeatBars();
  void BuildDeck();
  void BuildLanes();
  void BuildCards();
  void BuildCard(Card& card);
  void BuildBackdrop();
  Piece Instantiated(const std::shared_ptr<engine::Model>& model, engine::Vector3 at);
  // At two vertices a pair, the 18 entries of trailVertices make 9 pairs and the 162 of
  // slideVertices make 81. The pair count given here must match the array that feeds the mesh.
  std::shared_ptr<engine::Mesh> DynamicStrip(const std::string& name, int pairs);
  void FitBackdrop(float aspect, float fov);

  // Frame steps.
  double StageNow() const;
  void UpdateGlobals(const RhythmSession& session, double t);
  void UpdateSections(double t);
  void DrawBeatBars(double t);
  void NoteStates(const RhythmSession& session, double t);
  void AdvanceFirstVisible(const RhythmSession& session, double t);
  void DrawCards(const RhythmSession& session, double t);
  // The slot is passed by reference so that it carries over from note to note. It is a position in
  // the card pool, separate from the note index i, since notes that are not drawn need no card.
  bool DrawCard(const RhythmSession& session, int i, double t, int& slot);
  // One card's look this frame, worked out by its drawing phases in turn.
  struct CardFrame {
    int i = 0;
    NoteState state = NoteState::Pending;
    // Points at a string held elsewhere to avoid a copy per card and frame. It is null until
    // filled in, and a CardFrame must not be kept after that string is gone.
    const std::string* kind = nullptr;
    int direction = 0, lane = 0;
    double D = 0, age = 0;
    bool hold = false, flight = false, plainHit = false, held = false, slide = false;
    float z = 0, x = 0, Dz = 0, o = 0, pulse = 0, S = 1, Hf = 1, Lz = 0;
    engine::Vector3 position;
    engine::Quaternion q;
  };
  // A plain bool could not tell leaving out one note from ending the walk over the notes, so the
  // two have separate values.
  enum class CardFate { Skip, Stop, Draw };
  // Being const, it can settle a note's fate and fill in f without changing the stage's own
  // fields, so a skipped note leaves the pool as it was.
  CardFate FrameCard(const RhythmSession& session, int i, double t, CardFrame& f) const;
  // This phase, PoseFlight and PoseCard take the frame as writable; from ExitCard on it is const.
  // A value that later phases read therefore has to be final by the end of PoseCard.
  void PlaceCard(const RhythmSession& session, double t, CardFrame& f);
  void PoseFlight(CardFrame& f);
  void PoseCard(Card& card, CardFrame& f);
  float ExitCard(const RhythmSession& session, Card& card, const CardFrame& f);
  void ColourCard(const RhythmSession& session, Card& card, const CardFrame& f, float dissolve);
  void DrawGlyph(const RhythmSession& session, Card& card, const CardFrame& f, double t);
  void MeasureFlight(const CardFrame& f, engine::Vector3 at);
  void HideCard(Card& card);
  void HideSlots(int from, int to);
  void DrawHoldPieces(const RhythmSession& session, Card& card, int i, double t, float x, float z, float pulse,
                      bool held, int direction, float Lz);
  void DrawSlideRibbon(const RhythmSession& session, Card& card, int i, double t, float start, float end);
  void DrawTrail(Card& card, int direction, float x, double age);
  void DrawChordBridges(const RhythmSession& session);
  void DrawReceptors(const RhythmSession& session, double t);
  bool KeptWhole(const RhythmSession& session, NoteState state) const;
  void SwitchExit(Card& card, bool exit);
  void PairChords(const RhythmSession& session, int from);
  // The list's backing array lives only until the call ends, so the pairs must be used at once and
  // never stored.
  void Upload(Piece& piece, std::initializer_list<std::pair<int, float>> values);

  // Impact looks and quad writers.
  void DrawImpact(const Impact& impact, double age, engine::Color tint);
  void DrawBreath(const Impact& impact, double age, float power, engine::Vector3 centre, engine::Color tint);
  void DrawWave(const Impact& impact, double age, float power, engine::Vector3 centre, engine::Color tint);
  void DrawNova(const Impact& impact, double age, float power, engine::Vector3 centre, engine::Color tint);
  void DrawMelt(const Impact& impact, double age, float power, engine::Vector3 centre, engine::Color tint);
  void DrawArc(const Impact& impact, double age, float power, engine::Vector3 centre, engine::Color tint);
  void Billboard(engine::Vector3 at, float radius, engine::Color color, float shape, float parameter);
  void Flat(engine::Vector3 at, float radiusX, float radiusZ, engine::Color color, float shape, float parameter);
  void Column(engine::Vector3 foot, float width, float height, engine::Color color);
  void Streak(engine::Vector3 at, engine::Vector3 direction, float length, float width, engine::Color color,
              float shape);
  bool TakeQuad();
  void PutQuad(engine::Vector3 centre, engine::Vector3 axisU, engine::Vector3 axisV, engine::Color color, float shape,
               float parameter);

  // Look steps.
  void ApplyWorldLighting(const class StageTheme& theme);
  void ApplySkinGeometry();
  void StyleMesh(engine::MeshFilter* filter, int style, bool pad);
  void SetDeckVisible(bool visible);
  void UpdatePresentationCamera();
  void RenderFinaleSparks();
  void RenderComboMoments(double now);
  void SetMomentWaveGlobals(float comboZ, float comboStrength, float sectionZ, float sectionStrength);
  // The remembered value comes in by reference, so one routine can serve several pieces while each
  // keeps its own last level.
  void SetLineLight(Piece& piece, float& stored, float value);

  // Missed card steps.
  TikoMissedCard& MissedCard();
  std::shared_ptr<engine::Mesh> GlyphOf(const std::string& kind, int direction) const;
  void ClearHitPresentation();
  void RestCamera();

  std::shared_ptr<engine::Model> trackModel, receptorModel, noteModel;
  // As a shared owner, the stage keeps this texture alive until it is reassigned or the stage is
  // destroyed, as it does with the three models above.
  std::shared_ptr<engine::Texture2D> studioTexture;
};

}  // namespace tiko
