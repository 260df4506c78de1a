// The stage's side of a stopping miss: the missed note's card leaves the pool and plays as a
// missed card of its own, every stage colour dims and the camera holds its rest pose with a
// short shake at the break.

#include <algorithm>
#include <cmath>

#include "core/motion/TikoMissedCardPath.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "game/stage/StageIds.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"

namespace tiko {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using stage::Smooth;

// Creates one reusable missed card on the first request and drives its start, pose, gathering and
// clearing for the stage. BeginMissedCard hands it the pooled tile's pose and colours, or ones
// worked out from song time when no tile is available. RenderMissedCard then poses it by age and
// derives the dim and the camera framing from that same age. MarkFailure runs the lane spotlight
// alongside, and a negative lane there also clears the card. Every request through this accessor
// refreshes Molten, so the flag follows the current note style.
TikoMissedCard& TikoStage::MissedCard() {
  if (!missedCard) missedCard = std::make_unique<TikoMissedCard>(root);
  missedCard->Molten = MoltenNotes();
  return *missedCard;
}

// Swipe directions 2 and -2 pick the up and down icons, and every other direction uses the shared
// swipe icon. A kind that matches nothing yields null, so the card is begun without a glyph.
std::shared_ptr<engine::Mesh> TikoStage::GlyphOf(const std::string& kind, int direction) const {
  if (kind == "slide") return slideIcon;
  if (RhythmSession::IsHold(kind)) return holdIcon;
  if (kind == "swipe") return direction == 2 ? upIcon : direction == -2 ? downIcon : swipeIcon;
  return nullptr;
}

// Zeroes both outputs before any check, so a false return leaves zeros rather than stale values.
// The slot has its own range check because a note may have no pooled card.
bool TikoStage::TryCardPose(int note, Vector3& position, Vector3& scale) const {
  position = scale = Vector3::Zero();
  if (note < 0 || note >= static_cast<int>(visualSlots.size())) return false;
  int slot = visualSlots[note];
  if (slot < 0 || slot >= static_cast<int>(pool.size()) || !pool[slot].tile) return false;
  position = pool[slot].tile->LocalPosition();
  scale = pool[slot].tile->LocalScale();
  return true;
}

// Returns the card's duration, or 0 for an index outside the session, in which case any earlier
// missed card is cleared as well.
float TikoStage::BeginMissedCard(const RhythmSession& session, int index, double songTime) {
  TikoMissedCard& card = MissedCard();
  if (index < 0 || index >= session.Count()) {
    ClearMissedCard();
    return 0;
  }
  double t = session.TimeAt(index);
  int peer = index < static_cast<int>(chordPeers.size()) ? chordPeers[index] : -1;
  // Notes of a chord are placed by the earlier of the two times: with 10.00 and 10.02 both use
  // 10.00.
  if (peer >= 0) t = std::min(t, session.TimeAt(peer));
  float K = Travel / ApproachSeconds;
  float z = TikoMissedCardPath::DepartingZ(K * static_cast<float>(t - songTime));
  int lane = session.LaneAt(index);
  const std::string& kind = session.KindAt(index);
  Vector3 position, scale;
  bool pooled = TryCardPose(index, position, scale);
  if (!pooled) {
    position = {LaneX(static_cast<float>(lane)), 0.09f, z};
    // The fallback height scale runs from 0.78 at z = Travel to 1.08 at z = 0, so halfway along it
    // is 0.93.
    scale = {1, 0.78f + (1.08f - 0.78f) * stage::Clamp01(1 - z / Travel), 1};
  }
  Color tone = NoteTone(kind), rim = graphite;
  // Colours are copied from the visible faces only while the note is not yet in the Miss state;
  // otherwise NoteTone and graphite stand. Indexing the pool relies on pooled, since TryCardPose
  // has then already checked the slot. Faces and parts are parallel arrays, and the last match for
  // part 3 or part 1 wins.
  if (pooled && session.StateAt(index) != NoteState::Miss) {
    const Card& shown = pool[visualSlots[index]];
    for (std::size_t f = 0; f < shown.faces.size(); ++f) {
      auto style = styles.find(shown.faces[f]);
      if (style == styles.end()) continue;
      if (shown.parts[f] == 3) tone = style->second.color;
      if (shown.parts[f] == 1) rim = style->second.color;
    }
  }
  // Dropping the rewind state here keeps an earlier rewind from carrying over into the new card.
  failureCardIndex = index;
  rewindCardIndex = -1;
  rewindStartedAt = -100;
  lastRewindProgress = 0;
  rewindPreviewOverride = -1;
  card.Begin(position, scale, K, tone, ReducedEffects, GlyphOf(kind, session.DirectionAt(index)),
             session.DirectionAt(index), rim);
  ClearHitPresentation();
  return card.Duration();
}

// Resets the per-lane hit feedback to idle, with -100 as the idle time stamp. The impact ring is
// separate and is not touched here.
void TikoStage::ClearHitPresentation() {
  completionLight = 0;
  punchTime = -100;
  perfectLineAt = -100;
  for (int lane = 0; lane < 4; ++lane) {
    strikePending[lane] = false;
    strikes[lane] = -100;
    flashes[lane] = 0;
    SetActive(bursts[lane].object, false);
    SetActive(impactTails[lane].object, false);
  }
}

void TikoStage::RenderMissedCard(float age) {
  if (missedCard) missedCard->Pose(age);
  // The dim is recomputed from age on each call, while the framing takes a maximum and so can only
  // rise until ClearMissedCard zeroes it. The 0.15 floor prevents a division by zero when there is
  // no card and the exit time is 0.
  failureDim = 0.27f * Smooth(age / 0.42f);
  failureFraming = std::max(failureFraming, Smooth(age / std::max(MissedCardExitSeconds(), 0.15f)));
  FailureCamera();
}

void TikoStage::FailureCamera() {
  // The framing value acts as a gate, not a blend weight: once above zero, the full rest pose is
  // applied.
  if (failureFraming <= 0 || !view) return;
  float a = 0;
  if (missedCard && missedCard->Breaking() && !missedCard->Rewinding() && !ReducedEffects)
    a = 0.055f * std::exp(-11 * (missedCard->Age() - missedCard->ExitSeconds()));
  float age = missedCard ? missedCard->Age() : 0;
  // The offset is added to the stored base position rather than the current one, so shaking never
  // accumulates into drift.
  view->Owner().SetPosition(cameraBasePosition +
                            Vector3{a * std::sin(83 * age), 0.7f * a * std::sin(67 * age + 1.3f), 0});
  view->Owner().SetRotation(Quaternion::Euler(25, 0, 0));
  view->fieldOfView = cameraBaseFov;
}

// Ignores the framing gate, so it still restores the camera after ClearMissedCard has zeroed the
// framing.
void TikoStage::RestCamera() {
  if (!view) return;
  view->Owner().SetPosition(cameraBasePosition);
  view->Owner().SetRotation(Quaternion::Euler(25, 0, 0));
  view->fieldOfView = cameraBaseFov;
}

void TikoStage::GatherMissedCard(float startAge, float seconds, Vector3 worldTarget) {
  if (missedCard) missedCard->Gather(startAge, seconds, worldTarget);
}

void TikoStage::ClearMissedCard() {
  rewindStartedAt = -100;
  failureCardIndex = rewindCardIndex = -1;
  lastRewindProgress = 0;
  rewindPreviewOverride = -1;
  if (missedCard) missedCard->Clear();
  failureDim = failureFraming = 0;
  RestCamera();
}

void TikoStage::MarkFailure(int lane) {
  if (lane < 0) ClearMissedCard();
  // The marker is built once, even if the first call has a negative lane, and is then only shown,
  // hidden and moved.
  if (!failedMarker) {
    Piece marker = Plane("Missed card spotlight", RoundedPlane());
    failureMaterial = std::make_shared<engine::Material>(engine::Resources::LoadShader("Tiko/Failure"));
    marker.face->SetSharedMaterial(failureMaterial);
    failedMarker = marker.object;
  }
  SetActive(failedMarker, lane >= 0);
  if (lane < 0) return;
  failedMarker->SetLocalPosition({LaneX(static_cast<float>(lane)), 0.278f, 0});
  failedMarker->SetLocalScale({1.18f, 1, CardDepth});
  FailurePulse(0);
}

void TikoStage::FailurePulse(float progress) {
  if (failureMaterial) failureMaterial->Properties().SetFloat(ids::Progress, stage::Clamp01(progress));
}

// A rewinding card counts as not visible here, even if the card itself reports that it is.
bool TikoStage::MissedCardVisible() const { return missedCard && missedCard->Visible() && !missedCard->Rewinding(); }
bool TikoStage::MissedCardCleared() const { return missedCard && missedCard->Cleared(); }
bool TikoStage::MissedCardBreaking() const { return missedCard && missedCard->Breaking(); }
float TikoStage::MissedCardBreakProgress() const { return missedCard ? missedCard->BreakProgress() : 0; }
float TikoStage::MissedCardAge() const { return missedCard ? missedCard->Age() : 0; }
float TikoStage::MissedCardDuration() const { return missedCard ? missedCard->Duration() : 0; }
float TikoStage::MissedCardExitSeconds() const { return missedCard ? missedCard->ExitSeconds() : 0; }
float TikoStage::MissedCardZ() const { return missedCard ? missedCard->CentreZ() : 0; }
int TikoStage::MissedCardPieces() const { return missedCard ? missedCard->PieceCount() : 0; }
float TikoStage::MissedCardShellOpacity() const { return missedCard ? missedCard->ShellOpacity() : 0; }
float TikoStage::MissedCardSymbolOpacity() const { return missedCard ? missedCard->SymbolOpacity() : 0; }
float TikoStage::MissedCardTilt() const { return missedCard ? missedCard->MaximumTilt() : 0; }
float TikoStage::MissedCardSpread() const { return missedCard ? missedCard->MaximumSpread() : 0; }
engine::Bounds TikoStage::MissedCardBounds() const {
  return missedCard ? missedCard->FractureBounds() : engine::Bounds{};
}

}  // namespace tiko
