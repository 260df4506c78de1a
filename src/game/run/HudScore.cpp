// The upper HUD of a run: song line, score, combo, accuracy, the pace line against the record or
// the next medal course, the medal bar, the song progress and the artist race.

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "base/NumberFormat.h"
#include "base/Text.h"
#include "core/progression/Progression.h"
#include "core/session/ArtistChallenge.h"
#include "core/session/RhythmSession.h"
#include "core/session/ScoreChase.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/audio/TikoAudioClock.h"
#include "game/results/TikoMedals.h"
#include "game/run/HudParts.h"
#include "game/run/TikoHudLines.h"
#include "game/run/TikoHudWidgets.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoArtistChallenge.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Color;
using engine::RectTransform;

// Builds the upper HUD and keeps it current from the session and the audio clock. JourneyHud and
// BuildArtistPace create the widgets, partly by restyling score and time texts that must already
// exist. UpdateLiveScore redraws score, accuracy, pace and medals only when a judged value
// changes, while UpdateJourney and UpdateArtistPace limit their own refresh rate by unscaled time.
// The bars share one method, FillTo, which expresses progress through anchors and so follows the
// size of the parent.
constexpr Color kBarColour{0.4f, 0.43f, 0.43f, 0.35f};
constexpr Color kTrackColour{0.018f, 0.028f, 0.036f, 0.78f};
constexpr Color kElapsedColour{0.91f, 0.73f, 0.46f, 0.12f};

// Keeps a decorative panel from catching touches meant for whatever lies beneath it. A node
// without an image is left alone.
void NoTouch(RectTransform& rect) {
  if (auto* image = rect.Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
}

// A plain rectangle filling its parent from the left up to `fill`.
void FillTo(RectTransform* rect, float fill) {
  if (rect == nullptr) return;
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({std::clamp(fill, 0.0f, 1.0f), 1});
  // With zero offsets the anchors alone decide the width, so a fill of 0.25 covers exactly a
  // quarter of the parent.
  rect->SetOffsetMin({0, 0});
  rect->SetOffsetMax({0, 0});
}

}  // namespace

const std::shared_ptr<engine::Sprite>& TikoGame::VerticalFade() {
  // Built on first use and kept, so rebuilding the HUD does not create another texture.
  if (hudFade) return hudFade;
  // The argument grows from 0 at row 0 to 1 at row 24, so the ramp takes up the first 24 of the 64
  // rows.
  hudFade = hudparts::AlphaColumn([](int i) { return TikoContactMotion::Smooth(static_cast<float>(i) / 24); });
  return hudFade;
}

