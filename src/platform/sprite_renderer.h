// Draws a sprite at its object's transform, tinted by `color`.
//
// Draw order: lower sortingOrder first; equal orders in a stable order (the
// order the renderers were created). The renderer batches consecutive
// sprites of one texture, so draw calls grow with textures, not sprites.
//
// The drawn renderers are kept filed in that order, so that a frame needs no
// sort: one layer per sortingOrder, each in creation order. A renderer that
// stops being drawn leaves a hole (null) in its slot and gets the same slot
// back when it is drawn again (pooled objects come and go all the time), so
// nothing moves; the holes of a layer are squeezed out once they outnumber
// its renderers.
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
  // For lines: a side drawn thinner than this many screen pixels is drawn
  // this wide instead, its colour's alpha lowered by as much, so a line
  // neither breaks up nor thickens as the camera zooms out. 0: off.
  float minScreenThickness = 0;

  uint64_t creationSerial() const { return serial_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  struct Layer {
    int sortingOrder;
    std::vector<SpriteRenderer*> renderers;  // creation order; null: skip
  };
  // Enabled renderers on active objects in draw order, layers ascending. A
  // renderer is filed under the sortingOrder it has at the first call after
  // it was enabled; one whose sortingOrder changed since stays where it is
  // until it is given to Refile.
  static const std::vector<Layer>& DrawOrder();
  // Files a drawn renderer under its current sortingOrder.
  static void Refile(SpriteRenderer* renderer);

 private:
  friend struct SpriteRegistry;
  static constexpr uint32_t kNotPending = ~0u;
  uint64_t serial_ = 0;
  int filedOrder_ = 0;    // the layer of its slot, when it has one
  bool filed_ = false;    // it has a slot (its own or a hole) there
  bool drawn_ = false;    // enabled on an active object
  uint32_t pendingPos_ = kNotPending;  // in the list of renderers to file
};

}  // namespace vd
