// Drawing a frame and what the UI toolkit draws on top of the world.
//
// A frame: clear to the main camera's background colour, draw every enabled
// SpriteRenderer through the main camera (see sprite_renderer.h for the
// order), then run the overlay drawers in the order they were added; they
// issue screen-space quads (pixels, origin bottom-left) with DrawQuad and
// may clip with PushClip/PopClip. Quads are batched by texture. An opaque
// solid quad that covers the whole surface unclipped drops what was drawn
// before it, which it hides.
//
// The engine builds the whole frame into a DrawList (draw_list.h); the
// backend only uploads textures and draws that list. A texture given to
// DrawQuad must therefore live until the frame is drawn: to the end of the
// overlay pass is enough, as the list is drawn right after it.
//
// Headless runs draw only the frames somebody looks at: a screenshot, a
// capture, or RenderNow from a playtest step. Windowed runs draw once per
// displayed frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/draw_list.h"
#include "platform/texture.h"

namespace vd {

struct FrameStats {
  int drawCalls = 0;
  int sprites = 0;
  int quads = 0;
  int textureUploads = 0;  // textures whose pixels went to the GPU this frame
  double buildMs = 0;      // CPU time to walk, cull and sort sprites and build the list
  double submitMs = 0;     // handing the batches to the renderer (rasterising, when
                           // the renderer draws as it is given work)
  double totalMs = 0;      // the whole frame, present or read-back included (a
                           // screenshot's file writing not)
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
  // Builds the frame and draws it only when it differs from the one drawn
  // last (other quads, clips or colour, a texture changed or replaced) or
  // `drawAnyway` is set; returns whether it drew. An unchanged screen costs
  // the build and a comparison, nothing of the renderer's.
  static bool RenderIfChanged(bool drawAnyway);
  static const FrameStats& lastFrameStats();
  // Textures the renderer holds a GPU copy of, dead ones not yet freed
  // included (0 without a renderer).
  static size_t cachedTextureCount();

  // Backend registration (the SDL backend installs itself). Every drawing
  // call gets the finished list of the frame; the backend adds its part to
  // the stats (drawCalls, textureUploads, submitMs) and leaves the rest.
  struct Backend {
    virtual ~Backend() = default;
    // The surface's size in pixels, asked before each frame is built.
    virtual void OutputSize(int& width, int& height) = 0;
    // True when the backend draws square quads as texture copies that can be
    // mirrored but not rotated (SDL's software renderer): the list then
    // keeps rotated sprites a hair off square.
    virtual bool squareQuadsDropRotation() const { return false; }
    // Draws the list and shows it.
    virtual void RenderFrame(const DrawList& list, FrameStats& stats) = 0;
    virtual bool SaveScreenshot(const DrawList& list, const std::string& path,
                                FrameStats& stats) = 0;
    virtual size_t cachedTextureCount() const { return 0; }
    virtual bool CaptureFrame(const DrawList& list, std::vector<Color32>& pixels, int& width,
                              int& height, FrameStats& stats) {
      (void)list, (void)pixels, (void)width, (void)height, (void)stats;
      return false;
    }
  };
  static void SetBackend(Backend* backend);
  static Backend* backend();
};

}  // namespace vd
