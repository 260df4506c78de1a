// Style miniatures on the pages: one portrait graphic per item, square in its box.

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/results/TikoStylePortrait.h"
#include "game/shell/TikoGame.h"
#include "profile/BackstageItem.h"

namespace tiko {
namespace {

engine::Color ToColor(const Rgba& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

// Builds a child object under the parent, fits it to the box and fills a portrait from the item.
// Anchor takes two corners rather than a size, hence x + w and y + h.
TikoStylePortrait* TikoGame::StylePortrait(engine::RectTransform& parent, const BackstageItem* item, float x, float y,
                                           float w, float h, const std::string& name) {
  engine::RectTransform* rect = engine::RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
  Anchor(*rect, x, y, x + w, y + h);
  auto* portrait = rect->Owner().AddComponent<TikoStylePortrait>();
  portrait->raycastTarget = false;
  // With no item the portrait keeps its default itemId and style.
  if (item == nullptr) {
    portrait->group = "miss";
    portrait->face = cream;
    portrait->accent = gold;
    return portrait;
  }
  // An item without a group shares the "miss" group but still keeps its own id, style and colours.
  portrait->group = item->Group.empty() ? "miss" : item->Group;
  portrait->itemId = item->Id;
  portrait->style = item->Style;
  portrait->face = ToColor(item->Tap);
  portrait->accent = ToColor(item->Accent);
  return portrait;
}

}  // namespace tiko
