// Graphic: the base of everything a canvas draws (Image, Text).
//
// A graphic fills its element's rectangle. What reaches the screen is
// `color` times the transition tint (set by controls through CrossFadeColor)
// times the cross-fade alpha times the opacity of the CanvasGroups above.
// Fades run on the unscaled clock, so a paused game still animates its UI.
// An element draws at most one graphic: the first one on its object.
#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/texture.h"
#include "platform/ui/rect_transform.h"

namespace vd {

// One screen-space quad. `colored` quads (colour emoji) keep their own
// colours and take only the alpha of `color`.
struct UIQuad {
  Rect rect;
  const Texture2D* texture = nullptr;
  Rect uv{0, 0, 1, 1};
  Color color;
  bool colored = false;
};

// Components that draw over their element after its children (an input
// field's caret and selection).
class IUIOverlay {
 public:
  virtual ~IUIOverlay() = default;
  virtual void PopulateOverlay(const UINode& node, std::vector<UIQuad>& out) = 0;
};

class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  void CrossFadeColor(Color target, float duration);
  void CrossFadeAlpha(float alpha, float duration);
  Color currentTint() const;
  float currentFadeAlpha() const;

  // Appends the quads for the element at `node` in screen pixels, coloured
  // with color * tint (group opacity is applied by the caller).
  virtual void Populate(const UINode& node, std::vector<UIQuad>& out) = 0;
  virtual bool HitTest(const UINode& node, Vector2 screenPoint) const {
    return node.screen().Contains(screenPoint);
  }

 private:
  Color tintFrom_ = Color::white(), tintTo_ = Color::white();
  double tintStart_ = 0;
  float tintDuration_ = 0;
  float alphaFrom_ = 1, alphaTo_ = 1;
  double alphaStart_ = 0;
  float alphaDuration_ = 0;
};

}  // namespace vd
