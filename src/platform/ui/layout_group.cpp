/*
 * Measures a row or column of children and then places them, one axis at a time, with axis 0
 * horizontal and axis 1 vertical. A calculate call gathers the children and stores the padded sums
 * for its axis in total_. The later set call compares those sums with the element's actual size,
 * so along the row or column the calculate call must come first. Both halves take a child's
 * numbers from ChildSizes, which keeps the sums and the placement in agreement.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/ui/rect_transform.h"

namespace vd {
namespace {
float Axis(Vector2 v, int axis) { return axis ? v.y : v.x; }
}  // namespace

// Each of the four layout entry points refills the list before using it, so the raw pointers are
// not carried over from one call to the next.
void HorizontalOrVerticalLayoutGroup::CollectChildren() {
  children_.clear();
  for (Transform* t : transform().children()) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy() || go->destroyPending()) continue;
    auto* rt = go->GetComponent<RectTransform>();
    if (rt && !LayoutUtility::IgnoresLayout(rt)) children_.push_back(rt);
  }
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, float& min,
                                                 float& pref, float& flex) const {
  const bool control = axis ? childControlHeight : childControlWidth;
  const bool expand = axis ? childForceExpandHeight : childForceExpandWidth;
  // An uncontrolled child has equal minimum and preferred sizes, so its slot does not shrink when
  // space is short. Forced expansion can still widen the slot around it.
  if (!control) {
    min = pref = Axis(child->sizeDelta, axis);
    flex = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    pref = LayoutUtility::GetPreferredSize(child, axis);
    flex = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (expand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis) {
  const float pad = static_cast<float>(axis ? padding.vertical() : padding.horizontal());
  const bool across = vertical_ != (axis == 1);
  Totals t{pad, pad, 0};
  for (RectTransform* c : children_) {
    float min, pref, flex;
    ChildSizes(c, axis, min, pref, flex);
    if (across) {
      t.min = std::max(min + pad, t.min);
      t.preferred = std::max(pref + pad, t.preferred);
      t.flexible = std::max(flex, t.flexible);
    } else {
      // Every child adds one spacing and the surplus one is taken off after the loop. With padding
      // 20, spacing 10 and three children of 50 the sum is 20 + 180 - 10 = 190.
      t.min += min + spacing;
      t.preferred += pref + spacing;
      t.flexible += flex;
    }
  }
  if (!across && !children_.empty()) {
    t.min -= spacing;
    t.preferred -= spacing;
  }
  t.preferred = std::max(t.min, t.preferred);
  total_[axis] = t;
}

float HorizontalOrVerticalLayoutGroup::AlignmentOnAxis(int axis) const {
  // Relies on the alignment values running row by row, three to a row. Value 5 gives 5 / 3 = 1, so
  // 0.5 vertically, and 5 % 3 = 2, so 1.0 horizontally; the integer division is intended.
  const int a = static_cast<int>(childAlignment);
  return axis ? (a / 3) * 0.5f : (a % 3) * 0.5f;
}

float HorizontalOrVerticalLayoutGroup::StartOffset(int axis, float required,
                                                   float available) const {
  const float pad = static_cast<float>(axis ? padding.vertical() : padding.horizontal());
  // The required size must come without padding, which is added here. For size 200, padding 10 on
  // both sides and 100 required, the surplus is 80, and centring starts at 10 + 40 = 50.
  const float surplus = available - (required + pad);
  return static_cast<float>(axis ? padding.top : padding.left) + surplus * AlignmentOnAxis(axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis) {
  auto* self = GetComponent<RectTransform>();
  if (!self) return;
  const float size = Axis(self->size(), axis);
  const bool control = axis ? childControlHeight : childControlWidth;
  const RectEdge edge = axis ? RectEdge::Top : RectEdge::Left;
  const float align = AlignmentOnAxis(axis);
  const bool across = vertical_ != (axis == 1);
  const float pad = static_cast<float>(axis ? padding.vertical() : padding.horizontal());
  auto place = [&](RectTransform* c, float pos, float childSize) {
    if (control) {
      c->SetInsetAndSizeFromParentEdge(edge, pos, childSize);
    } else {
      const float own = Axis(c->sizeDelta, axis);
      c->SetInsetAndSizeFromParentEdge(edge, pos + (childSize - own) * align, own);
    }
  };
  if (across) {
    const float inner = size - pad;
    for (RectTransform* c : children_) {
      float min, pref, flex;
      ChildSizes(c, axis, min, pref, flex);
      // The inner max keeps the upper bound from falling below the lower one, which std::clamp
      // requires. With inner 180, minimum 50 and preferred 120, a child gets 120, or 180 when
      // flexible. A minimum above the inner size wins and the child overflows.
      const float required = std::clamp(inner, min, std::max(min, flex > 0 ? size : pref));
      place(c, StartOffset(axis, required, size), required);
    }
    return;
  }
  const Totals& t = total_[axis];
  float pos = static_cast<float>(axis ? padding.top : padding.left);
  float perFlexible = 0;
  const float surplus = size - t.preferred;
  if (surplus > 0) {
    if (t.flexible == 0)
      pos = StartOffset(axis, t.preferred - pad, size);
    else
      perFlexible = surplus / t.flexible;
  }
  // Size 150 between minimum 100 and preferred 200 gives 0.5, so each child lies halfway between
  // its own two sizes. Equal sums skip the division by zero, and a size below the minimum clamps
  // to 0.
  const float lerp =
      t.min != t.preferred ? Mathf::Clamp01((size - t.min) / (t.preferred - t.min)) : 0.0f;
  for (RectTransform* c : children_) {
    float min, pref, flex;
    ChildSizes(c, axis, min, pref, flex);
    const float childSize = Mathf::Lerp(min, pref, lerp) + flex * perFlexible;
    place(c, pos, childSize);
    pos += childSize + spacing;
  }
}

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  CollectChildren();
  CalcAlongAxis(0);
}
void HorizontalOrVerticalLayoutGroup::CalculateLayoutInputVertical() {
  CollectChildren();
  CalcAlongAxis(1);
}
void HorizontalOrVerticalLayoutGroup::SetLayoutHorizontal() {
  CollectChildren();
  SetChildrenAlongAxis(0);
}
void HorizontalOrVerticalLayoutGroup::SetLayoutVertical() {
  CollectChildren();
  SetChildrenAlongAxis(1);
}

}  // namespace vd
