// ContentSizeFitter: sizes its own element to its minimum or preferred size
// (as reported by its components, e.g. its layout group or text), per axis.
#pragma once

#include "platform/component.h"
#include "platform/ui/layout_utility.h"

namespace vd {

class ContentSizeFitter : public Component, public ILayoutController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  bool controlsSelf() const override { return true; }
};

}  // namespace vd
