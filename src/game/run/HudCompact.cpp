// The compact HUD: the in-run numbers gathered into one glass card at the top of the screen. An
// ordinary run shows the quiet card (combo, multiplier, score, accuracy and a thin progress line);
// practice and radio jams show the full card with the song line, rules, pace and medal bar.

#include <algorithm>
#include <vector>

#include "engine/app/App.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"
#include "game/run/HudParts.h"
#include "game/run/TikoHudGlass.h"
#include "game/run/TikoHudWidgets.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoSongMap.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::Color;
using engine::RectTransform;
using S = TikoContactMotion;

// Rearranges HUD widgets that already exist instead of creating new ones: they are moved into a
// glass card and placed by fractions of it. Each layout pass decides between quiet and full, moves
// the parts the quiet card does without into or out of an inactive stash, sizes the card from the
// screen, places its contents and finally lets the lyrics lay themselves out again. The widgets
// must be built before the card is, because several are used without a null check.
constexpr Color kGlass{0.055f, 0.037f, 0.023f, 0.76f};
constexpr Color kFullTrack{0.018f, 0.028f, 0.036f, 0.78f};
constexpr Color kFullFill{0.91f, 0.73f, 0.46f, 0.12f};
constexpr Color kQuietTrack{0.2745f, 0.2118f, 0.149f, 1};

// Passes null through, and HudMove and HudPlace ignore null, so a part that was not built is
// skipped without a check at each call.
RectTransform* RectOf(engine::Behaviour* part) { return part != nullptr ? RectTransform::Of(part->Owner()) : nullptr; }

void SetColour(RectTransform* rect, Color colour) {
  if (rect == nullptr) return;
  if (auto* image = rect->Owner().GetComponent<engine::Image>()) image->SetColor(colour);
}

}  // namespace

void TikoGame::HudMove(RectTransform* rect, RectTransform& parent) {
  if (rect != nullptr) rect->Owner().SetParent(&parent.Owner(), false);
}

void TikoGame::HudFit(engine::Text* text, int min, int max) {
  if (text != nullptr) text->SetBestFit(true, min, max);
}

// Zero offsets make the rect fill exactly the given fractions of its parent, so it follows the
// parent's size. Fractions outside 0 to 1 are used on purpose to place things beyond the card,
// such as the pause button at 1.02.
void TikoGame::HudPlace(RectTransform* rect, float x0, float y0, float x1, float y1) {
  if (rect == nullptr) return;
  rect->SetAnchors({x0, y0}, {x1, y1});
  rect->SetOffsetMin({0, 0});
  rect->SetOffsetMax({0, 0});
  rect->SetAnchoredPosition({0, 0});
}

const std::shared_ptr<engine::Sprite>& TikoGame::SoftBand() {
  if (softBand) return softBand;
  // Opacity climbs over the first 22 steps, is full from 22 to 49 and falls over the last 14 to
  // nothing at 63, so the band has no hard edge above or below.
  softBand = hudparts::AlphaColumn(
      [](int i) { return S::Smooth(static_cast<float>(i) / 22) * S::Smooth(static_cast<float>(63 - i) / 14); });
  return softBand;
}

bool TikoGame::QuietHud() const { return !radioActive && !practice; }

RectTransform* TikoGame::MedalBar() const {
  // The bar is the parent of the progress fill, so moving the bar carries the fill along.
  return medalProgress != nullptr ? RectTransform::Of(medalProgress->Owner())->ParentRect() : nullptr;
}

void TikoGame::BuildCompactHud() {
  hudGlass = TikoHudGlass::Attach(*hud, kGlass, RoundedPanel());
  RectTransform& card = *hudGlass->Card;
  for (engine::Text* text : {comboText, comboCaption, accuracyText, courseText, paceText, scoreText, hudSongText})
    HudMove(RectOf(text), card);
  HudMove(songProgressTrack, card);
  HudMove(musicalFlow, card);
  HudMove(RectOf(flawlessCrown), card);
  HudMove(RectOf(flawlessLabel), card);
  HudMove(MedalBar(), card);
  HudMove(hudPause, card);
  // The segments leave the flow node for a holder of their own, so the quiet layout can stash them
  // while the multiplier ring stays on the card.
  for (engine::Image* segment : flowSegments) HudMove(RectOf(segment), *hudGlass->Segments);
  timeText->Owner().SetActive(false);
  HudFit(comboText, 22, 46);
  HudFit(accuracyText, 18, 32);
  HudFit(scoreText, 16, 30);
  HudFit(flowLabel, 12, 40);
  HudFit(overdriveLabel, 8, 15);
  HudFit(flawlessLabel, 10, 16);
  HudFit(courseText, 12, 17);
  HudFit(hudSongText, 12, 17);
  scoreText->SetAlignment(engine::TextAnchor::MiddleLeft);
  scoreText->SetColor(TikoMenuDesign::Ivory);
  hudSongText->SetColor(TikoMenuDesign::Muted);
  flawlessLabel->SetAlignment(engine::TextAnchor::MiddleLeft);
  // The slot is handed over only if the lyrics component already exists at this point.
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Slot = hudGlass->LyricSlot;
  quietStash = RectTransform::Of(*engine::Object::Create("Quiet HUD stash", &card.Owner()));
  // Being inactive, the stash hides whatever is parented to it without touching the part's own
  // active flag. The crown and label can go on being switched by UpdateFlowDisplay while they are
  // in here.
  quietStash->Owner().SetActive(false);
  quietShade = Panel("Quiet lyric shade", *hud, {0.02f, 0.013f, 0.008f, 0.86f});
  auto* shade = quietShade->Owner().GetComponent<engine::Image>();
  shade->SetSprite(SoftBand());
  shade->SetType(engine::ImageType::Simple);
  shade->raycastTarget = false;
  // A low sibling index draws the shade behind the HUD children that come after it.
  quietShade->Owner().SetSiblingIndex(1);
  quietShade->Owner().SetActive(false);
}

