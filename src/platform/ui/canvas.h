// Canvas: the root of a UI tree drawn over the world in screen space.
//
// Root canvases (a Canvas with no Canvas above it) draw in ascending
// sortingOrder; canvases of equal order draw in creation order, so a later
// canvas covers an earlier one. Inside a canvas, elements draw in hierarchy
// order: a parent before its children, earlier siblings first. Raycasts use
// the same order from the top down. A Canvas lower in another canvas's tree
// is an ordinary element of that tree.
//
// The canvas spans the screen; its units are screen pixels divided by its
// scale factor (see CanvasScaler). Layout groups and size fitters of every
// canvas are brought up to date in LateUpdate, before events are processed
// and before each drawn frame; ForceUpdateCanvases does it on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/component.h"

namespace vd {

class Canvas : public Component {
 public:
  enum class RenderMode { ScreenSpaceOverlay };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;
  // Used when the canvas has no CanvasScaler.
  float scaleFactor = 1;

  // Screen pixels per canvas unit now.
  float ComputeScaleFactor() const;
  bool isRootCanvas() const;
  uint64_t creationSerial() const { return serial_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  // Enabled root canvases on active objects, bottom first.
  static const std::vector<Canvas*>& RootCanvasesInDrawOrder();
  static void ForceUpdateCanvases();
  // Draws every canvas (the overlay drawer; also callable from tests).
  static void DrawAll();
  // Everything DrawAll does short of drawing: the layouts, and each
  // graphic's quads with the textures of its text, made as the draw makes
  // them, so that a draw that follows finds them ready.
  static void PrepareAll();

 private:
  uint64_t serial_ = 0;
};

}  // namespace vd
