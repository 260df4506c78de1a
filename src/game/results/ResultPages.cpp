// Small pieces the result and progression pages share: the studio's look on the stage, the concert
// poster's closing, the V seal and the settling of chapter mastery.

#include "base/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/results/TikoVSeal.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::ApplyBackstage() {
  if (stage == nullptr || profile == nullptr) return;
  stage->SetTheme(profile->stageTheme);
  stage->SetCosmetics(*profile, previewedStageTheme, encoreActive);
}

void TikoGame::CloseConcertPoster() {
  if (concertPosterOverlay != nullptr) engine::Object::Destroy(&concertPosterOverlay->Owner());
  concertPosterOverlay = nullptr;
  concertPosterTexture.reset();
}

TikoVSeal* TikoGame::AddVSeal(engine::RectTransform& parent, float x, float y, float w, float h) {
  engine::RectTransform* rect = engine::RectTransform::Of(*engine::Object::Create("V seal", &parent.Owner()));
  Anchor(*rect, x, y, x + w, y + h);
  auto* seal = rect->Owner().AddComponent<TikoVSeal>();
  seal->SetColor(engine::Color::White());
  seal->raycastTarget = false;
  return seal;
}

void TikoGame::EnsureChapterMasterySettled() {
  if (profile == nullptr || catalog.songs.size() <= 11) return;
  // The claims alone are no transaction (a V sum may overflow half-way): both and the save go
  // all or nothing.
  try {
    profile->BackstageTransaction(
        [this] {
          std::int32_t mastery = profile->ClaimChapterMastery(nullptr, &catalog.songs);
          std::int32_t achievements = profile->ClaimAchievements();
          if (mastery > 0 || achievements > 0) profile->Save();
        },
        false);
  } catch (const std::exception& error) {
    LogWarning(std::string("Kapitel konnten nicht abgeschlossen werden: ") + error.what());
  }
}

}  // namespace tiko
