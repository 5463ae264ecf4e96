/*
 * Answers size queries by scanning the components of an object, and runs the layout pass as two
 * tree walks per axis. The bottom-up walk lets a group add up sizes its children have already
 * calculated; the top-down walk settles an element's size before anything is placed inside it.
 * Both walks finish for widths before heights begin. An inactive object ends the walk there, so
 * its descendants are skipped too.
 */
#include "platform/ui/layout_utility.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/ui/layout_element.h"

namespace vd {
namespace {

template <typename F>
float Property(const RectTransform* rt, F get, float fallback) {
  if (!rt) return fallback;
  float result = fallback;
  // Starts low enough that the first component with an ordinary priority replaces the fallback.
  int best = -1000000;
  for (auto& c : rt->gameObject()->components()) {
    if (c->destroyPending() || !c->enabled()) continue;
    auto* e = dynamic_cast<ILayoutElement*>(c.get());
    if (!e) continue;
    const float v = get(*e);
    if (v < 0) continue;
    // If one component reports 80 at priority 0 and another 40 at priority 1, the result is 40; at
    // equal priorities it would be 80.
    const int p = e->layoutPriority();
    if (p > best) {
      best = p;
      result = v;
    } else if (p == best) {
      result = std::max(result, v);
    }
  }
  return result;
}

template <typename Visit>
void PostOrder(Transform& t, Visit& visit) {
  if (!t.gameObject()->activeInHierarchy()) return;
  for (Transform* c : t.children()) PostOrder(*c, visit);
  visit(*t.gameObject());
}

template <typename Visit>
void PreOrder(Transform& t, Visit& visit) {
  if (!t.gameObject()->activeInHierarchy()) return;
  visit(*t.gameObject());
  for (Transform* c : t.children()) PreOrder(*c, visit);
}

template <typename F>
void EachComponent(GameObject& go, F f) {
  for (auto& c : go.components())
    if (!c->destroyPending() && c->enabled()) f(c.get());
}

}  // namespace

namespace LayoutUtility {

float GetMinSize(const RectTransform* rt, int axis) {
  return axis ? Property(rt, [](const ILayoutElement& e) { return e.minHeight(); }, 0)
              : Property(rt, [](const ILayoutElement& e) { return e.minWidth(); }, 0);
}

float GetPreferredSize(const RectTransform* rt, int axis) {
  const float p = axis ? Property(rt, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0)
                       : Property(rt, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0);
  // Minimum and preferred may be answered by different components, so a minimum of 50 can meet a
  // preferred size of 30; the result is then 50.
  return std::max(GetMinSize(rt, axis), p);
}

float GetFlexibleSize(const RectTransform* rt, int axis) {
  return axis ? Property(rt, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0)
              : Property(rt, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0);
}

// A disabled LayoutElement counts as absent. Unlike the size queries, this needs a non-null
// argument.
bool IgnoresLayout(const RectTransform* rt) {
  auto* le = rt->gameObject()->GetComponent<LayoutElement>();
  return le && le->enabled() && le->ignoreLayout;
}

void Rebuild(Transform& root) {
  for (int axis = 0; axis < 2; ++axis) {
    auto calc = [axis](GameObject& go) {
      EachComponent(go, [axis](Component* c) {
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) {
          if (axis == 0)
            e->CalculateLayoutInputHorizontal();
          else
            e->CalculateLayoutInputVertical();
        }
      });
    };
    PostOrder(root, calc);
    auto set = [axis](GameObject& go) {
      // A fitter sizes its own element before a group places the children.
      for (int pass = 0; pass < 2; ++pass) {
        EachComponent(go, [axis, pass](Component* c) {
          auto* lc = dynamic_cast<ILayoutController*>(c);
          if (!lc || lc->controlsSelf() != (pass == 0)) return;
          if (axis == 0)
            lc->SetLayoutHorizontal();
          else
            lc->SetLayoutVertical();
        });
      }
    };
    // Must follow the complete calculation walk, because groups place their children from the sums
    // stored there.
    PreOrder(root, set);
  }
}

}  // namespace LayoutUtility
}  // namespace vd
