// The feedback read while playing: the judgement badge under the hit line with its timing note,
// the early/late ruler with a fading trail, the multiplier ring and tier meter, the flawless crown,
// the flow glow of the stage, and the calls when a run enters a chorus or finishes a section.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Text.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/HudParts.h"
#include "game/run/TikoCountdownPop.h"
#include "game/run/TikoHudLines.h"
#include "game/run/TikoHudWidgets.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {
namespace {

using engine::Color;
using engine::RectTransform;
using engine::Vector2;
using hudparts::Mix;
using hudparts::Node;
using hudparts::SetScale;

// Turns judgements and song position into what the player reads during a run. A judgement feeds
// the flow meter, writes the badge and may move the timing ruler; the per-frame update then ages
// the badge from centralFeedbackLife and eases the ring, segments and stage glow toward the
// session's values. The widgets must be built first, and a reset returns them to the start of a
// run and forces a new layout. Section changes are checked separately against the audio clock and
// call out at most one notice each.
constexpr float kLife = 0.64f;
constexpr Color kPlusColour{1, 0.84f, 0.5f, 1};
constexpr Color kMissColour{0.96f, 0.89f, 0.83f, 1};
constexpr Color kIdleLabel{0.83f, 0.85f, 0.83f, 0.95f};
constexpr Color kUnlitSegment{0.35f, 0.39f, 0.39f, 0.27f};

// A square of `size` units centred on a point of the parent given in fractions.
void PlaceSquare(RectTransform& rect, Vector2 at, float size) {
  rect.SetAnchors(at, at);
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta({size, size});
  rect.SetAnchoredPosition({0, 0});
}

void Outlined(engine::Text& text, Color colour, Vector2 offset) {
  auto* outline = text.Owner().AddComponent<engine::Outline>();
  outline->SetEffectColor(colour);
  outline->SetEffectDistance(offset);
}

int FontFor(Grade grade) {
  switch (grade) {
    case Grade::PerfectPlus:
      return 50;
    case Grade::Perfect:
      return 45;
    case Grade::Good:
      return 39;
    // The default serves the grades that are not hits, which get the smallest text.
    default:
      return 31;
  }
}

}  // namespace

