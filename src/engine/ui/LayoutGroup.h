#pragma once
// Horizontal and vertical layout groups: the active children (those not ignoring layout) in a row
// or column inside the padding, spacing between them. With child control on an axis the group
// sets the children's sizes from their minimum, preferred and flexible sizes (expanding them
// when force-expand is on); without it the children keep their sizes and are only placed.
// Leftover space is distributed by the child alignment.

#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/text/TextLayout.h"

namespace engine {

class RectTransform;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Behaviour, public LayoutSource, public LayoutController {
 public:
  Padding padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childControlWidth = true, childControlHeight = true;
  bool childForceExpandWidth = true, childForceExpandHeight = true;
  // Call after changing a field so the canvas lays out again.
  void Changed();

  void CalculateLayoutInputHorizontal() override { CalculateAxis(0); }
  void CalculateLayoutInputVertical() override { CalculateAxis(1); }
  float MinWidth() const override { return totals_[0].min; }
  float PreferredWidth() const override { return totals_[0].preferred; }
  float FlexibleWidth() const override { return totals_[0].flexible; }
  float MinHeight() const override { return totals_[1].min; }
  float PreferredHeight() const override { return totals_[1].preferred; }
  float FlexibleHeight() const override { return totals_[1].flexible; }
  void SetLayoutHorizontal() override { SetAxis(0); }
  void SetLayoutVertical() override { SetAxis(1); }
  bool ControlsChildren() const override { return true; }

 protected:
  explicit LayoutGroup(bool vertical) : vertical_(vertical) {}
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }

 private:
  struct Totals {
    float min = 0, preferred = 0, flexible = 0;
  };
  std::vector<RectTransform*> Children() const;
  void CalculateAxis(int axis);
  void SetAxis(int axis);

  bool vertical_;
  Totals totals_[2];
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(true) {}
};

}  // namespace engine
