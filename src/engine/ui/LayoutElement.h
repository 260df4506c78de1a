#pragma once
// Layout sizes. Every component that has an opinion on its object's size (texts, images, layout
// groups, layout elements) reports minimum, preferred and flexible sizes per axis; the component
// of highest priority that sets a value (≥ 0) wins. LayoutElement overrides them by hand.

#include "engine/scene/Behaviour.h"

namespace engine {

class Object;
class RectTransform;

class LayoutSource {
 public:
  virtual ~LayoutSource() = default;
  // Called bottom-up before sizes are read: horizontal first, then (after widths are set) vertical.
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float MinWidth() const { return -1; }
  virtual float PreferredWidth() const { return -1; }
  virtual float FlexibleWidth() const { return -1; }
  virtual float MinHeight() const { return -1; }
  virtual float PreferredHeight() const { return -1; }
  virtual float FlexibleHeight() const { return -1; }
  virtual int LayoutPriority() const { return 0; }
  virtual bool IgnoreLayout() const { return false; }
};

// Controllers set sizes top-down: fitters (of their own object) before groups (of children).
class LayoutController {
 public:
  virtual ~LayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  virtual bool ControlsChildren() const { return false; }
};

class LayoutElement : public Behaviour, public LayoutSource {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  int layoutPriority = 1;

  float MinWidth() const override { return minWidth; }
  float PreferredWidth() const override { return preferredWidth; }
  float FlexibleWidth() const override { return flexibleWidth; }
  float MinHeight() const override { return minHeight; }
  float PreferredHeight() const override { return preferredHeight; }
  float FlexibleHeight() const override { return flexibleHeight; }
  int LayoutPriority() const override { return layoutPriority; }
  bool IgnoreLayout() const override { return ignoreLayout; }
  // Call after changing a field so the canvas lays out again.
  void Changed();

 protected:
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }
};

class LayoutUtility {
 public:
  // axis 0 = width, 1 = height.
  static float MinSize(const Object& object, int axis);
  static float PreferredSize(const Object& object, int axis);
  static float FlexibleSize(const Object& object, int axis);
  // Whether an enabled layout element asks its parent's group to leave it alone.
  static bool Ignored(const Object& object);
  // Whether layout reads the object's sizes: a controller on it (a fitter) or a group on its
  // parent; when neither, a change of its sizes alone needs no layout.
  static bool SizesRead(const Object& object);
};

}  // namespace engine
