// The notice line near the bottom of the stage (one notice at a time in a capsule, up to four
// waiting), the song section's name, the combo milestones and the short stage cues that go with
// them. Also the HUD's two entry points from the run driver.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberFormat.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/run/HudParts.h"
#include "game/run/TikoHudLines.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using hudparts::SetScale;
using hudparts::WithAlpha;

// Runs the HUD's single notice line and the section title that shares its place, and steers the
// combo celebrations around them. ShowHudNotice shows a text at once or queues it, and
// UpdateHudNotices ages, fades and replaces it each frame. A running combo moment freezes all of
// this until it ends, unless reduced effects are on. UpdateHud and HudJudged are the entry points,
// per frame and per judgement. ResetHudNotices has to run before section titles can show, because
// it creates their text and the capsule.
constexpr std::size_t kWaiting = 4;
constexpr float kQueuedSeconds = 1.65f;
constexpr float kSectionSeconds = 2.4f;

void PlaceNoticeLine(engine::Text& text) { TikoGame::Anchor(text.GetRectTransform(), 0.12f, 0.185f, 0.88f, 0.215f); }

}  // namespace

void TikoGame::ShowNotice(const std::string& text, float seconds) { ShowHudNotice(text, seconds); }

void TikoGame::ShowHudNotice(const std::string& text, float duration) {
  // A text that cannot show now waits in headerNotices, and a fifth waiting one is dropped. Its
  // own duration is not kept: queued texts later run for kQueuedSeconds. In its last 0.15 s the
  // current notice may be replaced directly.
  if ((comboMomentAge >= 0 && !reducedEffects()) || noticeLife > 0.15f) {
    if (headerNotices.size() < kWaiting) headerNotices.push_back(text);
    return;
  }
  feedbackText->SetText(text);
  feedbackText->SetFontSize(26);
  feedbackText->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  feedbackText->SetAlignment(engine::TextAnchor::MiddleCenter);
  PlaceNoticeLine(*feedbackText);
  noticeDuration = noticeLife = duration;
  // A negative width makes UpdateNoticeLine measure the new text on its next pass.
  noticeWidth = -1;
  comboPulse = 0.3f;
}

void TikoGame::ResetHudNotices() {
  ResetComboMoment();
  heardTier = 1;
  headerNotices.clear();
  noticeLife = 0;
  // No section index equals -1, so the first section of the run is announced too.
  lastSection = -1;
  comboPulse = 0;
  sectionLife = 0;
  highestMilestone = 0;
  lastMilestoneCombo = 0;
  feedbackText->SetText("");
  SetScale(feedbackText->GetRectTransform(), 1);
  SetScale(scoreText->GetRectTransform(), 1);
  // Built on the first reset only; later resets reuse the same objects.
  if (sectionNotice == nullptr) {
    sectionNotice = Label("", *hud, 23);
    sectionNotice->Owner().SetName("Current song section");
    sectionNotice->SetAlignment(engine::TextAnchor::MiddleCenter);
    PlaceNoticeLine(*sectionNotice);
    noticeCapsule = Panel("Notice capsule", *hud, {0.05f, 0.034f, 0.021f, 0.7f});
    noticeCapsule->SetAnchors({0.5f, 0.2f}, {0.5f, 0.2f});
    noticeCapsule->SetPivot({0.5f, 0.5f});
    noticeCapsule->Owner().GetComponent<engine::Image>()->raycastTarget = false;
    FinishPanel(*noticeCapsule, false);
    noticeCapsuleFade = noticeCapsule->Owner().AddComponent<engine::CanvasGroup>();
    noticeCapsuleFade->SetBlocksRaycasts(false);
    // Taking the notice text's own sibling index puts the capsule behind the text instead of over
    // it.
    noticeCapsule->Owner().SetSiblingIndex(feedbackText->Owner().SiblingIndex());
  }
  sectionNotice->SetText("");
  HideCapsule();
}

void TikoGame::UpdateHudNotices() {
  // Unscaled time keeps the fades running at normal speed whatever the game's time scale is.
  float dt = engine::Time::UnscaledDelta();
  UpdateComboMoment(dt);
  // Returning here stops noticeLife, sectionLife and the queue from advancing, so a hidden notice
  // continues with its remaining time afterwards.
  if (comboMomentAge >= 0 && !reducedEffects()) {
    SuppressComboNotices();
    return;
  }
  // Needed for texts queued during a combo moment while the line was empty; UpdateNoticeLine takes
  // from the queue only when a notice runs out.
  if (noticeLife <= 0 && !headerNotices.empty()) {
    std::string next = std::move(headerNotices.front());
    headerNotices.pop_front();
    ShowHudNotice(next, kQueuedSeconds);
  }
  UpdateNoticeLine(dt);
  bool reduced = reducedEffects();
  comboPulse = std::max(0.0f, comboPulse - dt);
  // Half a sine wave: the scale is 1 at 0.3 s left, 1.06 at 0.15 s and 1 again at zero, so it
  // starts and ends without a jump.
  if (comboText != nullptr)
    SetScale(comboText->GetRectTransform(),
             reduced ? 1 : 1 + 0.06f * std::sin(std::numbers::pi_v<float> * comboPulse / 0.3f));
  if (sectionLife <= 0 || sectionNotice == nullptr) return;
  sectionLife = std::max(0.0f, sectionLife - dt);
  // A notice hides the section title, whose time still runs on. Otherwise it fades in over 0.18 s
  // and out over 0.4 s: with 2.31 s or 0.2 s left, alpha is 0.5.
  float alpha = noticeLife > 0 ? 0
                               : std::min(std::clamp((kSectionSeconds - sectionLife) / 0.18f, 0.0f, 1.0f),
                                          std::clamp(sectionLife / 0.4f, 0.0f, 1.0f));
  sectionNotice->SetColor(WithAlpha(muted, alpha));
  if (sectionLife <= 0) sectionNotice->SetText("");
}

