#pragma once
// The playfield's width on screen and the lane under a touch. Screen pixels, y upwards from the
// bottom edge as touch positions arrive.

namespace tiko {

class PlayfieldLayout {
 public:
  PlayfieldLayout() = delete;

  static float Width(float width, float height);
  // The lane 0..3 under a point, or -1 outside the touch area (the lower 57 % of the screen and the
  // board with a margin of 3.5 % of its width on each side; margins go to the outer lanes).
  static int Lane(float x, float y, float width, float height);
};

}  // namespace tiko