void TikoGame::LayoutCompactHud() {
  if (hudGlass == nullptr) return;
  bool quiet = QuietHud();
  // Parents are settled first, because the fractions below are relative to them.
  ApplyQuietParents(quiet);
  auto W = static_cast<float>(engine::Screen::Width()), H = static_cast<float>(engine::Screen::Height());
  // The HUD's size in pixels, from its share of the screen; the floor of 1 keeps the divisions
  // below defined.
  float hudW = std::max(1.0f, W * (hud->AnchorMax().x - hud->AnchorMin().x));
  float hudH = std::max(1.0f, H * (hud->AnchorMax().y - hud->AnchorMin().y));
  // On a 1080 by 1920 screen m = min(950, 1152) = 950, so the card is 979 wide with a margin of
  // 95, and 120 high when quiet or 238 when full.
  float m = std::min(0.88f * W, 0.6f * H);
  float cardW = 1.03f * m, margin = 0.1f * m, cardH = (quiet ? 0.1263f : 0.25f) * m;
  float top = 1 - margin / hudH, bottom = top - cardH / hudH;
  HudPlace(hudGlass->Card, 0.5f - cardW / 2 / hudW, bottom, 0.5f + cardW / 2 / hudW, top);
  if (quiet) {
    LayoutQuietHud(cardW, cardH, 0.25f * m, margin, hudH, bottom);
  } else {
    LayoutFullHud(cardW, cardH, margin, bottom);
  }
  // Comes last, once the lyric slot has its new place.
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Relayout();
}

void TikoGame::LayoutFullHud(float cardW, float cardH, float margin, float bottom) {
  HudPlace(hudVeil, -0.08f, bottom - 0.03f, 1.08f, 1.015f);
  HudPlace(hudGlass->Segments, 0.05f, 0.83f, 0.21f, 0.9f);
  for (std::size_t i = 0; i < flowSegments.size(); ++i) {
    // Eight equal steps: segment 0 covers 0.012 to 0.113, and index 7 covers 0.887 to 0.988.
    float x = 0.125f * static_cast<float>(i);
    HudPlace(RectOf(flowSegments[i]), 0.012f + x, 0, 0.113f + x, 1);
  }
  HudPlace(RectOf(comboText), 0.02f, 0.4f, 0.24f, 0.81f);
  HudPlace(RectOf(comboCaption), 0.02f, 0.27f, 0.24f, 0.42f);
  HudPlace(songProgressTrack, 0.035f, 0.07f, 0.225f, 0.25f);
  HudPlace(hudGlass->LeftRule, 0.256f, 0.12f, 0.258f, 0.88f);
  HudPlace(RectOf(hudSongText), 0.28f, 0.82f, 0.72f, 0.97f);
  HudPlace(hudGlass->LyricSlot, 0.275f, 0.35f, 0.725f, 0.83f);
  HudPlace(musicalFlow, 0.285f, 0.05f, 0.355f, 0.33f);
  HudPlace(RectOf(scoreText), 0.365f, 0.05f, 0.585f, 0.33f);
  HudPlace(RectOf(flawlessCrown), 0.59f, 0.13f, 0.625f, 0.27f);
  HudPlace(RectOf(flawlessLabel), 0.63f, 0.05f, 0.735f, 0.33f);
  HudPlace(hudGlass->RightRule, 0.742f, 0.12f, 0.744f, 0.88f);
  HudPlace(RectOf(accuracyText), 0.75f, 0.55f, 0.975f, 0.9f);
  HudPlace(RectOf(courseText), 0.75f, 0.38f, 0.975f, 0.56f);
  HudPlace(hudGlass->PaceRule, 0.79f, 0.343f, 0.975f, 0.349f);
  HudPlace(RectOf(paceText), 0.62f, 0.07f, 0.975f, 0.32f);
  HudPlace(MedalBar(), 0.03f, 0.02f, 0.97f, 0.032f);
  // The button's height as a share of the card. With margin 95 and card height 238 it is min(87,
  // 100) = 87 pixels, so k is 0.37. The width is multiplied by cardH / cardW to keep the 1.15 to 1
  // shape in pixels.
  float k = std::min(0.92f * margin, 0.42f * cardH) / cardH;
  HudPlace(hudPause, 0.985f - 1.15f * k * cardH / cardW, 1.02f, 0.985f, 1.02f + k);
}

