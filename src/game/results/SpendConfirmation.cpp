// The spend confirmation: a sheet on the canvas root (so a page rebuilt underneath keeps it) that
// asks before V are spent. It moves no V itself; the caller's action does, through the profile.

#include <memory>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

constexpr engine::Color kSheetShade{0.018f, 0.022f, 0.025f, 0.97f};

}  // namespace

void TikoGame::ConfirmV(const std::string& title, const std::string& detail, std::int32_t cost,
                        std::function<void()> confirmed) {
  if (spendModal != nullptr || canvas == nullptr || profile == nullptr) return;
  RectTransform& root = *RectTransform::Of(canvas->Owner());
  spendModal = FixedPanel("Confirm V expenditure", root, kSheetShade, 0, 0, 1, 1);
  RectTransform* card =
      FixedPanel("V confirmation card", *spendModal, TikoMenuDesign::Surface, 0.09f, 0.25f, 0.82f, 0.46f);
  DressMenuSurface(*card, true);
  card->Owner().AddComponent<TikoSheetReveal>()->reduced = reducedEffects();
  MenuKicker("DEIN STUDIO · FREISCHALTEN", *card, 0.07f, 0.88f, 0.86f, 0.07f);
  Copy(title, *card, 40, 0.07f, 0.74f, 0.86f, 0.12f, true, TextAnchor::MiddleCenter)->SetColor(cream);
  engine::Text* detailText = Copy(detail, *card, 28, 0.07f, 0.48f, 0.86f, 0.24f, false, TextAnchor::MiddleCenter);
  detailText->SetColor(muted);

  std::int32_t balance = profile->vBalance;
  std::int64_t after = std::max<std::int64_t>(0, static_cast<std::int64_t>(balance) - cost);
  RectTransform* panel = FixedPanel("V confirmation balance", *card, TikoMenuDesign::Inset, 0.07f, 0.3f, 0.86f, 0.15f);
  DressMenuSurface(*panel, false);
  Copy("DEIN GUTHABEN", *panel, 21, 0.05f, 0.55f, 0.45f, 0.35f, true, TextAnchor::MiddleLeft)->SetColor(muted);
  Copy(std::to_string(balance) + " V", *panel, 34, 0.05f, 0.08f, 0.45f, 0.47f, true, TextAnchor::MiddleLeft)
      ->SetColor(cream);
  Copy("DANACH", *panel, 21, 0.5f, 0.55f, 0.45f, 0.35f, true, TextAnchor::MiddleRight)->SetColor(muted);
  Copy(std::to_string(after) + " V", *panel, 34, 0.5f, 0.08f, 0.45f, 0.47f, true, TextAnchor::MiddleRight)
      ->SetColor(gold);

  // Destruction is deferred to the end of the frame, so a second tap in the same frame would reach
  // the button again: the flag lets the sheet answer once.
  auto answered = std::make_shared<bool>(false);
  engine::Button* confirm = ActionButton(
      "Bestätigen · " + std::to_string(cost) + " V", *card,
      [this, answered, cost, confirmed = std::move(confirmed)] {
        if (*answered) return;
        *answered = true;
        CloseSpendConfirmation();
        if (profile != nullptr && profile->ArenaAvailableV() >= cost && confirmed) confirmed();
      },
      0.07f, 0.16f, 0.86f, 0.105f, true);
  confirm->Owner().SetName("Confirm spend " + std::to_string(cost) + " V");
  confirm->SetInteractable(profile->ArenaAvailableV() >= cost);
  ActionButton(
      "Abbrechen", *card,
      [this, answered] {
        if (*answered) return;
        *answered = true;
        CloseSpendConfirmation();
      },
      0.07f, 0.035f, 0.86f, 0.095f, false)
      ->Owner()
      .SetName("Cancel V expenditure");
}

void TikoGame::CloseSpendConfirmation() {
  if (spendModal != nullptr) engine::Object::Destroy(&spendModal->Owner());
  spendModal = nullptr;
}

}  // namespace tiko
