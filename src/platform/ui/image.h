// Image: a solid colour rectangle, or a sprite stretched over the element's
// rectangle (optionally keeping the sprite's aspect, centred).
#pragma once

#include <memory>

#include "platform/texture.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_utility.h"

namespace vd {

class Image : public Graphic, public ILayoutElement {
 public:
  std::shared_ptr<Sprite> sprite;
  bool preserveAspect = false;

  void Populate(const UINode& node, std::vector<UIQuad>& out) override;

  // The sprite's size at 100 pixels per unit; no opinion without a sprite.
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
};

}  // namespace vd
