#pragma once
// A long list of heavy cards inside a scroll view with only as many card objects as the viewport
// needs: the content is sized for every item, a pool of cards is placed at the items in view, and
// a card is rebound only when the item it shows changes.

#include <functional>
#include <string>
#include <vector>

#include "core/catalog/Song.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class RectTransform;
class ScrollRect;
}  // namespace engine

namespace tiko {

// Ties a cover image to the song it shows, so a late cover download never lands on a card that
// was rebound to another song meanwhile.
class TikoArtworkBinding : public engine::Behaviour {
 public:
  std::string Song;
};

class TikoVirtualCollection : public engine::Behaviour {
 public:
  engine::ScrollRect* Scroll = nullptr;
  std::function<void(engine::RectTransform&, int)> Bind;
  std::function<engine::RectTransform*()> Create;
  engine::RectTransform* Empty = nullptr;
  engine::RectTransform* Footer = nullptr;
  std::vector<int> Items;

  int PoolCount() const { return static_cast<int>(pool_.size()); }
  const std::vector<engine::RectTransform*>& Pool() const { return pool_; }

  void SetItems(const std::vector<int>& items);
  void Refresh();
  bool Restore(const std::string& name, float top, const std::vector<Song>& songs);
  // Places a full-width row with its top edge `top` units below the content's top.
  static void Position(engine::RectTransform& rect, float top, float height);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  float ViewportHeight() const;
  std::vector<engine::RectTransform*> pool_;
  std::vector<int> bound_;
  int first_ = -1;
  float viewport_ = -1;
  bool force_ = false;
};

}  // namespace tiko