void TikoGame::BuildHitFeedback() {
  centralFeedbackRoot = Node("Central judgement", *hud);
  RectTransform* shield =
      FixedPanel("Judgement reading shield", *centralFeedbackRoot, {0.045f, 0.03f, 0.018f, 0.55f}, 0.1f, 0, 0.8f, 1);
  shield->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  FinishPanel(*shield, false);
  centralFrame = Node("Hollow gold frame", *shield);
  Anchor(*centralFrame, 0, 0, 1, 1);
  auto* frame = centralFrame->Owner().AddComponent<TikoPanelFinish>();
  frame->judgementFrame = true;
  frame->raycastTarget = false;
  centralFrame->Owner().SetActive(false);
  // The group sits on the shield, so shield and gold frame fade together. The text is a sibling
  // outside the group and is faded by its own tint.
  centralBadge = shield->Owner().AddComponent<engine::CanvasGroup>();
  centralBadge->SetAlpha(0);
  centralBadge->SetBlocksRaycasts(false);
  centralFeedback = Copy("", *centralFeedbackRoot, 27, 0, 0, 1, 1, true, engine::TextAnchor::MiddleCenter);
  centralFeedback->Owner().SetName("Central judgement text");
  centralFeedback->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  // The only HUD text that reads size tags: notices and marks carry chart titles from outside.
  centralFeedback->SetRichText(true);
  Outlined(*centralFeedback, {0.015f, 0.02f, 0.025f, 0.95f}, {1.25f, -1.25f});
  // The negative y hangs this strip directly below the badge, sharing its root and so its scale.
  RectTransform* timing =
      FixedPanel("Live micro timing", *centralFeedbackRoot, {0, 0, 0, 0}, 0.015f, -0.4f, 0.97f, 0.4f);
  timing->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  timingAlpha = timing->Owner().AddComponent<engine::CanvasGroup>();
  timingAlpha->SetAlpha(0);
  timingAlpha->SetBlocksRaycasts(false);
  Copy("früh", *timing, 22, 0.02f, 0.04f, 0.18f, 0.92f, false, engine::TextAnchor::MiddleLeft)->SetColor(muted);
  Copy("spät", *timing, 22, 0.8f, 0.04f, 0.18f, 0.92f, false, engine::TextAnchor::MiddleRight)->SetColor(muted);
  timingRuler = FixedPanel("Early late ruler", *timing, {0.8f, 0.66f, 0.46f, 0.45f}, 0.23f, 0.48f, 0.54f, 0.045f);
  timingRuler->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  // Marks 0.5 on the ruler, the same point ResetHitFeedback uses as the resting position.
  RectTransform* centre = FixedPanel("Perfect timing centre", *timingRuler, gold, 0.5f, 0.5f, 0, 0);
  centre->SetPivot({0.5f, 0.5f});
  centre->SetSizeDelta({2, 10});
  for (std::size_t j = 0; j < timingTrail.size(); ++j) {
    float k = static_cast<float>(j);
    // Older marks are fainter and smaller: index 0 has alpha 0.62 and size 6.5, index 3 has 0.26
    // and 4.4.
    timingTrail[j] = FixedPanel("Strike trail " + std::to_string(j), *timingRuler,
                                {0.91f, 0.73f, 0.46f, 0.62f - 0.12f * k}, 0, 0, 0, 0);
    PlaceSquare(*timingTrail[j], {0.5f, 0.5f}, 6.5f - 0.7f * k);
    timingTrail[j]->Owner().SetActive(false);
  }
  // Created after the trail, so the latest strike is drawn on top of the older ones.
  timingDot = FixedPanel("Last strike light", *timingRuler, cream, 0, 0, 0, 0);
  PlaceSquare(*timingDot, {0.5f, 0.5f}, 9);
  for (RectTransform* piece : {centre, timingDot}) piece->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  RectTransform* flow = musicalFlow = Node("Musical flow", *hud);
  Anchor(*flow, 0.035f, 0.861f, 0.225f, 0.951f);
  RectTransform* ring = Node("Multiplier ring", *flow);
  Anchor(*ring, 0, 0, 1, 1);
  flowRing = ring->Owner().AddComponent<TikoHudRing>();
  flowRing->raycastTarget = false;
  flowLabel = Copy("1×", *flow, 44, 0, 0.1f, 1, 0.8f, true, engine::TextAnchor::MiddleCenter);
  overdriveLabel = Copy("", *flow, 17, 0, 0.1f, 1, 0.2f, true, engine::TextAnchor::MiddleCenter);
  overdriveLabel->SetColor(gold);
  for (std::size_t i = 0; i < flowSegments.size(); ++i) {
    float x = 0.008f + 0.125f * static_cast<float>(i);
    RectTransform* segment = FixedPanel("Recent rhythm " + std::to_string(i), *flow, gold, x, -0.06f, 0.108f, 0.055f);
    flowSegments[i] = segment->Owner().GetComponent<engine::Image>();
    // Without a sprite the segment is a plain filled rectangle.
    flowSegments[i]->SetSprite(nullptr);
    flowSegments[i]->raycastTarget = false;
  }
  RectTransform* crown = Node("Flawless crown", *hud);
  Anchor(*crown, 0.099f, 0.959f, 0.161f, 0.977f);
  flawlessCrown = crown->Owner().AddComponent<TikoFlawlessCrown>();
  flawlessCrown->SetColor(gold);
  flawlessCrown->raycastTarget = false;
  flawlessLabel = Copy("FEHLERFREI", *hud, 18, 0.015f, 0.939f, 0.23f, 0.023f, true, engine::TextAnchor::MiddleCenter);
  flawlessLabel->Owner().SetName("Live flawless");
  flawlessLabel->SetColor(gold);
}

