// Drawing a frame and what the UI toolkit draws on top of the world.
//
// A frame: clear to the main camera's background colour, draw every enabled
// SpriteRenderer through the main camera (see sprite_renderer.h for the
// order), then run the overlay drawers in the order they were added; they
// issue screen-space quads (pixels, origin bottom-left) with DrawQuad and
// may clip with PushClip/PopClip. Quads are batched by texture.
//
// Headless runs draw only the frames somebody looks at: a screenshot, a
// capture, or RenderNow from a playtest step. Windowed runs draw once per
// displayed frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/texture.h"

namespace vd {

struct FrameStats {
  int drawCalls = 0;
  int sprites = 0;
  int quads = 0;
  int textureUploads = 0;  // textures whose pixels went to the GPU this frame
  double buildMs = 0;      // CPU time to sort sprites and build the vertex batches
  double submitMs = 0;     // handing the batches to the renderer (rasterising, when
                           // the renderer draws as it is given work)
  double totalMs = 0;      // the whole frame, present or read-back included
};

class Graphics {
 public:
  // --- overlay drawing (valid only inside an overlay drawer) ---
  // texture null: a solid quad. uv in 0..1 of the texture, origin bottom-left.
  static void DrawQuad(const Rect& screenRect, const Texture2D* texture, const Rect& uv,
                       Color tint);
  static void DrawQuad(const Rect& screenRect, Color color) {
    DrawQuad(screenRect, nullptr, Rect{0, 0, 1, 1}, color);
  }
  static void PushClip(const Rect& screenRect);  // intersects with the current clip
  static void PopClip();

  // Returns an id for RemoveOverlayDrawer.
  static int AddOverlayDrawer(std::function<void()> drawer);
  static void RemoveOverlayDrawer(int id);

  // --- frames and screenshots ---
  // Draws the current state and writes it to a PNG file (the picture the
  // next displayed frame shows). Returns false, with a log line, when there
  // is no renderer or the file cannot be written.
  static bool SaveScreenshot(const std::string& path);
  // Draws the current state and reads it back: width * height pixels, bottom
  // row first (like Texture2D). Returns false when there is no renderer.
  static bool CaptureFrame(std::vector<Color32>& pixels, int& width, int& height);
  // Draws a frame now (headless playtests use it before a screenshot).
  static void RenderNow();
  static const FrameStats& lastFrameStats();
  // Textures the renderer holds a GPU copy of, dead ones not yet freed
  // included (0 without a renderer).
  static size_t cachedTextureCount();

  // Backend registration (the SDL backend installs itself).
  struct Backend {
    virtual ~Backend() = default;
    virtual void DrawQuad(const Rect& r, const Texture2D* t, const Rect& uv, Color c) = 0;
    virtual void PushClip(const Rect& r) = 0;
    virtual void PopClip() = 0;
    virtual void RenderFrame() = 0;
    virtual bool SaveScreenshot(const std::string& path) = 0;
    virtual const FrameStats& stats() const = 0;
    virtual size_t cachedTextureCount() const { return 0; }
    virtual bool CaptureFrame(std::vector<Color32>& pixels, int& width, int& height) {
      (void)pixels, (void)width, (void)height;
      return false;
    }
  };
  static void SetBackend(Backend* backend);
  static Backend* backend();
  // Runs the overlay drawers (the backend calls this inside RenderFrame).
  static void RunOverlayDrawers();
};

}  // namespace vd
