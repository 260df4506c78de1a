#pragma once
// Runs layout over a tree: layout sizes are gathered bottom-up and set top-down, the horizontal
// axis first, then the vertical (so wrapped text knows its width before its height is asked).
// The canvas runs it when something changed; code that needs the result at once (a list measured
// right after it was filled) asks for it immediately.

namespace engine {

class Object;
class RectTransform;

class LayoutRebuilder {
 public:
  static void RebuildTree(Object& root);
  // Lays out the rectangle's subtree now and writes the positions of its rectangles.
  static void ForceRebuildLayoutImmediate(RectTransform& rect);
};

}  // namespace engine