void TikoGame::ShowHitFeedback(const Judgement& j) {
  // Runs before any of the returns below, so the flow meter counts judgements that the badge does
  // not show.
  hitFeel.Add(j.Grade);
  if (j.Lane < 0 || j.Lane > 3 || centralFeedback == nullptr) return;
  Grade grade = j.Grade;
  bool holdEnded = false, gesture = false;
  if (j.NoteIndex >= 0) {
    bool hold = RhythmSession::IsHold(session->KindAt(j.NoteIndex));
    if (grade == Grade::Started) {
      // A start is shown only for holds, graded from its timing error; for other notes it displays
      // nothing.
      if (!hold) return;
      grade = session->GradeAt(j.NoteIndex, j.Error);
    } else {
      // A hold counts as ended only when the judgement is a hit and the session already has the
      // note as Hit; the gesture is asked for only then.
      holdEnded = hold && j.IsHit() && session->StateAt(j.NoteIndex) == NoteState::Hit;
      gesture = holdEnded && session->GestureCompletedAt(j.NoteIndex);
    }
  } else if (grade == Grade::Started) {
    return;
  }
  bool offWindow = grade == Grade::Early || grade == Grade::Late;
  // An early or late tap may not replace a hit while more than 0.28 of its 0.64 seconds remain, so
  // a hit stays readable for at least 0.36 s against stray taps.
  if (offWindow && centralFeedbackHit && centralFeedbackLife > 0.28f) return;
  bool hit = grade == Grade::PerfectPlus || grade == Grade::Perfect || grade == Grade::Good;
  TikoHudLines::WriteJudgement(feedbackLine, grade, j.Error, holdEnded, gesture, practice);
  centralFeedback->SetText(feedbackLine);
  // The previous badge left its faded alpha in the tint; without this the new text would start out
  // dim.
  centralFeedback->SetTint(Color::White());
  centralFeedbackLife = kLife;
  centralFeedbackHit = hit;
  // The end of a hold leaves the ruler as it was, so the ruler and its trail show strikes only.
  if (hit && !holdEnded) MoveTimingRuler(j.Error);
  // The per-frame update can only lower this alpha, so the ruler stays hidden until the next call
  // to MoveTimingRuler.
  if (!hit) timingAlpha->SetAlpha(0);
  centralFeedback->SetFontSize(FontFor(grade));
  centralBadge->SetAlpha(1);
  centralFrame->Owner().SetActive(grade == Grade::PerfectPlus);
  centralFeedback->SetColor(grade == Grade::PerfectPlus ? kPlusColour
                            : grade == Grade::Perfect   ? gold
                            : grade == Grade::Good      ? Color::White()
                                                        : kMissColour);
}

void TikoGame::MoveTimingRuler(double error) {
  // Copies from the back so that no entry is overwritten before it has moved on.
  for (std::size_t i = timingHistory.size() - 1; i > 0; --i) timingHistory[i] = timingHistory[i - 1];
  // Stores the previous strike, so it has to happen before TimingPosition is replaced below.
  timingHistory[0] = TimingPosition;
  timingHistoryCount = std::min(timingHistoryCount + 1, 5);
  for (std::size_t i = 0; i < timingTrail.size(); ++i) {
    // The first strike pushes the resting position, which is no strike, hence the 2. After one
    // strike the count is 1 and no trail shows; after two, mark 0 shows the first strike; at the
    // cap of 5, marks 0 to 3 show.
    bool shown = static_cast<int>(i) <= timingHistoryCount - 2;
    timingTrail[i]->Owner().SetActive(shown);
    if (shown) PlaceSquare(*timingTrail[i], {timingHistory[i], 0.5f}, 6.5f - 0.7f * static_cast<float>(i));
  }
  TimingPosition = TikoHudLines::TimingPosition(error);
  PlaceSquare(*timingDot, {TimingPosition, 0.5f}, 9);
  timingAlpha->SetAlpha(1);
}

