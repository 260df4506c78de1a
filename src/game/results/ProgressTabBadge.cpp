// The navigation's progress button carries the live season badge; it reads the points of the
// profile the game holds at each poll, since a restored save replaces that profile.

#include "base/Clock.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/results/TikoSeasonNavBadge.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::AddSeasonNavBadge(engine::RectTransform& tab) {
  engine::Object* object = engine::Object::Create("Season navigation badge", &tab.Owner());
  Anchor(*engine::RectTransform::Of(*object), 0, 0, 1, 1);
  seasonNavBadge = object->AddComponent<TikoSeasonNavBadge>();
  seasonNavBadge->raycastTarget = false;
  engine::Object* tier = engine::Object::Create("Season navigation tier", object);
  seasonNavText = tier->AddComponent<engine::Text>();
  seasonNavText->SetFont(bold);
  seasonNavText->SetAlignment(engine::TextAnchor::MiddleCenter);
  seasonNavText->SetColor({0.9137f, 0.7294f, 0.451f, 1});
  seasonNavText->raycastTarget = false;
  seasonNavText->SetBestFit(true, 10, 60);
  auto* fit = object->AddComponent<TikoSeasonNavLabelFit>();
  fit->Label = seasonNavText;
  fit->Points = [this] { return profile != nullptr ? profile->Season(profile->TimeSource().UtcNow()).points : 0; };
  fit->Apply();
}

}  // namespace tiko
