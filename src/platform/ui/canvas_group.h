// CanvasGroup: opacity and interactivity for an element and everything
// below it.
//
// alpha multiplies the drawn opacity of the subtree (nested groups multiply);
// interactable = false makes every control below non-interactable;
// blocksRaycasts = false lets pointer events pass through the subtree. A
// group with ignoreParentGroups starts afresh instead of combining.
#pragma once

#include "platform/component.h"

namespace vd {

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Whether the groups above `go` (and on it) allow interaction.
  static bool AllowsInteraction(const GameObject* go);
};

}  // namespace vd