void TikoGame::LayoutQuietHud(float cardW, float cardH, float fullH, float margin, float hudH, float bottom) {
  HudPlace(RectOf(comboText), 0.039f, 0.36f, 0.25f, 0.88f);
  comboText->SetAlignment(engine::TextAnchor::MiddleLeft);
  // Colours, alignments and font ranges set in this method outlive it. ApplyQuietParents puts the
  // full card's values back, so a new setting here needs its counterpart there.
  HudFit(comboText, 30, 50);
  HudPlace(RectOf(comboCaption), 0.041f, 0.13f, 0.25f, 0.35f);
  comboCaption->SetAlignment(engine::TextAnchor::MiddleLeft);
  HudPlace(musicalFlow, 0.346f, 0.367f, 0.408f, 0.867f);
  HudPlace(RectOf(scoreText), 0.423f, 0.36f, 0.7f, 0.88f);
  HudFit(scoreText, 24, 44);
  HudPlace(RectOf(accuracyText), 0.62f, 0.36f, 0.961f, 0.88f);
  HudFit(accuracyText, 24, 44);
  HudPlace(RectOf(courseText), 0.62f, 0.13f, 0.961f, 0.35f);
  courseText->SetColor(muted);
  HudFit(courseText, 12, 18);
  HudPlace(songProgressTrack, 0.018f, 0.05f, 0.982f, 0.117f);
  SetColour(songProgressTrack, kQuietTrack);
  SetColour(songProgress, gold);
  // Negative fractions hang the lyric line below the card.
  HudPlace(hudGlass->LyricSlot, 0.08f, -0.708f, 0.92f, -0.175f);
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->LargeLine = true;
  // The shade is a child of the HUD, not of the card, so pixel heights are divided by hudH. With
  // card heights of 238 and 120 it reaches about 153 pixels below the card and 40 up into it,
  // which covers the lyric slot.
  HudPlace(quietShade, -0.08f, bottom - 1.3f * (fullH - cardH) / hudH, 1.08f, bottom + 0.33f * cardH / hudH);
  quietShade->Owner().SetActive(profile->stageLyrics);
  HudPlace(hudVeil, -0.08f, bottom - 0.708f * cardH / hudH - 0.03f, 1.08f, 1.015f);
  // Uses the full card's height, so the button keeps the same pixel size in both layouts; the
  // quiet height would shrink it.
  float inset = std::min(0.92f * margin, 0.42f * fullH);
  HudPlace(hudPause, 0.985f - 1.15f * inset / cardW, 1.02f, 0.985f, 1.02f + inset / cardH);
}

void TikoGame::ApplyQuietParents(bool quiet) {
  if (quietStash == nullptr) return;
  // The quiet card's progress line is a thin gold thread: the rhythm waveform waits in the stash.
  RectTransform* wave = hudWaveMap != nullptr ? &hudWaveMap->GetRectTransform() : nullptr;
  RectTransform* waveHome = quiet ? quietStash : songProgressTrack;
  // Checked separately from the mode, so a waveform that appears or is moved after the last switch
  // still gets the right parent.
  bool waveInPlace = wave == nullptr || waveHome == nullptr || wave->Owner().Parent() == &waveHome->Owner();
  // quietPlaced lets the first call through even when quietLayout already equals the wanted mode.
  if (quiet == quietLayout && quietPlaced && waveInPlace) return;
  RectTransform& home = quiet ? *quietStash : *hudGlass->Card;
  for (RectTransform* part :
       {hudGlass->Segments, hudGlass->LeftRule, hudGlass->RightRule, hudGlass->PaceRule, RectOf(hudSongText),
        RectOf(flawlessCrown), RectOf(flawlessLabel), RectOf(paceText), MedalBar()})
    HudMove(part, home);
  if (wave != nullptr && waveHome != nullptr) {
    HudMove(wave, *waveHome);
    if (!quiet) wave->Stretch();
  }
  quietPlaced = true;
  quietLayout = quiet;
  // The quiet look is applied by LayoutQuietHud on each pass. The full look is restored only here,
  // when the parents change.
  if (quiet) return;
  comboText->SetAlignment(engine::TextAnchor::MiddleCenter);
  comboCaption->SetAlignment(engine::TextAnchor::MiddleCenter);
  courseText->SetColor(gold);
  HudFit(comboText, 22, 46);
  HudFit(accuracyText, 18, 32);
  HudFit(scoreText, 16, 30);
  HudFit(courseText, 12, 17);
  SetColour(songProgressTrack, kFullTrack);
  SetColour(songProgress, kFullFill);
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->LargeLine = false;
  quietShade->Owner().SetActive(false);
}

}  // namespace tiko