void TikoGame::UpdateHitFeedback() {
  if (centralFeedbackRoot == nullptr || !session) return;
  int w = engine::Screen::Width(), h = engine::Screen::Height();
  // The badge is laid out only when the screen size differs from the stored one. ResetHitFeedback
  // stores zero to force it.
  if (w != feedbackWidth || h != feedbackHeight) {
    float scale = canvas != nullptr ? std::max(0.01f, canvas->ScaleFactor()) : 1;
    // Board pixels become canvas units: 1000 pixels at scale factor 2 give 500 * 0.72 = 360 units,
    // below the cap of 420.
    float width = std::min(stage->BoardPixels() / scale * 0.72f, 420.0f);
    centralFeedbackRoot->SetAnchors({0.5f, 0.13f}, {0.5f, 0.13f});
    centralFeedbackRoot->SetPivot({0.5f, 0.5f});
    centralFeedbackRoot->SetSizeDelta({width, 100});
    centralFeedbackRoot->SetAnchoredPosition({0, 0});
  }
  // Unscaled time lets the badge fade even if the game's time scale is changed.
  float dt = engine::Time::UnscaledDelta();
  // Read before the subtraction, so the first frame after a judgement is drawn at age 0.
  float remaining = centralFeedbackLife;
  bool reduced = reducedEffects();
  if (remaining <= 0) {
    centralFeedback->SetText("");
    centralBadge->SetAlpha(0);
  } else {
    centralFeedbackLife -= dt;
    float age = kLife - remaining;
    SetScale(*centralFeedbackRoot, centralFeedbackHit && !reduced ? TikoContactMotion::Scale(age) : 1);
    // Reduced effects hold the badge at full strength and fade it only over the last 0.18 s.
    float alpha = reduced ? std::clamp(remaining / 0.18f, 0.0f, 1.0f) : TikoContactMotion::Readability(age, remaining);
    centralBadge->SetAlpha(alpha);
    // Faded by its tint: the grade's colour stays, so the text is not laid out again each frame.
    centralFeedback->SetTint({1, 1, 1, alpha});
  }
  // Taking the minimum means the ruler can fade here but never come back; only a new strike sets
  // it to 1.
  timingAlpha->SetAlpha(std::min(timingAlpha->Alpha(), std::clamp(remaining / 0.18f, 0.0f, 1.0f)));
  feedbackWidth = w;
  feedbackHeight = h;
  UpdateFlowDisplay(dt);
}

void TikoGame::UpdateFlowDisplay(float dt) {
  bool reduced = reducedEffects();
  // Exponential easing that does not depend on the frame rate: at 60 frames a second each frame
  // closes about 14 percent of the gap.
  shownFlow += (static_cast<float>(hitFeel.Value()) - shownFlow) * std::clamp(1 - std::exp(-9 * dt), 0.0f, 1.0f);
  shownInFlow = hitFeel.InFlow();
  bool flawless = session->Misses() == 0;
  flawlessLabel->Owner().SetActive(flawless);
  flawlessCrown->Owner().SetActive(flawless);
  flawlessCrown->SetColor(reduced ? gold : Mix(gold, cream, 0.18f * stage->KickPulse));
  flowRing->SetProgress(static_cast<float>(session->TierProgress()));
  int multiplier = session->Multiplier();
  // The texts are rewritten only when the tier changes. ResetHitFeedback sets shownTier to -1, so
  // the first frame of a run always writes them.
  if (multiplier != shownTier) {
    shownTier = multiplier;
    flowLabel->SetText(std::to_string(multiplier) + "×");
    flowLabel->SetFontSize(46);
    overdriveLabel->SetText(multiplier == 5 ? "OVERDRIVE" : "");
  }
  RectTransform& ring = flowRing->GetRectTransform();
  float kick = multiplier == 5 ? 0.035f * stage->KickPulse : 0;
  SetScale(ring, reduced ? 1 : 1 + ComboRingPulse() + kick);
  // The label grows with the tier, from 1 at multiplier 1 to 1.1 at multiplier 5.
  SetScale(flowLabel->GetRectTransform(), reduced ? 1 : 1 + 0.025f * static_cast<float>(multiplier - 1));
  double beat = stage->BeatPosition;
  // Is 1 on the beat and has dropped to about 0.02 halfway to the next.
  float flash = reduced ? 0 : std::exp(-8 * static_cast<float>(beat - std::floor(beat)));
  flowLabel->SetColor(shownInFlow ? Mix(gold, cream, 0.4f * flash) : kIdleLabel);
  // Tier progress spread over eight segments: 0.4 gives 3.2, so segments 0 to 2 are full, segment
  // 3 is a fifth lit and the rest are unlit. At multiplier 5 all of them are lit whatever the
  // progress.
  float lit = multiplier == 5 ? 8 : 8 * static_cast<float>(session->TierProgress());
  Color full = multiplier == 5 ? Mix(gold, Color::White(), 0.45f * flash) : gold;
  for (std::size_t i = 0; i < flowSegments.size(); ++i)
    flowSegments[i]->SetColor(Mix(kUnlitSegment, full, lit - static_cast<float>(i)));
  // Hands the eased value to the stage, or zero with reduced effects.
  stage->Flow = reduced ? 0 : shownFlow;
}

