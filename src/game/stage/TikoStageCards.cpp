// Drawing a judging session: cards in note order from the pool, chord bridges, receptors, bursts
// and beat bars, all at the visual time the run director passes in.
#include <algorithm>
#include <cmath>

#include "base/Collation.h"
#include "base/Errors.h"
#include "base/Log.h"
#include "core/chart/BeatTimeline.h"
#include "core/motion/FeedbackMotion.h"
#include "core/motion/TikoMissedCardPath.h"
#include "core/session/HitFeel.h"
#include "engine/app/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/StageIds.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"

namespace tiko {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;
using stage::Lerp;
using stage::Smooth;

namespace {

// Both kinds end in a flick. The drawing code uses this to choose the arrow glyph and to let a
// completed hit fly off instead of flattening like a tap.
bool IsGesture(const std::string& kind) { return kind == "swipe" || kind == "hold_swipe"; }

}  // namespace

double TikoStage::StageNow() const { return engine::Time::UnscaledTimeDouble(); }

// Extra field of view after a beat punch: 0.32 at the instant of the punch, about 0.006 a tenth of
// a second later. The resting punchTime of -100 makes the exponential vanish, so no separate flag
// is needed.
float TikoStage::CameraImpulse() const {
  if (ReducedEffects) return 0;
  return 0.32f * static_cast<float>(std::exp(-40 * (StageNow() - punchTime)));
}

// Cards get shorter with distance, losing at most 30% of CardDepth. A Travel of zero or less is
// treated as distance 0 so the ratio never divides by zero. DrawChordBridges divides by this same
// factor, so the two must stay in step.
float TikoStage::CardDepthAt(float z) const { return CardDepth * (1 - 0.3f * Smooth(Travel > 0 ? z / Travel : 0)); }

// High energy alone is enough, even without a title. Below 0.72 the folded title decides by
// substring, so a longer title that merely contains one of the words also counts. A null section
// or a missing title yields false.
bool TikoStage::IsChorusOrDrop(const SongSection* section) {
  if (!section) return false;
  if (section->energy >= 0.72f) return true;
  if (!section->title) return false;
  // Folded, so "Höhepunkt" and "HÖHEPUNKT" match as well as "höhepunkt".
  std::string title = Collation::Fold(*section->title);
  // These words are compared with a folded title, so a new entry has to be written in folded form
  // too, as "hohepunkt" is here.
  for (const char* word : {"refrain", "chorus", "hook", "drop", "finale", "hohepunkt"})
    if (title.find(word) != std::string::npos) return true;
  return false;
}

// Linear in time: a beat due now lies at z 0, one ApproachSeconds ahead lies at Travel, and a past
// beat gets a negative z.
float TikoStage::BeatBarZ(double time, double songTime) const {
  return static_cast<float>((time - songTime) * Travel / ApproachSeconds);
}

float TikoStage::BeatBarOpacity() const {
  if (MenuPreview) return ReducedEffects ? 0.055f : 0.12f;
  return ReducedEffects ? 0.085f : 0.19f;
}

Vector3 TikoStage::FlightPosition(int direction, float x, double age) const {
  FlightPose p = FeedbackMotion::Flight(age, direction);
  return {x + p.X(), p.Y() + 0.09f, p.Z()};
}

// Where the flicked glyph is at a given age. Sideways flicks, and any flick without a camera,
// follow the impulse pose. Up and down flicks move evenly in screen height instead: the viewport
// height is interpolated, then cast back onto the plane y = 0.319 to find the matching depth.
Vector3 TikoStage::ImpulsePosition(int direction, float x, double age) const {
  FlightPose impulse = FeedbackMotion::Impulse(age, direction);
  if (std::abs(direction) == 1 || !view) return {x + impulse.X(), 0.319f, 0};
  float y0 = view->WorldToViewportPoint({x, 0.319f, 0}).y;
  // A point 2000 units away stands in for the horizon, the highest screen position that the plane
  // can reach.
  float yH = view->WorldToViewportPoint({x, 0.319f, 2000}).y;
  // Viewport heights run from 0 to 1, so -0.15 carries a downward glyph off the bottom edge and
  // 1.1 caps an upward one just above the top. With y0 at 0.25, a downward glyph at half progress
  // sits at 0.05.
  float target = direction < 0 ? -0.15f : std::min(yH, 1.1f);
  float progress = std::clamp(static_cast<float>(FeedbackMotion::RailProgress(age)), 0.0f, 1.0f);
  engine::Ray ray = view->ViewportPointToRay({0.5f, y0 + (target - y0) * progress});
  // A ray parallel to the plane never meets it, and the division below would blow up, so the glyph
  // stays at its starting point.
  if (std::abs(ray.direction.y) < 1e-6f) return {x, 0.319f, 0};
  float distance = (0.319f - ray.origin.y) / ray.direction.y;
  Vector3 hit = ray.GetPoint(distance);
  // Only the depth of the hit is used. The ray runs through the middle of the screen, so taking
  // its x as well would pull the glyph out of its lane.
  return {x, 0.319f, hit.z};
}

Vector3 TikoStage::GesturePoint(int lane, int direction, double age) const {
  return FlightPosition(direction, LaneX(static_cast<float>(lane)), age);
}
Vector3 TikoStage::GestureArrowPoint(int lane, int direction, double age) const {
  return ImpulsePosition(direction, LaneX(static_cast<float>(lane)), age);
}
Vector3 TikoStage::GestureArrowViewport(int lane, int direction, double age) const {
  return view ? view->WorldToViewportPoint(GestureArrowPoint(lane, direction, age)) : Vector3{};
}

// Delta is the note's time minus now, so it is negative once the note is late. The blend starts 75
// ms late and completes at lateGood, which has to be larger than 0.075. With lateGood at 0.135, a
// note 105 ms late feeds 0.5 into Smooth.
float TikoStage::LateRescueBlend(double delta, double lateGood) {
  return Smooth(static_cast<float>((-0.075 - delta) / (lateGood - 0.075)));
}
// Runs from 0.38 s to 0.20 s before the hold's end, so the release arrow is fully shown while
// there is still time to react. At 0.29 s before the end the input to Smooth is 0.5.
float TikoStage::HoldReleaseBlend(double end, double time) {
  return Smooth(static_cast<float>((time - (end - 0.38)) / 0.18));
}

// How far a pad is pressed down. A strike holds its full 0.115 for 18 ms and then decays, to about
// 0.0115 at an age of 0.118 s. A held lane keeps a floor of 0.055, so the pad settles there rather
// than rising fully. A negative age gives no strike at all.
float TikoStage::ReceptorStroke(double age, bool held, bool reduced) {
  float a = age >= 0 ? 0.115f * static_cast<float>(std::exp(-23 * std::max(0.0, age - 0.018))) : 0;
  float b = held ? (reduced ? 0.025f : 0.055f) : 0;
  return SettleContact(std::max(b, a * (reduced ? 0.3f : 1)));
}

float TikoStage::EntrancePadLight(int lane) const {
  if (MenuPreview || ReducedEffects) return 0;
  double e = (StageNow() - entranceAt) - 1.3 - 0.11 * lane;
  return e >= 0 && e < 0.34 ? 0.85f * static_cast<float>(std::sin(engine::Mathf::kPi * e / 0.34)) : 0;
}

// The time is clamped to the note's own span, so the path rests at its start before the note and
// at its end afterwards. PlaceCard and DrawSlideRibbon both go through here, which keeps the card
// on its ribbon.
double TikoStage::EasedSlideOffset(const RhythmSession& session, int index, double songTime) {
  const NoteData& note = session.NoteAt(index);
  return RhythmSession::DrawnPathOffset(note, std::max(0.0, std::min(songTime, session.EndAt(index)) - note.time));
}

// Swipe is tested before the hold check, and the encore style changes only the colour of what
// remains, not that of swipes or holds.
Color TikoStage::NoteTone(const std::string& kind) const {
  auto color = [](const Rgba& c) { return Color{c.r, c.g, c.b, c.a}; };
  if (kind == "swipe") return color(noteStyle.Swipe);
  if (RhythmSession::IsHold(kind)) return color(noteStyle.Hold);
  return encoreStyle ? Color{1, 0.81f, 0.4f, 1} : color(noteStyle.Tap);
}

// ---- sessions ----

void TikoStage::Prepare(const RhythmSession& session) {
  ResetComboMoments();
  // Render compares this address to decide whether to prepare again, so a session object refilled
  // in place has to be passed to Prepare explicitly.
  activeSession = &session;
  firstVisible = previouslyVisible = 0;
  // Starting from the current multiplier keeps UpdateGlobals from seeing a rise on the first frame
  // and sending out a tier wave nobody earned.
  StageTier = std::max(1, session.Multiplier());
  // The value -100 means long ago throughout this class: every age measured from it is far beyond
  // the effect's duration, so nothing plays until a real time is stored.
  perfectLineAt = tierWaveAt = -100;
  auto n = static_cast<std::size_t>(session.Count());
  // These arrays run parallel, indexed by note. An array added here must also be extended in
  // GrowRadioStage, which uses the size of hitTimes to tell how many notes are already covered.
  hitTimes.assign(n, 0);
  previousStates.assign(n, NoteState::Pending);
  landed.assign(n, false);
  chordPeers.assign(n, -1);
  visualSlots.assign(n, -1);
  chordStruck.assign(n, false);
  chordFlash.assign(n, 0);
  ChordImpulses = 0;
  punchTime = -100;
  capacityLogged = false;
  for (Card& card : pool) HideCard(card);
  for (int lane = 0; lane < 4; ++lane) {
    strikes[lane] = holdTicks[lane] = -100;
    flashes[lane] = motions[lane] = 0;
    strikePending[lane] = false;
    burstDuration[lane] = 0.3f;
  }
  ClearImpacts();
  PairChords(session, 0);
}

// Links notes less than 1 ms apart as mutual peers. The notes must be in time order, since only
// direct neighbours are compared. A chord holds two notes at most: of three simultaneous notes 0,
// 1 and 2, the first two pair up and note 2 is left to be compared with note 3.
void TikoStage::PairChords(const RhythmSession& session, int from) {
  for (int i = from; i + 1 < session.Count(); ++i) {
    // A note that already has a peer keeps it: a restart inside a chord must not pair it twice.
    if (chordPeers[i] >= 0) continue;
    if (session.TimeAt(i + 1) - session.TimeAt(i) < 0.001) {
      chordPeers[i] = i + 1;
      chordPeers[i + 1] = i;
      // Skips the partner just claimed, so it cannot be paired again with the note after it.
      ++i;
    }
  }
}

// Extends the per-note arrays when a running session has gained notes, without disturbing the
// states, slots and flashes of the notes already on stage, which a full Prepare would wipe.
void TikoStage::GrowRadioStage(const RhythmSession& session) {
  auto old = static_cast<int>(hitTimes.size());
  if (old >= session.Count()) return;
  auto n = static_cast<std::size_t>(session.Count());
  hitTimes.resize(n, 0);
  previousStates.resize(n, NoteState::Pending);
  landed.resize(n, false);
  chordPeers.resize(n, -1);
  visualSlots.resize(n, -1);
  chordStruck.resize(n, false);
  chordFlash.resize(n, 0);
  // Begins at the last old note because its chord partner may only now have arrived. Growing from
  // 10 notes, note 9 is compared with the new note 10 unless it already has a peer.
  PairChords(session, std::max(0, old - 1));
}

void TikoStage::HideCard(Card& card) {
  // Marks the slot as free. Render's slot reset and DrawChordBridges both skip slots with a
  // negative index.
  card.noteIndex = -1;
  for (engine::Object* o :
       {card.slide.object, card.tile, card.icon.object, card.tail.object, card.cap.object, card.aura.object,
        card.trail.object, card.finish.object, card.finishInset.object, card.releaseIcon.object})
    SetActive(o, false);
}

// The range is half open, and an empty or reversed one does nothing.
void TikoStage::HideSlots(int from, int to) {
  for (int c = from; c < to && c < static_cast<int>(pool.size()); ++c) HideCard(pool[c]);
}

// ---- strikes ----

void TikoStage::Strike(int lane, bool start, bool completedHold, int direction, Grade grade, bool impact) {
  if (lane < 0 || lane > 3) return;
  float i = HitFeel::Impact(grade);
  flashes[lane] = start ? 0.5f : std::min(1.0f, i);
  // The strike has no song time to hand, so it is only flagged here. DrawReceptors stamps it with
  // its own visual time, which starts the burst at exactly age 0 in the next drawing of the pads.
  strikePending[lane] = true;
  burstStrength[lane] = start ? 0.4f : i * (completedHold ? 1.2f : 1);
  burstDuration[lane] = completedHold ? 0.42f : 0.3f;
  if (start)
    burstDirections[lane] = {};
  else if (std::abs(direction) == 1)
    burstDirections[lane] = {static_cast<float>(direction), 0, 0, 0};
  else
    burstDirections[lane] = {0, static_cast<float>((direction > 0) - (direction < 0)), 0, 0};
  // The class drives the look of the burst. Class 2 also enlarges the impact tail at stage tier 5.
  int gradeClass = grade == Grade::PerfectPlus ? 2 : grade == Grade::Perfect ? 1 : 0;
  burstGrades[lane] = start ? 0.0f : static_cast<float>(gradeClass);
  if (grade == Grade::PerfectPlus && !start) perfectLineAt = StageNow();
  ++EffectsSpawned;
  // The second argument separates the cases: 0 for an ordinary hit, 1 for the start of a hold, 3
  // for a completed one, while HoldTick sends 2. Chords pass impact as false and so queue nothing
  // here.
  if (impact) QueueImpact(lane, start ? 1 : completedHold ? 3 : 0, gradeClass, start ? 0 : direction);
}

void TikoStage::Flash(int lane) {
  if (lane < 0 || lane > 3) return;
  // Only ever raises the flash, so a weaker call cannot dim a strong hit that is still fading.
  flashes[lane] = std::max(flashes[lane], 0.6f);
}

void TikoStage::HoldTick(int lane) {
  if (lane < 0 || lane > 3) return;
  // Kept on the StageNow clock, not song time. PlaceCard subtracts it from StageNow to make the
  // held card pulse, so both must use the same clock.
  holdTicks[lane] = StageNow();
  QueueImpact(lane, 2, 1, 0);
}

void TikoStage::BeatPunch() {
  if (!ReducedEffects) punchTime = StageNow();
}

// ---- Render ----

void TikoStage::Render(const RhythmSession& session, double songTime) {
  // Everything drawn for the song below uses t rather than songTime, so a rewind moves cards, bars
  // and receptors together.
  double t = RewindVisualTime(songTime);
  RenderFinaleSparks();
  SurfaceUploads = 0;
  PlaceCamera();
  // Preparing and growing come before any drawing because the methods below index the per-note
  // arrays without checking their size.
  if (activeSession != &session) Prepare(session);
  if (static_cast<int>(hitTimes.size()) < session.Count()) GrowRadioStage(session);
  UpdateGlobals(session, t);
  // These counters and extremes describe a single frame. The drawing methods add to them or widen
  // them, so they have to start from zero each time.
  AfterHitCount = FlyingCards = HeldRibbons = VisibleSlides = 0;
  HighestFlight = UpFlightScreenTravel = DownFlightScreenTravel = DownFlightLateralDrift = 0;
  IconAttachmentError = HorizontalLandingError = 0;
  DrawBeatBars(t);
  // Forgets last frame's slots while the pool still remembers which notes it held. Otherwise a
  // note no longer drawn would keep its old slot, and a chord bridge could attach to a card that
  // now shows something else. The bounds check covers indices that do not fit the current arrays.
  for (int c = 0; c < previouslyVisible; ++c)
    if (int note = pool[c].noteIndex; note >= 0 && note < static_cast<int>(visualSlots.size())) visualSlots[note] = -1;
  // State changes are stamped before any card is drawn, so a note hit since the last frame starts
  // its exit at age 0 instead of at an age measured from a stale time.
  NoteStates(session, t);
  AdvanceFirstVisible(session, t);
  DrawCards(session, t);
  // Comes after the cards because flights landing in a neighbouring lane and completed chords
  // raise strikes while being drawn, and those should show in the same frame.
  DrawReceptors(session, t);
  RenderImpacts(t);
  RenderRewind(-1);
  FailureCamera();
}

void TikoStage::UpdateGlobals(const RhythmSession& session, double t) {
  auto& globals = engine::Shader::Globals();
  // Only a rise sends a wave; a falling multiplier just lowers the tier.
  if (StageTier < session.Multiplier()) tierWaveAt = t;
  StageTier = session.Multiplier();
  globals.SetFloat(ids::StageTier, static_cast<float>(StageTier));
  double w = t - tierWaveAt;
  TierWaveProgress = w >= 0 && w < 0.85 && !ReducedEffects ? static_cast<float>(w / 0.85) : -1;
  // Maps progress 0 to 1 onto depths from -3 to Travel + 8, so the wave enters and leaves beyond
  // both ends of the lanes. With Travel at 40, half progress gives 22.5. Without a wave the value
  // is parked at -100.
  globals.SetFloat(ids::TierWave,
                   TierWaveProgress < 0 ? -100 : std::min(TierWaveProgress, 1.0f) * (Travel + 8 + 3) - 3);
  RenderComboMoments(t);
  if (MenuPreview) {
    KickPulse = menuEnergy;
  } else if (kickTimes && !kickTimes->empty()) {
    // Finds the latest kick at or before t, which needs the list sorted by time. With kicks at 1.0
    // and 1.5 and t at 1.6, the age is 0.1 s and the pulse about 0.30. Before the first kick there
    // is nothing to decay from, so it stays 0.
    auto after = std::upper_bound(kickTimes->begin(), kickTimes->end(), t);
    KickPulse = after == kickTimes->begin() ? 0 : static_cast<float>(std::exp(-12 * std::max(0.0, t - *(after - 1))));
  } else {
    KickPulse = 0;
  }
  globals.SetFloat(ids::Kick, ReducedEffects ? 0 : KickPulse);
  // Set from the base value each frame, so punches do not accumulate in the field of view.
  if (view) view->fieldOfView = cameraBaseFov + CameraImpulse();
  UpdatePresentationCamera();
  BeatPosition = beats ? BeatTimeline::Position(*beats, t) : 0;
  UpdateSections(t);
  globals.SetFloat(ids::SectionEnergy, sectionEnergy);
  globals.SetFloat(ids::Motion, ReducedEffects ? 0 : 1);
  globals.SetFloat(ids::BeatPosition, static_cast<float>(BeatPosition));
  globals.SetFloat(ids::Flow, Flow);
  double fraction = BeatPosition - std::floor(BeatPosition);
  // Peaks on each beat and has dropped to about 0.018 half-way to the next one. Reduced effects
  // keep a quarter of it.
  globals.SetFloat(ids::Beat, static_cast<float>(std::exp(-8 * fraction)) * (ReducedEffects ? 0.25f : 1));
}

void TikoStage::UpdateSections(double t) {
  // Without sections the last sectionEnergy simply stays in place.
  if (!sections || sections->empty()) {
    ChorusActive = false;
    return;
  }
  const auto& list = *sections;
  while (sectionIndex + 1 < static_cast<int>(list.size()) && list[sectionIndex + 1].start <= t) ++sectionIndex;
  while (sectionIndex > 0 && t < list[sectionIndex].start) --sectionIndex;
  // The index is remembered between frames and walked in both directions, so ordinary playback
  // costs almost nothing and a jump back in time still lands in the right section.
  const SongSection& section = list[sectionIndex];
  float target = section.energy;
  if (MenuPreview) {
    ChorusActive = false;
  } else {
    // The title is folded once per section, not once per frame.
    if (chorusSection != sectionIndex) chorusSection = sectionIndex, sectionChorus = IsChorusOrDrop(&section);
    ChorusActive = sectionChorus;
    if (ChorusActive) target = std::max(target, 0.88f);
  }
  // Limits the change to 0.38 per real second, so a section boundary fades rather than jumps:
  // going from 0.5 to the chorus minimum of 0.88 takes one second.
  float step = 0.38f * engine::Time::UnscaledDelta();
  sectionEnergy += std::clamp(target - sectionEnergy, -step, step);
}

// Records when each note near the stage last changed state. Despite its name, hitTimes covers
// every change, including a hold becoming active and a miss. The loop stops at the first note
// beyond the approach window, which relies on notes being in time order.
void TikoStage::NoteStates(const RhythmSession& session, double t) {
  for (int i = firstVisible; i < session.Count() && session.TimeAt(i) - t <= ApproachSeconds; ++i) {
    NoteState state = session.StateAt(i);
    if (state != previousStates[i]) {
      hitTimes[i] = t;
      previousStates[i] = state;
    }
  }
}

// Moves the start of the per-frame loops past finished notes. The first pending or active note
// blocks it, however old. A settled note is released once it would be 10 units past the line, the
// same limit FrameCard uses, plus one second: with a speed of 20 units per second that is 1.5 s
// after its end.
void TikoStage::AdvanceFirstVisible(const RhythmSession& session, double t) {
  double K = Travel / ApproachSeconds;
  while (firstVisible < session.Count()) {
    NoteState s = session.StateAt(firstVisible);
    if (s == NoteState::Pending || s == NoteState::Active) break;
    if (t < std::max(session.EndAt(firstVisible), session.TimeAt(firstVisible)) + 10 / K + 1.0) break;
    ++firstVisible;
  }
}

void TikoStage::DrawCards(const RhythmSession& session, double t) {
  int c = 0;
  for (int i = firstVisible; i < session.Count(); ++i)
    if (!DrawCard(session, i, t, c)) break;
  // Only slots used last frame but not this one need hiding, so this has to run before
  // previouslyVisible is overwritten.
  HideSlots(c, previouslyVisible);
  previouslyVisible = c;
  // Comes last because bridges need both cards of a chord posed, and because it reads
  // previouslyVisible as this frame's count.
  DrawChordBridges(session);
}

// Returns false once no later note can be visible (or the pool is full).
bool TikoStage::DrawCard(const RhythmSession& session, int i, double t, int& slot) {
  CardFrame f;
  // A skipped note returns true so that the loop goes on to the next one. Only Stop ends it.
  if (CardFate fate = FrameCard(session, i, t, f); fate != CardFate::Draw) return fate == CardFate::Skip;
  if (slot >= PoolSize) {
    // A dense passage needs more cards than the pool holds: draw the first ones, say so once.
    if (!capacityLogged) LogWarning("Visible card capacity exceeded.");
    capacityLogged = true;
    return false;
  }
  if (f.state == NoteState::Hit) ++AfterHitCount;
  Card& card = pool[slot];
  // Lets DrawChordBridges find the card of a chord partner. Only notes that are really drawn get a
  // slot.
  visualSlots[i] = slot;
  card.noteIndex = i;
  // The order matters because each step fills fields of the frame that later ones read: placing
  // sets the position and depth, posing the scale, turn and length, and the glyph and hold pieces
  // build on those.
  PlaceCard(session, t, f);
  PoseCard(card, f);
  float dissolve = ExitCard(session, card, f);
  ColourCard(session, card, f, dissolve);
  DrawGlyph(session, card, f, t);
  DrawHoldPieces(session, card, i, t, f.x, f.z, f.pulse, f.held, f.direction, f.Lz);
  SetActive(card.trail.object, f.flight);
  if (f.flight) DrawTrail(card, f.direction, f.x, f.age);
  ++slot;
  return true;
}

// Whether note i shows a card now, and its state, age and depth when it does.
TikoStage::CardFate TikoStage::FrameCard(const RhythmSession& session, int i, double t, CardFrame& f) const {
  if (i == failureCardIndex || RewindHides(session, i)) return CardFate::Skip;
  double T = session.TimeAt(i);
  if (T < NoteWindowStart || T >= NoteWindowEnd) return CardFate::Skip;
  NoteState s = session.StateAt(i);
  bool settled = s == NoteState::Hit || s == NoteState::Miss;
  if (settled && HideSettled) return CardFate::Skip;
  int peer = chordPeers[i];
  NoteState ps = peer >= 0 ? session.StateAt(peer) : NoteState::Pending;
  // Both cards of a chord use the earlier of their two times, so they travel at exactly the same
  // depth.
  double Tc = peer >= 0 ? std::min(T, session.TimeAt(peer)) : T;
  double D = Tc - t;
  // Notes are in time order, so everything after this one is further away still, and the whole
  // loop can end instead of skipping on.
  if (D > ApproachSeconds) return CardFate::Stop;
  double h = hitTimes[i];
  double age = std::max(0.0, t - h);
  // A hit chord card starts its exit only when both halves are hit. With hits at 10.00 and 10.04,
  // both show an age of 0.06 at 10.10. While the partner is still open the age is held at 0; once
  // the partner is missed, the card ages from its own hit.
  if (s == NoteState::Hit && peer >= 0 && ps != NoteState::Miss) {
    if (ps == NoteState::Hit)
      age = std::max(0.0, t - std::max(h, hitTimes[peer]));
    else
      age = 0;
  }
  const std::string& kind = session.KindAt(i);
  bool hold = RhythmSession::IsHold(kind);
  bool flight = IsGesture(kind) && s == NoteState::Hit && session.GestureCompletedAt(i);
  if (flight && age >= FeedbackMotion::FlightSeconds) return CardFate::Skip;
  bool plainHit = s == NoteState::Hit && !flight;
  if (plainHit && age >= FeedbackMotion::TapSeconds) return CardFate::Skip;
  bool held = hold && s == NoteState::Active;
  float K = Travel / ApproachSeconds;
  // A hit or held card is pinned to the strike line at z 0. All others keep moving and go negative
  // once their time has passed.
  float z = s == NoteState::Hit || held ? 0 : K * static_cast<float>(D);
  bool chordPending = peer >= 0 && ps != NoteState::Miss && s != NoteState::Miss &&
                      (s == NoteState::Pending || ps == NoteState::Pending);
  // Undoes the pinning while either half of the chord is still pending, so the half pressed first
  // keeps pace with its partner instead of stopping at the line alone.
  if (chordPending) z = K * static_cast<float>(D);
  if (session.StopOnMiss && s == NoteState::Pending) z = TikoMissedCardPath::DepartingZ(z);
  bool early = s == NoteState::Miss || (s == NoteState::Active && !hold);
  if (z < -10) return CardFate::Skip;
  // The far edge of the card has passed the deck front, so nothing of it remains to be seen. Other
  // cards may run on until z -10.
  if (early && z + CardDepthAt(z) / 2 <= DeckFront) return CardFate::Skip;
  f = {.i = i,
       .state = s,
       .kind = &kind,
       .direction = session.DirectionAt(i),
       .D = D,
       .age = age,
       .hold = hold,
       .flight = flight,
       .plainHit = plainHit,
       .held = held,
       .z = z};
  return CardFate::Draw;
}

// The card's lane position (a slide's follows its path), depth and glow, and the lane flashes a
// slide under the finger lights.
void TikoStage::PlaceCard(const RhythmSession& session, double t, CardFrame& f) {
  NoteState s = f.state;
  // Contact strength: 1 at the moment of the hit or press, about 0.17 after 0.1 s. It lifts the
  // card slightly and squeezes it in PoseCard.
  f.o = s == NoteState::Hit || s == NoteState::Active ? static_cast<float>(std::exp(-18 * f.age)) : 0;
  f.slide = *f.kind == "slide";
  double C = f.slide && (s == NoteState::Active || s == NoteState::Hit) ? EasedSlideOffset(session, f.i, t) : 0;
  f.lane = session.LaneAt(f.i);
  // Lane centres lie at -1.5, -0.5, 0.5 and 1.5 spacings. A slide that began in lane 1 and has
  // moved half a lane to the right is therefore at x 0.
  f.x = (static_cast<float>(f.lane) - 1.5f + static_cast<float>(C)) * LaneSpacing;
  f.Dz = CardDepthAt(f.z);
  if (f.slide && s == NoteState::Active) {
    int now = session.LaneNow(f.i, t);
    if (now >= 0 && now < 4) flashes[now] = std::max(flashes[now], 0.55f);
    // Looks up to 0.3 s ahead, but not past the end of the slide, and lights the lane it is about
    // to enter more faintly than the current one. DrawReceptors then fades these flashes like any
    // other.
    int next = session.LaneNow(f.i, std::min(session.EndAt(f.i), t + 0.3));
    if (next != now && next >= 0 && next < 4) flashes[next] = std::max(flashes[next], ReducedEffects ? 0.22f : 0.38f);
  }
  f.pulse = FeedbackMotion::HoldPulse(BeatPosition);
  // A hold tick can briefly outshine the beat pulse, but taking the larger of the two means it
  // never weakens it.
  if (f.held && !ReducedEffects)
    f.pulse = std::max(f.pulse, static_cast<float>(std::exp(-14 * (StageNow() - holdTicks[f.lane]))));
}

// A flying card's pose; a sideways flight that reaches its neighbour lane strikes it once.
void TikoStage::PoseFlight(CardFrame& f) {
  FlightPose P = FeedbackMotion::Flight(f.age, f.direction);
  f.S = P.Scale();
  f.q = Quaternion::Euler(P.Pitch(), 0, P.Roll());
  f.position = {f.x + P.X(), P.Y() + 0.09f, P.Z()};
  ++FlyingCards;
  HighestFlight = std::max(HighestFlight, P.Y());
  if (std::abs(f.direction) != 1 || f.age < FeedbackMotion::LaneArrivalSeconds) return;
  int target = f.lane + f.direction;
  HorizontalLandingError = std::max(
      HorizontalLandingError, std::abs(ImpulsePosition(f.direction, f.x, f.age).x - LaneX(static_cast<float>(target))));
  // This runs every frame of the flight, so landed makes the neighbour react only once. A card
  // flicked off the board, such as lane 3 to the right, has no target pad and strikes nothing.
  if (target >= 0 && target < 4 && !landed[f.i]) {
    landed[f.i] = true;
    strikePending[target] = true;
    burstStrength[target] = 0.3f;
    burstDuration[target] = 0.2f;
    burstDirections[target] = {};
  }
}

// The tile's position, turn and size: flying, held (pulsing with the beat) or on its way.
void TikoStage::PoseCard(Card& card, CardFrame& f) {
  f.q = Quaternion::Identity();
  f.S = 1;
  if (f.flight) {
    PoseFlight(f);
  } else if (f.held) {
    f.position = {f.x, 0.09f + 0.031f * f.o + 0.009f * f.pulse, f.z};
  } else {
    f.S = f.plainHit ? FeedbackMotion::TapScale(f.age) : 1;
    f.position = {f.x, 0.09f + 0.031f * f.o, f.z};
  }
  SetActive(card.tile, true);
  card.tile->SetLocalPosition(f.position);
  // The card's own rotation is applied first, then the turn of the flight, so the tile tumbles
  // from its resting orientation.
  card.tile->SetLocalRotation(f.q * card.rotation);
  // A plain hit is pressed flat: half height at an age of 0.06 s, then held at a minimum of 5%.
  // Flying and resting cards are only squeezed a little at contact.
  f.Hf = f.flight     ? 1 - 0.07f * f.o
         : f.plainHit ? std::max(0.05f, 1 - static_cast<float>(f.age) / 0.12f)
                      : 1 - 0.16f * f.o;
  f.Lz = f.Dz * (*f.kind == "small" ? 0.5f : 1);
  // The length is scaled relative to CardDepth, so a resting card at the strike line has scale 1
  // and a small one 0.5.
  card.tile->SetLocalScale({(1 - 0.025f * f.o) * f.S, f.Hf * f.S, f.Lz / CardDepth * f.S});
}

// The exit surface a settled or departing card dissolves on; returns how far it has dissolved.
float TikoStage::ExitCard(const RhythmSession& session, Card& card, const CardFrame& f) {
  float dissolve = 0;
  bool exit;
  if (f.state == NoteState::Hit) {
    dissolve = Smooth(static_cast<float>(f.age / 0.16));
    exit = true;
  } else if (f.state == NoteState::Miss) {
    // A missed card dissolves by position rather than age: the ratio is 0 at the strike line and 1
    // on reaching the deck front, just where FrameCard starts to drop such cards.
    dissolve = Smooth(f.z / DeckFront);
    exit = true;
  } else {
    // A card that is neither hit nor missed changes to the exit surface when its near edge reaches
    // z -1.5, with its dissolve amount still at 0.
    exit = f.z - f.Lz * f.S / 2 <= -1.5f && !KeptWhole(session, f.state);
  }
  SwitchExit(card, exit);
  return dissolve;
}

// The face, rim and glow colours of the card's state; a pending card warms towards gold while a
// late press could still rescue it.
void TikoStage::ColourCard(const RhythmSession& session, Card& card, const CardFrame& f, float dissolve) {
  NoteState s = f.state;
  Color E;
  float r = 0;
  if (s == NoteState::Pending) {
    E = NoteTone(*f.kind);
    r = LateRescueBlend(f.D, session.LateGoodAt(f.i));
    // The warning stays subtle: even at the last moment for a late press, only 30% of the gold is
    // mixed in.
    E = Lerp(E, {1, 0.84f, 0.24f, 1}, std::min(0.3f * r, 1.0f));
  } else if (s == NoteState::Hit) {
    E = {1, 0.94f, 0.76f, 1};
  } else if (s == NoteState::Miss) {
    E = {0.12f, 0.105f, 0.09f, 1};
  } else {
    E = Lerp(NoteTone(*f.kind), cosmeticAccent, 0.22f);
  }
  if (f.held) E = Lerp(E, {1, 0.93f, 0.66f, 1}, std::clamp(f.pulse * (ReducedEffects ? 0.1f : 0.45f), 0.0f, 1.0f));
  Color rim = MoltenNotes() ? (s == NoteState::Active ? Color{1, 0.8f, 0.42f, 1} : Color{0.78f, 0.44f, 0.12f, 1})
                            : Lerp(graphite, cosmeticAccent, 0.68f);
  rim = Lerp(rim, gold, std::clamp(0.08f * r, 0.0f, 1.0f));
  if (StageTier == 5 && s != NoteState::Miss)
    rim = Lerp(rim, {1, 0.82f, 0.43f, 1}, ReducedEffects ? 0.48f : std::clamp(0.7f + 0.22f * KickPulse, 0.0f, 1.0f));
  Color face = s == NoteState::Hit ? Color{1, 0.946f, 0.778f, 1} : E;
  float glow = s == NoteState::Hit      ? 0.85f
               : s == NoteState::Active ? (MoltenNotes() ? 0.32f + 0.1f * f.pulse : 0.1f + 0.055f * f.pulse)
                                        : 0;
  // The sheen crosses the face once, over 0.58 s for a flying card and 0.24 s for a plain hit.
  // Every other state passes -1.
  float sheen = s == NoteState::Hit ? static_cast<float>(f.age / (f.flight ? 0.58 : 0.24)) : -1;
  for (std::size_t part = 0; part < card.faces.size(); ++part) {
    // Parts numbered 0 get a fixed dark colour and parts numbered 1 the rim. Only the remaining
    // ones carry the note colour, its glow and the sheen. SwitchExit splits the materials along
    // the same numbers.
    if (card.parts[part] == 0)
      SetColor(card.faces[part], {0.012f, 0.018f, 0.021f, 1}, 0.04f, 0, -1, dissolve);
    else if (card.parts[part] == 1)
      SetColor(card.faces[part], rim, 0.04f, 0, -1, dissolve);
    else
      SetColor(card.faces[part], face, noteStyle.Metallic, glow, sheen, dissolve);
  }
}

// The glyph on a gesture or hold card (riding the card, or flying off with a flicked one), and
// the release arrow a hold-swipe shows as its end nears.
void TikoStage::DrawGlyph(const RhythmSession& session, Card& card, const CardFrame& f, double t) {
  const std::string& kind = *f.kind;
  int d = f.direction;
  bool glyphKind = IsGesture(kind) || f.hold;
  bool solid = !f.plainHit;
  // A plain hit loses its glyph at once, while a flicked one keeps it for the whole flight. A card
  // still on its way shows it until the deck front, or beyond when it is kept whole.
  bool showGlyph = glyphKind && (f.flight || (solid && (f.z > DeckFront || KeptWhole(session, f.state))));
  SetActive(card.icon.object, showGlyph);
  if (!showGlyph) {
    SetActive(card.releaseIcon.object, false);
    return;
  }
  // Crossfades the two glyphs of a held hold-swipe: the hold icon gets an alpha of 1 - b, the
  // release arrow b.
  float b = f.state == NoteState::Active && kind == "hold_swipe" ? HoldReleaseBlend(session.EndAt(f.i), t) : 0;
  auto arrow = d == 2 ? upIcon : d == -2 ? downIcon : swipeIcon;
  // A hold-swipe shows the hold icon until it is flicked and only then turns into an arrow.
  auto mesh = f.slide ? slideIcon : (f.hold && !f.flight) || !IsGesture(kind) ? holdIcon : arrow;
  if (card.icon.filter->GetMesh() != mesh) card.icon.filter->SetMesh(mesh);
  // In flight the glyph follows its own impulse path and separates from the tile. Otherwise it
  // sits on the tile's top face, with the offset turned and scaled along with the card.
  Vector3 at = f.flight ? ImpulsePosition(d, f.x, f.age) : f.position + f.q * Vector3{0, f.S * f.Hf * 0.223f, 0};
  // There is a single sideways arrow, so a flick to the left turns it by 180 degrees. Up and down
  // have their own meshes.
  Quaternion turn = IsGesture(kind) && d == -1 ? f.q * Quaternion::Euler(0, 180, 0) : f.q;
  card.icon.object->SetLocalPosition(at);
  card.icon.object->SetLocalRotation(turn);
  FlightPose I = FeedbackMotion::Impulse(f.age, d);
  card.icon.object->SetLocalScale(
      f.flight ? Vector3{I.Scale(), 1, I.Scale()}
               : Vector3{(IsGesture(kind) ? 1.2f : 1.08f) * f.S, f.S, std::min(f.Lz * 0.72f, 1.65f) * f.S});
  Color glyph = f.flight        ? Lerp(cosmeticAccent, ivory, 0.45f)
                : MoltenNotes() ? Color{0.11f, 0.055f, 0.02f, 1}
                                : Color{1, 1, 1, 1} + (cosmeticAccent - Color{1, 1, 1, 1}) * 0.18f;
  glyph.a = 1 - b;
  SetColor(card.icon.face, glyph, 0, f.flight ? 0.8f * I.Light() : 0, -1, 0);
  IconAttachmentError = std::max(IconAttachmentError, Vector3::Distance(card.icon.object->LocalPosition(), at));
  if (f.flight && view && std::abs(d) == 2) MeasureFlight(f, at);
  SetActive(card.releaseIcon.object, b > 0);
  if (b <= 0) return;
  if (card.releaseIcon.filter->GetMesh() != arrow) card.releaseIcon.filter->SetMesh(arrow);
  // The small lift keeps the arrow above the icon it fades over, so the two do not compete for the
  // same depth.
  card.releaseIcon.object->SetLocalPosition(at + Vector3{0, 0.003f, 0});
  card.releaseIcon.object->SetLocalRotation(turn);
  card.releaseIcon.object->SetLocalScale({1.2f, 1, 1.35f});
  SetColor(card.releaseIcon.face, {graphite.r, graphite.g, graphite.b, b}, 0, 0, -1, 0);
}

// How far an upward or downward flicked glyph travels on screen, and how far a downward one
// drifts sideways.
void TikoStage::MeasureFlight(const CardFrame& f, Vector3 at) {
  float travel = view->WorldToViewportPoint(at).y - view->WorldToViewportPoint({f.x, 0.313f, 0}).y;
  if (f.direction > 0) {
    UpFlightScreenTravel = std::max(UpFlightScreenTravel, travel);
  } else {
    DownFlightScreenTravel = std::min(DownFlightScreenTravel, travel);
    DownFlightLateralDrift = std::max(DownFlightLateralDrift, std::abs(f.position.x - f.x));
  }
}

// In a run that stops at the first miss a pending card eases away past the deck front whole, until
// a miss breaks the run: from then on the deck front cuts the cards again.
bool TikoStage::KeptWhole(const RhythmSession& session, NoteState state) const {
  return state == NoteState::Pending && session.StopOnMiss && !(missedCard && missedCard->Visible());
}

void TikoStage::SwitchExit(Card& card, bool exit) {
  // Materials are exchanged only when the state really changes. This relies on exitSurface always
  // matching what the faces carry, so materials should not be set elsewhere without updating it.
  if (card.exitSurface == exit) return;
  card.exitSurface = exit;
  for (std::size_t f = 0; f < card.faces.size(); ++f)
    card.faces[f]->SetSharedMaterial(card.parts[f] < 2 ? (exit ? cardRimExit : cardRim)
                                                       : (exit ? ceramicExit : ceramic));
}

void TikoStage::DrawHoldPieces(const RhythmSession& session, Card& card, int i, double t, float x, float z, float pulse,
                               bool held, int d, float Lz) {
  const std::string& kind = session.KindAt(i);
  NoteState s = session.StateAt(i);
  bool show = RhythmSession::IsHold(kind) && s != NoteState::Hit && s != NoteState::Miss;
  bool slide = kind == "slide", holdSwipe = kind == "hold_swipe";
  float K = Travel / ApproachSeconds;
  // The ribbon never starts before the strike line, so during a hold it gets shorter as its end
  // approaches.
  float start = std::max(z, 0.0f);
  double T = session.TimeAt(i), endTime = session.EndAt(i);
  // Capped at Travel so a long hold stops at the far end of the lanes. At 20 units per second with
  // Travel at 40, an end 1.5 s away lies at 30, while one 5 s away is drawn at 40 until it comes
  // closer.
  float endTravel = std::min(Travel, K * static_cast<float>(endTime - t));
  float end = std::max(start, endTravel), length = std::max(0.01f, end - start);
  bool active = s == NoteState::Active;
  SetActive(card.finish.object, show && holdSwipe);
  SetActive(card.finishInset.object, show && holdSwipe);
  SetActive(card.tail.object, show && !slide && start < end);
  SetActive(card.slide.object, show && slide && start < end);
  SetActive(card.cap.object, show);
  SetActive(card.aura.object, show && held && !ReducedEffects);
  // The switches above have already hidden every piece, so a note that is not an open hold leaves
  // nothing behind from the slot's previous user.
  if (!show) return;
  Piece& ribbon = slide ? card.slide : card.tail;
  // The lower bound of 1 ms prevents a division by zero for a hold without length.
  float progress = std::clamp(static_cast<float>((t - T) / std::max(0.001, endTime - T)), 0.0f, 1.0f);
  if (start < end) {
    if (!slide) {
      card.tail.object->SetLocalPosition({x, 0.238f, (start + end) / 2});
      card.tail.object->SetLocalScale({1.08f, 1, length});
    } else {
      DrawSlideRibbon(session, card, i, t, start, end);
      ++VisibleSlides;
    }
    Upload(ribbon, {{ids::Active, active ? 1.0f : 0.0f},
                    {ids::SongTime, static_cast<float>(t)},
                    {ids::Length, length},
                    {ids::Start, start},
                    {ids::Progress, progress},
                    {ids::Pulse, pulse},
                    {ids::Comet, slide ? 1.0f : 0.0f}});
  }
  if (holdSwipe) {
    float depth = CardDepthAt(endTravel);
    card.cap.object->SetLocalPosition({x, 0.34f, endTravel});
    card.cap.object->SetLocalScale({1.16f, 1, depth});
    SetColor(card.cap.face, gold, 0.65f, active ? 0.15f : 0, -1, 0);
    // Slightly smaller and 0.003 higher than the gold cap, so the cap shows as a border around it.
    // The arrow goes higher still.
    card.finishInset.object->SetLocalPosition({x, 0.343f, endTravel});
    card.finishInset.object->SetLocalScale({1.04f, 1, depth - 0.16f});
    SetColor(card.finishInset.face, {0.065f, 0.085f, 0.092f, 1}, 0.35f, 0, -1, 0);
    auto arrow = d == 2 ? upIcon : d == -2 ? downIcon : swipeIcon;
    if (card.finish.filter->GetMesh() != arrow) card.finish.filter->SetMesh(arrow);
    card.finish.object->SetLocalPosition({x, 0.35f, endTravel});
    card.finish.object->SetLocalRotation(d == -1 ? Quaternion::Euler(0, 180, 0) : Quaternion::Identity());
    card.finish.object->SetLocalScale({1.22f, 1, 1.35f});
    SetColor(card.finish.face, Lerp(ivory, {1, 1, 1, 1}, 0.45f), 0, active ? 0.28f : 0.14f, -1, 0);
  } else {
    // The cap of a slide belongs in the lane where the path ends, not at the card's current x.
    float capX =
        slide ? LaneX(static_cast<float>(session.LaneAt(i)) + static_cast<float>(session.SlideOffsetAt(i, endTime)))
              : x;
    card.cap.object->SetLocalPosition({capX, 0.25f, endTravel});
    card.cap.object->SetLocalScale({1.02f, 1, 0.28f});
    if (active)
      SetColor(card.cap.face, Lerp(gold, ivory, std::clamp(0.25f * pulse, 0.0f, 1.0f)), 0.65f, 0.12f, -1, 0);
    else
      SetColor(card.cap.face, ivory, 0.65f, 0, -1, 0);
  }
  if (active) {
    ++HeldRibbons;
    if (!ReducedEffects) {
      card.aura.object->SetLocalPosition({x, 0.345f, 0});
      card.aura.object->SetLocalScale({1.48f, 1, Lz * 1.3f});
      Upload(card.aura, {{ids::Active, 1}, {ids::Pulse, pulse}, {ids::Progress, progress}});
    }
  }
}

// Builds the curved ribbon as 81 cross sections between start and end, each with a left and a
// right vertex, 162 in all.
void TikoStage::DrawSlideRibbon(const RhythmSession& session, Card& card, int i, double t, float start, float end) {
  float K = Travel / ApproachSeconds;
  int L = session.LaneAt(i);
  std::array<Vector3, 81> centres;
  for (int j = 0; j <= 80; ++j) {
    float zj = start + (end - start) * static_cast<float>(j) / 80;
    // Turns a depth back into the moment at which that point reaches the strike line. At 20 units
    // per second, a point at z 10 shows the path's offset half a second from now.
    float x =
        (static_cast<float>(L) - 1.5f + static_cast<float>(EasedSlideOffset(session, i, zj / K + t))) * LaneSpacing;
    centres[j] = {x, 0.238f, zj};
  }
  for (int j = 0; j <= 80; ++j) {
    // The direction is taken between the two neighbouring points, or from one side only at the
    // ends.
    Vector3 dir = centres[std::min(j + 1, 80)] - centres[std::max(j - 1, 0)];
    float nx = dir.x, nz = dir.z;
    float squared = nx * nx + nz * nz;
    // With start and end almost equal the direction has no usable length, so the ribbon is taken
    // to run straight ahead rather than dividing by nearly zero.
    if (squared < 1e-8f) nx = 0, nz = 1, squared = 1;
    float len = std::sqrt(squared);
    if (len > 1e-5f) nx /= len, nz /= len;
    // Offsetting at right angles to the path, not simply along x, keeps the ribbon the same width
    // where it bends.
    card.slideVertices[2 * j] = {centres[j].x - 0.702f * nz, 0.238f, centres[j].z + 0.702f * nx};
    card.slideVertices[2 * j + 1] = {centres[j].x + 0.702f * nz, 0.238f, centres[j].z - 0.702f * nx};
  }
  card.slideMesh->SetVertices(std::span<const Vector3>(card.slideVertices));
  card.slideMesh->RecalculateBounds();
  // The vertices already hold stage coordinates, so any other position would shift the ribbon
  // twice.
  card.slide.object->SetLocalPosition({0, 0, 0});
}

void TikoStage::DrawTrail(Card& card, int d, float x, double age) {
  for (int k = 0; k <= 8; ++k) {
    // Samples the glyph's path over the last 0.14 s: k = 0 is the oldest point, k = 4 lies 0.07 s
    // back and k = 8 is the glyph itself. Clamping at 0 lets the trail grow out of the start
    // instead of reaching behind it.
    double ak = std::max(0.0, age - 0.14 * (1 - k / 8.0));
    Vector3 centre = ImpulsePosition(d, x, ak);
    float half = (0.06f + 0.015f * static_cast<float>(k)) * FeedbackMotion::Impulse(ak, d).Scale();
    // The width is laid across the direction of travel: along x for up and down flicks, along z
    // for sideways ones.
    Vector3 offset = std::abs(d) == 2 ? Vector3{half, 0, 0} : Vector3{0, 0, half};
    card.trailVertices[2 * k] = centre - offset;
    card.trailVertices[2 * k + 1] = centre + offset;
  }
  card.trailMesh->SetVertices(std::span<const Vector3>(card.trailVertices));
  card.trailMesh->RecalculateBounds();
  Upload(card.trail, {{ids::Strength, 1 - std::clamp(static_cast<float>(age / 0.58), 0.0f, 1.0f)}});
}

void TikoStage::DrawChordBridges(const RhythmSession& session) {
  int used = 0;
  for (int c = 0; c < previouslyVisible; ++c) {
    int i = pool[c].noteIndex;
    int p = i >= 0 ? chordPeers[i] : -1;
    // Handles each pair once, from the lower index, and also drops notes without a peer, since -1
    // is below every index. A partner without a slot has no card to connect to.
    if (p <= i || visualSlots[p] < 0) continue;
    NoteState s1 = session.StateAt(i), s2 = session.StateAt(p);
    if (s1 == NoteState::Miss || s2 == NoteState::Miss) continue;
    float a = 0;
    if (s1 == NoteState::Hit && s2 == NoteState::Hit) {
      // Both halves stay hit for several frames, so this flag makes the strikes, the count and the
      // event happen only once per chord.
      if (!chordStruck[i]) {
        chordStruck[i] = true;
        chordFlash[i] = StageNow();
        ++ChordImpulses;
        Strike(session.LaneAt(i), false, false, 0, Grade::PerfectPlus, false);
        Strike(session.LaneAt(p), false, false, 0, Grade::PerfectPlus, false);
        ChordStruck.Raise();
      }
      a = static_cast<float>(std::exp(-18 * (StageNow() - chordFlash[i])));
    }
    engine::Object* first = pool[c].tile;
    engine::Object* second = pool[visualSlots[p]].tile;
    float z1 = first->LocalPosition().z;
    // Checked after the strike above, so a chord still sounds its effects when its cards are past
    // the deck front or every bridge is taken.
    if (z1 <= DeckFront || used >= BridgeCount) continue;
    float x1 = first->LocalPosition().x, x2 = second->LocalPosition().x;
    // Removes the shrinking with distance from the cards' length and leaves only their own size,
    // so a chord with a small card gets a bridge at half thickness.
    float f = std::min(first->LocalScale().z, second->LocalScale().z) / (CardDepthAt(z1) / CardDepth);
    Piece& bridge = chordBridges[used++];
    SetActive(bridge.object, true);
    bridge.object->SetLocalPosition({(x1 + x2) / 2, 0.14f, z1});
    bridge.object->SetLocalScale({std::abs(x1 - x2), 0.028f * f, 0.065f * f});
    float m = std::min(a, 1.0f);
    // The flash turns the gold nearly white. The alpha fades the bridge out between z -1.5 and
    // -1.72.
    Color color{gold.r + (1 - gold.r) * m, gold.g + (0.98f - gold.g) * m, gold.b + (0.86f - gold.b) * m,
                0.9f * f * Smooth((z1 + 1.72f) / 0.22f)};
    SetColor(bridge.face, color, 0.65f, 0.15f + 0.8f * a, -1, 0);
  }
  for (int b = used; b < previousBridges; ++b) SetActive(chordBridges[b].object, false);
  previousBridges = used;
  VisibleChordBridges = used;
}

void TikoStage::DrawReceptors(const RhythmSession& session, double t) {
  float delta = engine::Time::UnscaledDelta();
  bool studio = padStyle.Id == "studio";
  auto color = [](const Rgba& c) { return Color{c.r, c.g, c.b, c.a}; };
  float bestQ = 2, bestStrength = 0;
  ActiveBursts = 0;
  for (int lane = 0; lane < 4; ++lane) {
    float x = LaneX(static_cast<float>(lane));
    // Turns a pending strike into a start time on the same visual clock that the ages below are
    // measured with.
    if (strikePending[lane]) strikes[lane] = t, strikePending[lane] = false;
    // Drops by 4 per second, so a full flash is gone after a quarter of a second.
    flashes[lane] = SettleContact(std::max(0.0f, flashes[lane] - 4 * delta));
    bool held = !MenuPreview && session.LaneHeld(lane);
    float target = MenuPreview ? menuEnergy * (ReducedEffects ? 0.2f : 0.48f) : held ? 1 : flashes[lane];
    float floor = std::max(completionLight, EntrancePadLight(lane));
    float goal = std::max(floor, target);
    // Moves a share of the way to the goal that depends on the frame time, so the response is the
    // same at any frame rate. At 60 frames per second it covers about 26% of the gap per frame.
    motions[lane] =
        SettleContact(motions[lane] + (goal - motions[lane]) * std::clamp(1 - std::exp(-18 * delta), 0.0f, 1.0f));
    float stroke = ReceptorStroke(t - strikes[lane], held, ReducedEffects);
    if (pads[lane]) pads[lane]->SetLocalPosition({x, -stroke, 0});
    float m = std::clamp(motions[lane], 0.0f, 1.0f);
    Color accent = color(padStyle.Accent);
    for (std::size_t r = 0; r < padFaces[lane].size(); ++r) {
      Color c;
      if (padTrims[lane][r]) {
        c = Lerp(studio ? Color{0.8f, 0.58f, 0.3f, 1} : accent, accent, m);
      } else {
        Color base = color(padStyle.Tap);
        if (lane == 1 || lane == 2) base = base + Color{0.018f, 0.012f, 0.006f, 0};
        c = studio ? Lerp(base, {1, 0.68f, 0.34f, 1}, std::clamp(m * 0.85f, 0.0f, 1.0f))
                   : Lerp(base, accent * 0.22f, m);
      }
      SetColor(padFaces[lane][r], c, padStyle.Metallic, motions[lane] * (studio ? 0.55f : 0.22f), -1, 0);
    }
    Piece& plate = zones[lane][2];
    if (plate.object) {
      plate.object->SetLocalPosition({x, 0.266f - stroke, 0});
      // The plate is uploaded only when its strength has changed, so pads at rest cost nothing.
      if (zoneStrength[lane] != motions[lane]) {
        zoneStrength[lane] = motions[lane];
        Upload(plate, {{ids::Strength, motions[lane]}});
      }
    }
    // Progress of the burst from 0 to 1. The duration varies by cause: 0.42 s after a completed
    // hold, 0.2 s for a card landing from the side, 0.3 s otherwise.
    float q = static_cast<float>((t - strikes[lane]) / burstDuration[lane]);
    bool live = q >= 0 && q < 1;
    SetActive(bursts[lane].object, live);
    SetActive(impactTails[lane].object, live && !ReducedEffects);
    if (!live) continue;
    ++ActiveBursts;
    block.Clear();
    block.SetFloat(ids::Mode, 0);
    block.SetFloat(ids::Progress, q);
    block.SetFloat(ids::Strength, burstStrength[lane] * (ReducedEffects ? 0.55f : 1));
    block.SetFloat(ids::Grade, burstGrades[lane]);
    block.SetVector(ids::Direction, burstDirections[lane]);
    bursts[lane].face->SetPropertyBlock(block);
    if (!ReducedEffects) {
      float g = StageTier == 5 && burstGrades[lane] == 2 ? 1.55f : 1;
      // The tail reuses the block just filled for the burst and replaces only the strength and the
      // mode, so progress, grade and direction carry over. This must stay after the burst has
      // received its block.
      block.SetFloat(ids::Strength, g * burstStrength[lane]);
      block.SetFloat(ids::Mode, 1);
      impactTails[lane].face->SetPropertyBlock(block);
      impactTails[lane].object->SetLocalPosition({x, 0.34f + 0.42f * q * g, 2.3f + 1.5f * q * g});
    }
    // The burst with the least progress drives the shared impact line. The starting value of 2
    // lies above any live burst, so without one the line stays off.
    if (q < bestQ) bestQ = q, bestStrength = burstStrength[lane];
  }
  SetActive(impactLine.object, bestQ < 1);
  if (bestQ < 1)
    Upload(impactLine,
           {{ids::Mode, 2}, {ids::Progress, bestQ}, {ids::Strength, bestStrength * (ReducedEffects ? 0.35f : 1)}});
}

namespace {

// The vertices [from, to) of a pooled mesh stream that changed this frame.
struct ChangedRange {
  // A single span, so changes at 3 and 20 give 18 vertices, including the unchanged ones between
  // them. Equal ends mean nothing has changed.
  std::size_t from = 0, to = 0;
  void Add(std::size_t first, std::size_t count) {
    // The first change has to set the start; otherwise the minimum below would keep it at 0 and
    // every upload would begin with vertex 0.
    if (from == to) from = first, to = first;
    from = std::min(from, first);
    to = std::max(to, first + count);
  }
  std::size_t Count() const { return to - from; }
};

// Stores the value, widening the range when it differs.
template <class T>
void Store(T& slot, const T& value, std::size_t index, ChangedRange& changed) {
  if (slot == value) return;
  slot = value;
  changed.Add(index, 1);
}

}  // namespace

void TikoStage::DrawBeatBars(double t) {
  int bars = 0;
  ChangedRange moved, recoloured;
  if (beats && !beats->empty() && Travel > 0) {
    float K = Travel / ApproachSeconds;
    const auto& list = *beats;
    // Starts 4 units behind the strike line and finds the first bar by binary search, so a long
    // song costs no more than a short one. The beats must be sorted.
    auto first = std::lower_bound(list.begin(), list.end(), t - 4 / K);
    float opacity = BeatBarOpacity();
    for (auto it = first; it != list.end() && bars < BeatBarCount; ++it) {
      float zb = static_cast<float>((*it - t) * K);
      if (zb > Travel + 4) break;
      // Counted from the start of the song's list, not from the first visible bar, so the emphasis
      // stays with the same beats as they scroll.
      bool fourth = (it - list.begin()) % 4 == 0;
      float h = fourth ? 0.055f : 0.035f;
      Color c = fourth || MenuPreview ? Color{0.88f, 0.7f, 0.4f, (fourth ? 1.65f : 1) * opacity}
                                      : Color{0.69f, 0.77f, 0.78f, ReducedEffects ? 0.085f : 0.19f};
      engine::Color32 c32 = engine::Color32::From(c);
      // Each bar owns four consecutive vertices, so bar 3 fills 12 to 15. The index list below is
      // built on the same layout.
      auto v = static_cast<std::size_t>(bars) * 4;
      const Vector3 corners[4] = {
          {-2.57f, 0.062f, zb - h}, {2.57f, 0.062f, zb - h}, {-2.57f, 0.062f, zb + h}, {2.57f, 0.062f, zb + h}};
      for (std::size_t k = 0; k < 4; ++k) {
        Store(beatVertices[v + k], corners[k], v + k, moved);
        Store(beatColors[v + k], c32, v + k, recoloured);
      }
      ++bars;
    }
  }
  if (beatMesh) {
    // Only the bars that moved or changed colour travel to the GPU; a still stage sends nothing.
    if (moved.Count() > 0)
      beatMesh->SetVertices(moved.from, std::span<const Vector3>(beatVertices).subspan(moved.from, moved.Count()));
    if (recoloured.Count() > 0)
      beatMesh->SetColors32(recoloured.from,
                            std::span<const engine::Color32>(beatColors).subspan(recoloured.from, recoloured.Count()));
    // Moving bars change only vertices. The triangles are set again when the number of bars
    // differs from last frame or the mesh has none yet, so VisibleBeatBars must not be updated
    // before this test.
    if (bars != VisibleBeatBars || beatMesh->GetTriangles(0).empty()) {
      // Built once for the largest number of bars. Each upload takes just the leading six indices
      // per visible bar, which leaves old vertices beyond them undrawn.
      static const std::vector<std::uint32_t> indices = [] {
        std::vector<std::uint32_t> all;
        for (std::uint32_t k = 0; k < BeatBarCount; ++k)
          all.insert(all.end(), {4 * k, 4 * k + 2, 4 * k + 1, 4 * k + 2, 4 * k + 3, 4 * k + 1});
        return all;
      }();
      beatMesh->SetTriangles(std::span<const std::uint32_t>(indices).first(static_cast<std::size_t>(bars) * 6), 0,
                             false);
    }
  }
  BeatVerticesUploaded = static_cast<int>(moved.Count());
  VisibleBeatBars = bars;
}

}  // namespace tiko