void TikoGame::UpdateNoticeLine(float dt) {
  if (noticeLife <= 0) {
    HideCapsule();
    return;
  }
  noticeLife = std::max(0.0f, noticeLife - dt);
  float shownFor = noticeDuration - noticeLife;
  float alpha = std::min(std::clamp(shownFor / 0.12f, 0.0f, 1.0f), std::clamp(noticeLife / 0.3f, 0.0f, 1.0f));
  float scale = reducedEffects() ? 1 : 1 + 0.025f * std::exp(-12 * shownFor);
  feedbackText->SetColor(WithAlpha(gold, alpha));
  SetScale(feedbackText->GetRectTransform(), scale);
  if (noticeCapsule != nullptr) {
    // An empty notice would otherwise leave a bare capsule on the stage.
    bool visible = !feedbackText->GetText().empty();
    noticeCapsuleFade->SetAlpha(visible ? alpha : 0);
    // Measured once per notice: the text stays the same while it shows.
    if (noticeWidth < 0) noticeWidth = feedbackText->PreferredWidth();
    noticeCapsule->SetSizeDelta({noticeWidth + 64, 56});
    SetScale(*noticeCapsule, scale);
  }
  // The next text starts in the frame the old one ends; noticeLife is zero by now, so
  // ShowHudNotice does not send it back to the queue for that reason.
  if (noticeLife > 0) return;
  feedbackText->SetText("");
  HideCapsule();
  if (headerNotices.empty()) return;
  std::string next = std::move(headerNotices.front());
  headerNotices.pop_front();
  ShowHudNotice(next, kQueuedSeconds);
}

// Hidden by its fade rather than by activation: switching an object on and off every few seconds
// would allocate in the engine's activation walk.
void TikoGame::HideCapsule() {
  if (noticeCapsuleFade != nullptr) noticeCapsuleFade->SetAlpha(0);
}

void TikoGame::SuppressComboNotices() {
  // Only alpha changes; texts and remaining times stay, and the next normal update restores the
  // colours.
  feedbackText->SetColor(WithAlpha(gold, 0));
  if (sectionNotice != nullptr) sectionNotice->SetColor(WithAlpha(muted, 0));
  HideCapsule();
}

void TikoGame::UpdateSectionNotice() {
  if (!chart || !chart->sections || sectionNotice == nullptr) return;
  double now = audioClock->AudioNow();
  if (now < runStart) return;
  int index = -1;
  const std::vector<SongSection>& sections = *chart->sections;
  // The last entry that has started wins, which relies on sections being in time order: starts 0,
  // 20 and 45 at 30 s give index 1.
  for (std::size_t i = 0; i < sections.size(); ++i)
    if (sections[i].start <= now) index = static_cast<int>(i);
  if (index < 0 || index == lastSection) return;
  lastSection = index;
  sectionLife = kSectionSeconds;
  sectionNotice->SetText(TextOf(sections[static_cast<std::size_t>(index)].title));
}

void TikoGame::PlayLiveStageCue(const std::string& cue, float scale) {
  if (practice || calibrationRun || reducedEffects() || profile->cueVolume <= 0.01f || celebration == nullptr) return;
  // The scale sets both the gain and the cue's own intensity, so quiet cues also sound softer.
  celebration->Gain = profile->cueVolume * profile->volume * scale;
  celebration->Cue(cue, scale);
}

void TikoGame::CelebrateCleanSection(std::int32_t section, std::int32_t bonus, bool hook) {
  (void)section;
  // A bonus of 1500 reads "HOOK FEHLERFREI · +1.500 PUNKTE" for a hook, and "ABSCHNITT FEHLERFREI
  // · +1.500" otherwise.
  std::string text = std::string(hook ? "HOOK" : "ABSCHNITT") + " FEHLERFREI · +" +
                     NumberFormat::German().Format(static_cast<double>(bonus), "N0") + (hook ? " PUNKTE" : "");
  ShowHudNotice(text, 2);
  stage->SectionBurst(audioClock->VisualNow());
  PlayLiveStageCue("shimmer", 0.52f);
}

void TikoGame::CheckComboMilestone() {
  int combo = session->Combo();
  // A smaller combo means it broke, so the milestones can be earned again. This must come before
  // the comparison with highestMilestone.
  if (combo < lastMilestoneCombo) {
    highestMilestone = 0;
    ResetComboMoment();
  }
  lastMilestoneCombo = combo;
  int milestone = TikoHudLines::ComboMilestone(combo);
  if (milestone <= highestMilestone) return;
  highestMilestone = milestone;
  PresentComboMilestone(milestone);
}

float TikoGame::ComboRingPulse() const {
  if (reducedEffects()) return 0;
  // Zero at both ends of the 0.55 s life, with a peak of 0.075 halfway.
  return 0.075f * std::sin(std::numbers::pi_v<float> * comboRingLife / 0.55f);
}

void TikoGame::HudJudged(const Judgement& j) {
  if (j.Grade == Grade::None || !session) return;
  ShowHitFeedback(j);
  CheckLiveChorusTransition();
  CheckComboMilestone();
  if (j.IsHit() || j.Grade == Grade::Miss) UpdateReach(audioClock->Now());
}

void TikoGame::UpdateHud() {
  UpdateJourney();
  UpdateStageLyrics();
  UpdateArtistPace();
  UpdateHitFeedback();
  // Comes last so that a section title started by UpdateJourney is already drawn in the same
  // frame.
  UpdateHudNotices();
}

}  // namespace tiko