void TikoGame::JourneyHud() {
  // Starts left of the screen and is wider than it, from -0.08 to 1.08, so the veil's side edges
  // stay out of view.
  hudVeil = FixedPanel("HUD reading veil", *hud, {0.02f, 0.013f, 0.008f, 0.55f}, -0.08f, 0.795f, 1.16f, 0.22f);
  auto* veil = hudVeil->Owner().GetComponent<engine::Image>();
  veil->SetSprite(VerticalFade());
  veil->SetType(engine::ImageType::Simple);
  veil->raycastTarget = false;
  // First among the HUD's children, so the veil darkens the stage but not the texts on top of it.
  hudVeil->Owner().SetSiblingIndex(0);
  hudSongText = Copy("", *hud, 25, 0.23f, 0.969f, 0.53f, 0.024f, true, engine::TextAnchor::MiddleCenter);
  // Long song titles shrink down to size 17 instead of running out of their box.
  hudSongText->SetBestFit(true, 17, 25);
  Anchor(*RectTransform::Of(scoreText->Owner()), 0.26f, 0.942f, 0.74f, 0.976f);
  scoreText->SetFontSize(46);
  scoreText->SetFont(bold ? bold : font);
  scoreText->SetAlignment(engine::TextAnchor::MiddleCenter);
  comboText = Copy("0", *hud, 43, 0.035f, 0.822f, 0.19f, 0.045f, true, engine::TextAnchor::MiddleCenter);
  comboCaption = Copy("KOMBO", *hud, 18, 0.035f, 0.805f, 0.19f, 0.024f, false, engine::TextAnchor::MiddleCenter);
  comboCaption->SetColor(muted);
  accuracyText = Copy("100,0 %", *hud, 28, 0.76f, 0.85f, 0.21f, 0.035f, true, engine::TextAnchor::MiddleRight);
  courseText = Copy("GENAUIGKEIT", *hud, 18, 0.745f, 0.827f, 0.225f, 0.026f, false, engine::TextAnchor::MiddleRight);
  courseText->SetColor(gold);
  paceText = Fixed(Copy("", *hud, 16, 0.62f, 0.804f, 0.35f, 0.023f, true, engine::TextAnchor::MiddleRight));
  paceText->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  paceText->SetColor(gold);
  Anchor(*RectTransform::Of(timeText->Owner()), 0.79f, 0.885f, 0.96f, 0.918f);
  timeText->SetFontSize(25);
  timeText->SetAlignment(engine::TextAnchor::MiddleRight);
  RectTransform* chase = FixedPanel("Medal chase", *hud, kBarColour, 0.27f, 0.89f, 0.46f, 0.003f);
  NoTouch(*chase);
  // Starts with no width; UpdateLiveScore widens it through FillTo.
  RectTransform* fill = FixedPanel("Score progress", *chase, gold, 0, 0, 0, 1);
  NoTouch(*fill);
  medalProgress = fill->Owner().GetComponent<engine::Image>();
  songProgressTrack = FixedPanel("Song progress", *hud, kTrackColour, 0.035f, 0.765f, 0.19f, 0.018f);
  NoTouch(*songProgressTrack);
  songProgress = FixedPanel("Song elapsed", *songProgressTrack, kElapsedColour, 0, 0, 0, 1);
  NoTouch(*songProgress);
}

void TikoGame::BuildArtistPace() {
  artistPace = Copy("", *hud, 28, 0.14f, 0.056f, 0.72f, 0.036f, false, engine::TextAnchor::MiddleCenter);
  artistPace->Owner().SetName("Artist live pace");
  artistPace->SetColor(TikoMenuDesign::Ivory);
  RectTransform* rail = FixedPanel("Artist pace rail", *hud, {0.4f, 0.43f, 0.43f, 0.2f}, 0.32f, 0.052f, 0.36f, 0.002f);
  NoTouch(*rail);
  // Starts half filled, before the first UpdateArtistPace sets the real lead or deficit.
  artistPaceFill = FixedPanel("Artist pace light", *rail, gold, 0, 0, 0.5f, 1);
  NoTouch(*artistPaceFill);
}

void TikoGame::UpdateLiveScore() {
  if (!session) return;
  int judged = session->Hits() + session->Misses();
  int score = RunScore();
  // Called often but mostly returns here. The judged count is compared as well because a miss can
  // change the accuracy while score and combo stay the same.
  if (score == shownScore && session->Combo() == shownCombo && judged == shownJudged) return;
  // A negative shownScore marks the first refresh of a run, when the medal bar and the song title
  // come into view. The bar stays out of radio runs.
  if (shownScore < 0) {
    if (medalProgress != nullptr && !radioActive) medalProgress->Owner().SetActive(true);
    if (hudSongText != nullptr) hudSongText->SetText(hudSong);
  }
  // Must be stored before UpdatePace, which reads shownScore rather than asking for the score
  // again.
  shownScore = score;
  shownCombo = session->Combo();
  shownJudged = judged;
  const NumberFormat& german = NumberFormat::German();
  scoreText->SetText(german.Format(static_cast<double>(score), "N0"));
  // Stands for the whole JourneyHud set: accuracy, course, pace and medal bar are created along
  // with comboText and are used below without their own checks.
  if (comboText == nullptr) return;
  comboText->SetText(std::to_string(shownCombo));
  accuracyText->SetText(german.Format(session->Accuracy(), "0.0") + " %");
  int medal = session->ScoreMedal();
  courseText->SetText(radioActive ? "RADIO-JAM"
                      : medal > 0 ? ToUpperInvariant(Progression::MedalName(medal))
                                  : "GENAUIGKEIT");
  UpdatePace(judged);
  AnnounceMedals();
  RectTransform* bar = RectTransform::Of(medalProgress->Owner());
  FillTo(bar, static_cast<float>(session->ScoreProgress()));
  medalProgress->SetColor(TikoRankStyle::Accent(medal));
}

