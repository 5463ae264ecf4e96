// Horizontal and vertical layout groups: place the element's active
// children (those with a RectTransform and not ignoring layout) in a row or
// a column, in hierarchy order.
//
// Along the row, children get their preferred sizes (between minimum and
// preferred when space is short) and share any surplus by their flexible
// sizes; childForceExpand counts every child as at least 1 flexible. With
// no flexible child the row is placed by childAlignment. Across the row a
// child fills the inner height when flexible (or forced), else takes its
// preferred size, aligned by childAlignment. With childControlWidth/Height
// off, the group only positions children and keeps their own sizes on that
// axis. The group's own minimum and preferred size (padding, spacing and the
// children's sizes) is what a ContentSizeFitter on it uses.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/ui/layout_utility.h"
#include "platform/ui/ui_types.h"

namespace vd {

class RectTransform;

class HorizontalOrVerticalLayoutGroup : public Component,
                                        public ILayoutElement,
                                        public ILayoutController {
 public:
  RectOffset padding;
  float spacing = 0;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  float minWidth() const override { return total_[0].min; }
  float preferredWidth() const override { return total_[0].preferred; }
  float flexibleWidth() const override { return total_[0].flexible; }
  float minHeight() const override { return total_[1].min; }
  float preferredHeight() const override { return total_[1].preferred; }
  float flexibleHeight() const override { return total_[1].flexible; }
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  struct Totals {
    float min = 0, preferred = 0, flexible = 0;
  };
  void CollectChildren();
  void CalcAlongAxis(int axis);
  void SetChildrenAlongAxis(int axis);
  void ChildSizes(RectTransform* child, int axis, float& min, float& pref, float& flex) const;
  float StartOffset(int axis, float requiredSpaceWithoutPadding, float available) const;
  float AlignmentOnAxis(int axis) const;

  bool vertical_;
  Totals total_[2];
  std::vector<RectTransform*> children_;  // reused every pass
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

}  // namespace vd
