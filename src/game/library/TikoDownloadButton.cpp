/*
 * Turns the download state of one song into the look of its button. Initialise looks up the parts
 * on the owning object and builds the bar, and Show then pushes one snapshot of the state into the
 * label, glyph, bar and edge finish. The only state carried from one Show to the next is
 * wasLoading, which lets it notice that a load has just ended. Parts that were not found stay null
 * and are skipped.
 */
#include "game/library/TikoDownloadButton.h"

#include <algorithm>

#include "base/Numbers.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuMotion.h"

namespace tiko {

namespace {

constexpr const char* kPlay = "SPIELEN";
constexpr float kFillLeft = 0.025f, kFillWidth = 0.95f, kFillBottom = 0.04f, kFillTop = 0.08f;

}  // namespace

std::string TikoDownloadButton::LoadingText(const std::string& text, float progress) {
  // Waiting is recognised by the start of the caption alone, so rewording that caption elsewhere
  // means changing this prefix too.
  if (text.starts_with("Download wartet")) return "…";
  return std::to_string(static_cast<int>(RoundHalfEven(static_cast<double>(progress) * 100))) + " %";
}

// Hero must be set before this runs, because the bar's colour is picked once here. A second call
// would create a second bar.
void TikoDownloadButton::Initialise() {
  engine::Object& self = Owner();
  button = self.GetComponent<engine::Button>();
  label = self.GetComponentInChildren<engine::Text>(true);
  glyph = self.GetComponentInChildren<TikoGlyph>(true);
  surface = self.GetComponentInChildren<TikoPanelFinish>(true);
  // A blocked button keeps its look; the bar and the caption say why it waits.
  if (button != nullptr) button->colors.disabledColor = engine::Color::White();
  engine::Object* bar = engine::Object::Create(kFillName, &self);
  fill = engine::RectTransform::Of(*bar);
  // Both anchors start at the same left edge, giving zero width; ShowFill later moves only the
  // upper right one.
  fill->SetAnchorMin({kFillLeft, kFillBottom});
  fill->SetAnchorMax({kFillLeft, kFillTop});
  fill->SetOffsetMin({0, 0});
  fill->SetOffsetMax({0, 0});
  auto* image = bar->AddComponent<engine::Image>();
  // The bar lies over the button and must not catch touches meant for it.
  image->raycastTarget = false;
  image->SetColor(Hero ? engine::Color{0.12f, 0.2f, 0.22f, 0.8f} : engine::Color{0.91f, 0.73f, 0.46f, 0.9f});
  bar->SetActive(false);
}

void TikoDownloadButton::Show(const std::string& text, float progress, bool loading, bool disabled, bool ready) {
  if (button != nullptr) button->SetInteractable(!disabled);
  if (surface != nullptr) surface->SetState(loading ? 3 : 0);
  // Confirms only on the step from loading to ready, so a load that stops without the song being
  // ready stays quiet. This has to read wasLoading before it is overwritten below.
  if (wasLoading && !loading && ready) {
    if (auto* motion = Owner().GetComponent<TikoMenuMotion>()) motion->Confirm();
  }
  wasLoading = loading;
  ShowLabel(!Hero && loading ? LoadingText(text, progress) : text);
  ShowGlyph(text, loading);
  ShowFill(progress, loading);
}

void TikoDownloadButton::ShowLabel(const std::string& text) {
  // Unchanged text skips the font work as well, so the sizes below are set only when the caption
  // changes.
  if (label == nullptr || label->GetText() == text) return;
  label->SetText(text);
  if (!Hero) return label->SetFontSize(20);
  bool play = text == kPlay;
  label->SetFontSize(play ? 35 : 28);
  label->SetBestFit(!play, 20, 32);
}

void TikoDownloadButton::ShowGlyph(const std::string& text, bool loading) {
  if (glyph == nullptr) return;
  // A hero glyph shows beside the play caption or when it is a lock, so the symbol has to be set
  // before Show is called.
  bool visible = !loading && (!Hero || text == kPlay || glyph->symbol == "lock");
  glyph->Owner().SetActive(visible);
}

void TikoDownloadButton::ShowFill(float progress, bool loading) {
  if (fill == nullptr) return;
  fill->Owner().SetActive(loading);
  if (!loading) return;
  // Progress 0.5 puts the right edge at 0.025 + 0.95 * 0.5 = 0.5; the clamp keeps the bar inside
  // its track.
  fill->SetAnchorMax({kFillLeft + kFillWidth * std::clamp(progress, 0.0f, 1.0f), kFillTop});
}

}  // namespace tiko