void TikoGame::UpdatePace(int judged) {
  TikoHudLines::PaceInput in;
  in.score = shownScore;
  // Radio runs report no judged notes, whatever the session has counted.
  in.judged = radioActive ? 0 : judged;
  in.notes = session->Count();
  in.maximum = RunMaximum();
  in.record = runBestScore;
  in.recordMedal = runBestMedal;
  in.misses = session->Misses();
  // Medal numbers 3 and 4 are the gold and diamond lines, both worked out from the highest score
  // this run can give.
  in.goldLine = ScoreChase::Threshold(in.maximum, 3);
  in.diamondLine = ScoreChase::Threshold(in.maximum, 4);
  TikoHudLines::Tone tone = TikoHudLines::WritePace(paceLine, in);
  paceText->SetText(paceLine);
  switch (tone) {
    case TikoHudLines::Tone::Muted:
      paceText->SetColor(muted);
      break;
    case TikoHudLines::Tone::Cream:
      paceText->SetColor(cream);
      break;
    case TikoHudLines::Tone::Diamond:
      paceText->SetColor(TikoRankStyle::Accent(4));
      break;
    default:
      paceText->SetColor(gold);
  }
}

void TikoGame::AnnounceMedals() {
  int medal = session->ScoreMedal();
  // Each medal skipped in one step gets its own notice: going from 1 to 3 announces 2 and 3, where
  // the second normally waits in the queue. Number 4 is worded as a course, not as something
  // reached.
  for (int k = liveMedal + 1; k <= std::min(medal, 4); ++k) {
    Haptic(2);
    ShowHudNotice(k < 4 ? ToUpperInvariant(Progression::MedalName(k)) + " ERREICHT" : std::string("DIAMANT-KURS"),
                  1.65f);
  }
  // Never goes down, so a medal that is lost and regained in the same run is not announced twice.
  liveMedal = std::max(liveMedal, medal);
}

void TikoGame::UpdateJourney() {
  if (radioActive) return;
  // Runs before the time limit below, so section changes are checked every frame while the bar
  // moves only about 16 times a second.
  UpdateSectionNotice();
  float now = engine::Time::UnscaledTime();
  if (now < nextProgressUpdate) return;
  nextProgressUpdate = now + 0.06f;
  // A run from 30 s to 90 s stands at 0.25 when the audio is at 45 s. The lower bound on the
  // length prevents a division by zero.
  double progress = std::clamp((audioClock->AudioNow() - runStart) / std::max(0.001, endTime - runStart), 0.0, 1.0);
  FillTo(songProgress, static_cast<float>(progress));
}

void TikoGame::UpdateStageLyrics() {
  auto* lyrics = Owner().GetComponent<TikoStageLyrics>();
  if (lyrics == nullptr || radioActive) return;
  // Copied from the profile every frame, so a changed setting takes effect during the run.
  lyrics->Enabled = profile->stageLyrics;
  // The lyrics are still ticked while paused, resuming, completing or during the stage entrance,
  // but with animation off.
  bool animate = playing && !paused && !resuming && completionUntil <= 0 && stage->EntranceProgress() >= 1;
  lyrics->Tick(audioClock->AudioNow(), animate, profile->reducedEffects);
}