void TikoGame::ResetHitFeedback() {
  // These values are reset even if the widgets were never built; everything after the null check
  // needs BuildHitFeedback to have run.
  feedbackWidth = feedbackHeight = 0;
  hitFeel.Reset();
  shownInFlow = false;
  shownTier = -1;
  shownFlow = 0;
  if (centralFeedback == nullptr) return;
  Color accent = stage != nullptr ? stage->CosmeticAccent() : gold;
  flowRing->SetColor(accent);
  centralFrame->Owner().GetComponent<TikoPanelFinish>()->SetColor(accent);
  flowLabel->SetText("1×");
  overdriveLabel->SetText("");
  SetScale(flowRing->GetRectTransform(), 1);
  centralFeedback->SetText("");
  centralFeedbackLife = 0;
  centralFeedbackHit = false;
  centralBadge->SetAlpha(0);
  centralFrame->Owner().SetActive(false);
  timingAlpha->SetAlpha(0);
  timingHistory.fill(0);
  timingHistoryCount = 0;
  // The middle of the ruler. The first strike pushes this value into the history, where
  // MoveTimingRuler keeps it out of sight.
  TimingPosition = 0.5f;
  for (RectTransform* trail : timingTrail) trail->Owner().SetActive(false);
  // A run starts without misses, so crown and label begin visible and UpdateFlowDisplay takes them
  // away.
  flawlessLabel->Owner().SetActive(true);
  flawlessCrown->Owner().SetActive(true);
  if (auto* pop = resumeText != nullptr ? resumeText->Owner().GetComponent<TikoCountdownPop>() : nullptr)
    pop->Reduced = reducedEffects();
}

// Reads the label's own flag, so the answer is still right while the quiet card keeps the label in
// its inactive stash.
bool TikoGame::FlawlessVisible() const { return flawlessLabel != nullptr && flawlessLabel->Owner().ActiveSelf(); }

std::string TikoGame::ShortSection(const SongSection& s) {
  std::string title = s.title && !s.title->empty() ? *s.title : "Abschnitt";
  std::size_t cut = title.find(" · ");
  // "Refrain · Teil 2" becomes "Refrain". A title that begins with the separator is not cut, since
  // nothing would be left. The separator starts with a plain space, so the cut cannot split a
  // multi-byte character.
  if (cut != std::string::npos && cut > 0) title.resize(cut);
  return std::string(Trim(title));
}

void TikoGame::CheckLiveChorusTransition() {
  if (!playing || paused || resuming || radioActive || practice || !chart || !chart->sections ||
      chart->sections->empty())
    return;
  const std::vector<SongSection>& sections = *chart->sections;
  double now = audioClock->AudioNow();
  // The last section in the list that has started wins, which relies on the sections being in
  // order of start. Before the first start the index stays 0.
  int index = 0;
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (sections[i].start <= now) index = static_cast<int>(i);
  if (index == lastAnnouncedSection) return;
  int previous = lastAnnouncedSection;
  // Stored before any notice is chosen, so each change is handled once even if nothing is
  // announced.
  lastAnnouncedSection = index;
  // The old count is kept for the check at the end, because the next line replaces it with the
  // count for the new section.
  int missesAtStart = sectionMissesAtStart;
  sectionMissesAtStart = session->Misses();
  const SongSection& section = sections[static_cast<std::size_t>(index)];
  // A negative previous means no section was recorded yet, so the first one found is not
  // announced. A chorus takes precedence: its return skips the notice for the section just
  // finished.
  if (previous >= 0 && index > 0 && TikoStage::IsChorusOrDrop(&section)) {
    stage->BeatPunch();
    std::string title = section.title && !section.title->empty() ? ToUpperInvariant(*section.title) : "REFRAIN";
    ShowHudNotice("★ " + title + " · VOLLE BÜHNE", 1.75f);
    PlayLiveStageCue("shimmer", 0.48f);
    return;
  }
  // Moving backwards earns no praise. A section entered with 3 misses in total and left with still
  // 3 was played without a miss and is called out by its short title.
  if (previous >= 0 && previous < index && session->Misses() == missesAtStart) {
    ShowHudNotice("✓ " + ToUpperInvariant(ShortSection(sections[static_cast<std::size_t>(previous)])) + " GESCHAFFT",
                  1.45f);
    PlayLiveStageCue("shimmer", 0.3f);
  }
}

}  // namespace tiko
