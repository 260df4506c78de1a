/*
 * Sizes the content for the whole item list, then keeps a small pool of cards placed over the
 * items in view. SetItems lays out the fixed parts, returns to the start and forces a pass; after
 * that LateUpdate calls Refresh on each frame, which leaves early unless the first visible index,
 * the viewport height or force_ has changed. pool_ and bound_ run in parallel: bound_[k] is the
 * item last given to Bind for pool_[k], or -1 before the first one.
 */
#include "game/ui/TikoVirtualCollection.h"

#include <algorithm>
#include <cmath>

#include "core/motion/CollectionWindow.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/shell/LateOrder.h"

namespace tiko {

namespace {

constexpr float kEmpty = 195;
constexpr float kFooter = 220;

}  // namespace

void TikoVirtualCollection::Awake() { SetLateOrder(LateOrder::VirtualCollection); }

void TikoVirtualCollection::LateUpdate() { Refresh(); }

void TikoVirtualCollection::Position(engine::RectTransform& rect, float top, float height) {
  rect.SetAnchors({0, 1}, {1, 1});
  rect.SetPivot({0.5f, 1});
  rect.SetSizeDelta({0, height});
  rect.SetAnchoredPosition({0, -top});
}

float TikoVirtualCollection::ViewportHeight() const {
  if (Scroll == nullptr) return 0;
  // Without a viewport of its own, the scroll view's own rectangle is measured.
  engine::RectTransform* view =
      Scroll->viewport != nullptr ? Scroll->viewport : engine::RectTransform::Of(Scroll->Owner());
  return view->GetRect().height;
}

void TikoVirtualCollection::SetItems(const std::vector<int>& items) {
  Items = items;
  first_ = -1;
  // A new list can put other items at the same indices, so an unchanged first index must not skip
  // the pass. The flag survives an early return from Refresh, so the layout still happens once the
  // viewport has a height.
  force_ = true;
  int count = static_cast<int>(Items.size());
  float empty = count == 0 ? kEmpty : 0;
  engine::RectTransform& content = *engine::RectTransform::Of(Owner());
  // The extra height is 220 for the footer alone, or 195 + 220 = 415 when the empty panel sits
  // above it.
  content.SetSizeWithCurrentAnchors(1, CollectionWindow::Height(count, empty + kFooter));
  if (Empty != nullptr) {
    Position(*Empty, CollectionWindow::Padding, kEmpty);
    Empty->Owner().SetActive(count == 0);
  }
  if (Footer != nullptr) Position(*Footer, CollectionWindow::Top(count) + empty, kFooter);
  if (Scroll != nullptr) {
    Scroll->StopMovement();
    Scroll->SetVerticalNormalizedPosition(1);
  }
  Refresh();
}

void TikoVirtualCollection::Refresh() {
  float viewport = ViewportHeight();
  if (Scroll == nullptr || !Bind || !Create || viewport <= 0) return;
  int count = static_cast<int>(Items.size());
  int need = std::min(count, CollectionWindow::Capacity(viewport));
  // The pool only grows; cards beyond the current need are deactivated further down and kept for
  // later.
  while (static_cast<int>(pool_.size()) < need) {
    pool_.push_back(Create());
    bound_.push_back(-1);
    force_ = true;
  }
  float offset = engine::RectTransform::Of(Owner())->AnchoredPosition().y;
  int a = CollectionWindow::First(offset, count, need);
  // The tolerance scales with the height: at 800 units, a change up to about 0.0008 counts as the
  // same. viewport_ starts at -1, which no positive height matches.
  bool sameViewport = std::abs(viewport - viewport_) <= 1e-6f * std::max(std::abs(viewport), 1.0f);
  if (a == first_ && sameViewport && !force_) return;
  first_ = a;
  viewport_ = viewport;
  force_ = false;
  for (std::size_t k = 0; k < pool_.size(); ++k) {
    engine::RectTransform& card = *pool_[k];
    int index = a + static_cast<int>(k);
    bool active = static_cast<int>(k) < need && index < count;
    if (card.Owner().ActiveSelf() != active) card.Owner().SetActive(active);
    if (!active) continue;
    Position(card, CollectionWindow::Top(index), CollectionWindow::Card);
    int item = Items[static_cast<std::size_t>(index)];
    // Placing a card is done on each pass, but Bind runs only when the slot gets a different item.
    if (bound_[k] != item) {
      Bind(card, item);
      bound_[k] = item;
    }
  }
}

bool TikoVirtualCollection::Restore(const std::string& name, float top, const std::vector<Song>& songs) {
  auto named = [&](int item) {
    // The range check comes first, so an item outside the song list is passed over instead of
    // being used as an index.
    return item >= 0 && item < static_cast<int>(songs.size()) &&
           "Collection song " + songs[static_cast<std::size_t>(item)].id == name;
  };
  auto found = std::find_if(Items.begin(), Items.end(), named);
  if (found == Items.end()) return false;
  int index = static_cast<int>(found - Items.begin());
  engine::RectTransform& content = *engine::RectTransform::Of(Owner());
  engine::Vector2 at = content.AnchoredPosition();
  // Here top is the distance scrolled past the card's upper edge, so 0 puts that edge at the
  // scroll offset itself.
  content.SetAnchoredPosition({at.x, CollectionWindow::Top(index) + top});
  // The list may be shorter than when the position was saved, so the result is pulled back into
  // the scrollable range.
  if (Scroll != nullptr)
    Scroll->SetVerticalNormalizedPosition(std::clamp(Scroll->VerticalNormalizedPosition(), 0.0f, 1.0f));
  first_ = -1;
  Refresh();
  return true;
}

}  // namespace tiko
