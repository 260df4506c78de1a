#pragma once
// The home hero's three cover cards on one horizontal track: a finger drags them, a swipe springs
// them one card on, and the selection is only reported once the spring has landed (or when a
// start cannot wait for it), so a play press mid-swipe plays the song the swipe was heading for.

#include <array>

#include "base/Event.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace tiko {

class TikoHeroCarousel : public engine::Behaviour {
 public:
  // The cover mounts and their opacity groups, index = step + 1.
  std::array<engine::RectTransform*, 3> Cards{};
  std::array<engine::CanvasGroup*, 3> Shades{};
  // A selection by -1 or +1 has finished.
  Event<int> Selected;
  // The offset over the card distance, raised on every layout.
  Event<float> Progress;
  bool Reduced = false;

  float offset = 0;    // horizontal shift of all cards, canvas units
  float target = 0;    // where the spring heads
  float velocity = 0;  // canvas units per second
  int selection = 0;   // pending step, 0 = none
  bool moving = false;

  // Follows a finger `pixels` screen pixels from where it went down.
  void Drag(float pixels);
  void Flick(float pixelsPerSecond);
  void Select(int step);
  void Return();
  // Lands a pending selection at once and reports it.
  void CompleteSelection();
  // Drops a pending selection and puts the cards back, reporting nothing.
  void ResetSelection();
  bool Settled() const { return !moving && selection == 0; }
  bool InMotion() const;
  // The distance between two cards, canvas units.
  float CardDistance() const;
  void Layout();

 protected:
  void Update() override;

 private:
  float ScaleFactor() const;
  // Offset, target and velocity to rest at 0; returns the step that was pending.
  int Rest();
};

}  // namespace tiko