const ArtistMark* TikoGame::ArtistMarkFor() {
  const Song* song = SelectedSong();
  return song != nullptr ? ArtistMarkFor(*song) : nullptr;
}

bool TikoGame::ShowBountyPace() { return false; }

void TikoGame::BuildSectionMarkers() {
  // Clears the old markers first, so the method can be repeated and leaves none behind when the
  // new run has no sections.
  for (RectTransform* mark : sectionMarkers)
    if (mark != nullptr) engine::Object::Destroy(&mark->Owner());
  sectionMarkers.clear();
  if (songProgressTrack == nullptr || !chart || !chart->sections || endTime <= runStart) return;
  for (const SongSection& section : *chart->sections) {
    // A boundary exactly at the start or end of the run would only sit on the edge of the bar.
    if (section.start <= runStart || section.start >= endTime) continue;
    // With a run from 10 s to 110 s, a section at 35 s is marked at 0.25 of the track.
    auto x = static_cast<float>((section.start - runStart) / (endTime - runStart));
    std::string name = "Section boundary · ";
    name += TextOf(section.title);
    RectTransform* mark = FixedPanel(name, *songProgressTrack, {0.95f, 0.82f, 0.52f, 0.24f}, x, 0.12f, 0, 0.76f);
    mark->SetPivot({0.5f, 0.5f});
    // The panel has no relative width, so this gives the mark a fixed 1.6 units, centred on the
    // boundary by its pivot.
    mark->SetSizeDelta({1.6f, 0});
    NoTouch(*mark);
    mark->Owner().GetComponent<engine::Image>()->SetSprite(nullptr);
    sectionMarkers.push_back(mark);
  }
}

void TikoGame::UpdateArtistPace() {
  if (medalProgress != nullptr && radioActive) medalProgress->Owner().SetActive(false);
  if (artistPace == nullptr) return;
  bool shown = playing && !practice && !gigActive && !radioActive && !encoreActive;
  // Visibility is set every frame, ahead of the 0.1 s limit, so the race disappears at once when
  // it no longer applies.
  artistPace->Owner().SetActive(shown);
  artistPaceFill->ParentRect()->Owner().SetActive(shown);
  float now = engine::Time::UnscaledTime();
  if (!shown || now < nextArtistUpdate || !session) return;
  nextArtistUpdate = now + 0.1f;
  if (ShowBountyPace()) return;
  int level = std::clamp(difficulty, 0, 3);
  const ArtistMark* mark = ArtistMarkFor();
  int ghost = 0;
  // Without a mark for the song, the target comes from the session's maximum score and the
  // difficulty, and the ghost stays at 0.
  int target = mark != nullptr ? mark->target : ArtistChallenge::Target(session->MaxPossibleScore(), level);
  if (mark != nullptr && !mark->tempo.times.empty()) {
    const std::vector<double>& times = mark->tempo.times;
    // Finds the last tempo point already reached, which needs ascending times: with points at 0,
    // 10 and 20 s, 14 s gives index 1. Before the first point the ghost has no score yet.
    auto after = std::upper_bound(times.begin(), times.end(), audioClock->AudioNow());
    if (after != times.begin()) {
      auto i = static_cast<std::size_t>(after - times.begin() - 1);
      // Guards against a score list shorter than the list of times.
      if (i < mark->tempo.scores.size())
        ghost = static_cast<int>(std::nearbyint(mark->tempo.scores[i] * ArtistChallenge::Ratio(level)));
    }
  }
  // Positive when the player is ahead of the ghost, negative when behind.
  int delta = session->Score() - ghost;
  TikoHudLines::WriteArtistPace(feedbackLine, delta);
  artistPace->SetText(feedbackLine);
  FillTo(artistPaceFill, TikoHudLines::ArtistFill(delta, target));
}

}  // namespace tiko
