#pragma once
// Stand-in for the home hero's carousel: the swipe, spring and selection motion come with the
// hero widgets; until then it marks the cards' common parent and never moves.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoHeroCarousel : public engine::Behaviour {
 public:
  // Moving, or the cards are away from rest.
  bool InMotion() const { return moving; }
  bool moving = false;
};

}  // namespace tiko
