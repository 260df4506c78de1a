// The stage's side of a revive: for 0.92 s of real time the drawn song time runs back from just
// after the miss to where the song resumes, while the missed card flies back together and settles
// where its note's pooled card stands at that time.

#include <algorithm>

#include "engine/app/Time.h"
#include "game/stage/StageMaths.h"
#include "game/stage/TikoStage.h"

namespace tiko {

using stage::Smooth;

void TikoStage::BeginRewind(const RhythmSession& session, int index, double fromTime, double toTime) {
  failureCardIndex = -1;
  rewindCardIndex = index;
  rewindFromTime = fromTime + 0.12;
  rewindToTime = toTime;
  rewindStartedAt = StageNow();
  lastRewindProgress = 0;
  rewindPreviewOverride = -1;
  bool note = index >= 0 && index < session.Count();
  float K = Travel / ApproachSeconds;
  float target = note ? K * static_cast<float>(session.TimeAt(index) - toTime) : 2.5f;
  TikoMissedCard& card = MissedCard();
  if (note && !card.Visible()) {
    const std::string& kind = session.KindAt(index);
    int direction = session.DirectionAt(index);
    card.Begin({LaneX(static_cast<float>(session.LaneAt(index))), 0.09f, TikoMissedCardPath::ExitZ}, {1, 1, 1}, K,
               NoteTone(kind), ReducedEffects, GlyphOf(kind, direction), direction, graphite);
  }
  card.StartRewind(target);
  failureFraming = 0.85f;
}

bool TikoStage::RewindActive() const { return rewindStartedAt >= 0 && StageNow() - rewindStartedAt < rewindDuration; }

float TikoStage::RewindProgress() const {
  if (rewindPreviewOverride >= 0) return rewindPreviewOverride;
  if (rewindStartedAt < 0) return 1;
  return stage::Clamp01(static_cast<float>((StageNow() - rewindStartedAt) / std::max(rewindDuration, 0.05)));
}

double TikoStage::RewindVisualTime(double fallback) const {
  if (!RewindActive() && rewindPreviewOverride < 0) return fallback;
  float a = stage::Clamp01((RewindProgress() - 0.18f) / 0.76f);
  return rewindFromTime + (rewindToTime - rewindFromTime) * Smooth(a);
}

void TikoStage::SetRewindPreviewProgress(float p) {
  rewindPreviewOverride = p;
  lastRewindProgress = std::max(p, 0.0f);
}

void TikoStage::RenderRewind(float progressOverride) {
  if (!missedCard || !missedCard->Rewinding()) return;
  float p;
  if (progressOverride >= 0) {
    rewindPreviewOverride = progressOverride;
    p = stage::Clamp01(progressOverride);
  } else {
    p = RewindProgress();
  }
  lastRewindProgress = p;
  // A pinned preview stays on the lanes until a new rewind or failure removes the pin.
  if (progressOverride >= 0 || rewindPreviewOverride >= 0 || RewindActive()) {
    missedCard->PoseRewind(p);
    failureDim = 0.22f * (1 - p);
    failureFraming = 0.85f * (1 - Smooth((p - 0.2f) / 0.75f));
    FailureCamera();
    if (failureFraming <= 0.001f) RestCamera();
    return;
  }
  missedCard->Clear();
  failureDim = failureFraming = 0;
  rewindStartedAt = -100;
  rewindCardIndex = -1;
}

// While the failure plays backwards the missed card stands in for its note, and the notes that
// were already settled before the miss stay off the lanes.
bool TikoStage::RewindHides(const RhythmSession& session, int note) const {
  if (!RewindActive() && !(missedCard && missedCard->Rewinding())) return false;
  if (note == rewindCardIndex && lastRewindProgress < 0.94f) return true;
  NoteState s = session.StateAt(note);
  return s == NoteState::Hit || s == NoteState::Miss;
}

}  // namespace tiko
