// Draws a sprite at its object's transform, tinted by `color`.
//
// Draw order: lower sortingOrder first; equal orders in a stable order (the
// order the renderers were created). The renderer batches consecutive
// sprites of one texture, so draw calls grow with textures, not sprites.
#pragma once

#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/texture.h"

namespace vd {

class SpriteRenderer : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::white();
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;

  uint64_t creationSerial() const { return serial_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Enabled renderers on active objects, in no particular order.
  static const std::vector<SpriteRenderer*>& All();

 private:
  uint64_t serial_ = 0;
  uint32_t listPos_ = 0;
  bool listed_ = false;
};

}  // namespace vd
