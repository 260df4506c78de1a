// The studio's neighbours still to come: the live window's camera mask and the style portraits
// (plain colour swatches until then). They replace these under the same names.

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/TikoGame.h"
#include "profile/BackstageItem.h"

namespace tiko {

// Nothing hides the stage from the main camera until the live window lands.
void TikoGame::RestoreStudioMask() {}

engine::RectTransform* TikoGame::StylePortrait(engine::RectTransform& parent, const BackstageItem& item, float x,
                                               float y, float w, float h) {
  engine::RectTransform* frame =
      FixedPanel("Material miniature", parent, {item.Accent.r, item.Accent.g, item.Accent.b, 1}, x, y, w, h);
  frame->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  engine::RectTransform* face =
      FixedPanel("Material face", *frame, {item.Tap.r, item.Tap.g, item.Tap.b, 1}, 0.1f, 0.1f, 0.8f, 0.8f);
  face->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  return frame;
}

}  // namespace tiko
