#pragma once
// The hero's title and record line dim while the cards are dragged away from them and fade back
// in when a new song lands, so the words never claim a cover that is no longer in the middle.

#include <vector>

#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace tiko {

class TikoHeroCaptionMotion : public engine::Behaviour {
 public:
  static constexpr float RevealSeconds = 0.24f;
  bool Reduced = false;
  std::vector<engine::CanvasGroup*> groups;
  float travel = 0;  // 0..1 of a card's distance
  float age = 1;     // seconds since the last reveal
  float Opacity = 1;

  void Configure(const std::vector<engine::RectTransform*>& items);
  void Travel(float progress);
  void Reveal();

 protected:
  void Update() override;

 private:
  void Apply();
};

}  // namespace tiko
