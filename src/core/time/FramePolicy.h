#pragma once
// The frame rate the game asks the display for, and the render-scale rule of the quality levels.

namespace tiko {

class FramePolicy {
 public:
  FramePolicy() = delete;

  // Target frames per second for a display refresh rate, at most the 120 band.
  static int Target(double refresh);
  // The refresh rate divided by the smallest whole divisor that brings it into the band (120 for a
  // cap above 60, else 60), rounded up; unusable refresh rates give 60.
  static int Target(double refresh, int cap);
  // Factor (at most 1) for the render resolution of a width × height screen at quality 0, 1 or 2.
  static double RenderScale(int width, int height, int quality);
};

}  // namespace tiko
