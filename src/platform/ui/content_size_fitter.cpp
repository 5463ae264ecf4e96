/*
 * Resizes the fitter's own element along one axis at a time, to the minimum or preferred size
 * LayoutUtility reports. Both layout calls share Fit, where axis 0 is the width and 1 the height.
 */
#include "platform/ui/content_size_fitter.h"

#include "platform/game_object.h"
#include "platform/ui/rect_transform.h"

namespace vd {
namespace {
void Fit(ContentSizeFitter& f, ContentSizeFitter::FitMode mode, int axis) {
  // Unconstrained leaves the size on this axis to whoever set it.
  if (mode == ContentSizeFitter::FitMode::Unconstrained) return;
  RectTransform* rt = f.GetComponent<RectTransform>();
  if (!rt) return;
  float size = mode == ContentSizeFitter::FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                           : LayoutUtility::GetPreferredSize(rt, axis);
  rt->SetSizeWithCurrentAnchors(axis ? RectAxis::Vertical : RectAxis::Horizontal, size);
}
}  // namespace

void ContentSizeFitter::SetLayoutHorizontal() { Fit(*this, horizontalFit, 0); }
void ContentSizeFitter::SetLayoutVertical() { Fit(*this, verticalFit, 1); }

}  // namespace vd
