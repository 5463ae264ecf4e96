/*
 * Walks from an object to its root: the first enabled group that is not interactable blocks it,
 * unless an earlier one ignores its parents.
 */
#include "platform/ui/canvas_group.h"

#include "platform/game_object.h"

namespace vd {

bool CanvasGroup::AllowsInteraction(const GameObject* go) {
  for (const Transform* t = &go->transform(); t; t = t->parent()) {
    for (auto& c : t->gameObject()->components()) {
      auto* g = dynamic_cast<CanvasGroup*>(c.get());
      if (!g || !g->enabled() || c->destroyPending()) continue;
      if (!g->interactable) return false;
      if (g->ignoreParentGroups) return true;
    }
  }
  return true;
}

}  // namespace vd
