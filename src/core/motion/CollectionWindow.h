#pragma once
// Geometry of the virtualised song card list, in pixels of the 1080 × 1920 reference canvas.

namespace tiko {

class CollectionWindow {
 public:
  CollectionWindow() = delete;

  static constexpr float Card = 252;
  static constexpr float Gap = 18;
  static constexpr float Stride = 270;
  static constexpr float Padding = 32;

  // Pooled cards for a viewport height: 4 to 20.
  static int Capacity(float viewport);
  // The first item to bind for a scroll offset; one card above the visible area stays bound.
  static int First(float offset, int count, int capacity);
  static float Top(int index);
  static float Height(int count, float footer);
};

}  // namespace tiko
