// Layout sizes of UI elements and the layout pass.
//
// An element reports minimum, preferred and flexible sizes through the
// ILayoutElement components on its object (Text, Image, LayoutElement,
// layout groups). Negative values mean "no opinion"; among the components
// that have one, the highest layoutPriority wins and ties take the largest.
// The preferred size is never below the minimum.
//
// The layout pass of a UI tree runs in two rounds, widths first so that
// wrapped texts know their width before heights are asked: in each round the
// groups collect their children's sizes bottom-up, then size fitters and
// groups set sizes and positions top-down.
#pragma once

#include "platform/ui/rect_transform.h"

namespace vd {

class Transform;

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return 0; }
};

// Sets sizes: a size fitter on its own element, a group on its children.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
  virtual bool controlsSelf() const { return false; }
};

namespace LayoutUtility {
float GetMinSize(const RectTransform* rt, int axis);
float GetPreferredSize(const RectTransform* rt, int axis);
float GetFlexibleSize(const RectTransform* rt, int axis);
// Whether the element takes part in its parent group's layout.
bool IgnoresLayout(const RectTransform* rt);
// Runs the layout pass on the tree below (and including) `root`.
void Rebuild(Transform& root);
}  // namespace LayoutUtility

}  // namespace vd
