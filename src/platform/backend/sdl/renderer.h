// The Graphics backend: draws the engine's finished DrawList on an
// SDL_Renderer that blends premultiplied colour (the GPU), or, headless and
// where the renderer cannot, with SoftRaster on the CPU. Either way a quad is
// drawn from its texture's MipImage at the level that matches its size on
// screen, filtered, and blended as premultiplied colour, so the two draw the
// same picture (within a level of rounding).
//
// Invariants: a Texture2D's image is built (and uploaded) when a run first
// names it and again only when its version() changes (each Apply); the
// image of a texture whose last shared_ptr went away is freed within a
// second of rendered frames. The buffers are kept between frames, so a steady
// frame allocates nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"
#include "platform/mip_chain.h"
#include "platform/soft_raster.h"

namespace vd {

class SdlRenderer final : public Graphics::Backend {
 public:
  // `renderer` null: draws on the CPU into a width x height frame that only
  // captures and screenshots see. Otherwise frames go to the renderer's
  // target; `present` shows each one (a window).
  SdlRenderer(SDL_Renderer* renderer, bool present, int width = 0, int height = 0);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void OutputSize(int& width, int& height) override;
  void RenderFrame(const DrawList& list, FrameStats& stats) override;
  bool SaveScreenshot(const DrawList& list, const std::string& path, FrameStats& stats) override;
  bool CaptureFrame(const DrawList& list, std::vector<Color32>& pixels, int& width, int& height,
                    FrameStats& stats) override;

  size_t cachedTextureCount() const override { return textures_.size(); }
  // True when frames are drawn by the GPU through the SDL_Renderer.
  bool gpu() const { return gpu_; }

 private:
  struct CachedTexture {
    MipImage image;                  // pixels dropped once on the GPU
    SDL_Texture* texture = nullptr;  // the GPU copy
    std::weak_ptr<const Texture2D> owner;
    bool watched = false;  // false: the texture is not held by a shared_ptr
    uint64_t version = 0;
    uint64_t lastFrame = 0;
  };

  // Draws the list into the target (GPU) or the CPU frame; the caller
  // presents or reads back.
  void Draw(const DrawList& list, FrameStats& stats);
  CachedTexture* Resolve(const Texture2D* t, FrameStats& stats);
  // The run's corners as drawn from its image, into prepared_.
  void Prepare(const DrawList& list, const DrawRun& run, const CachedTexture* entry);
  // indices_ for at least `quads` quads.
  void EnsureIndices(size_t quads);
  void SweepTextures();
  // Draws, then reads the frame into readback_ (top row first).
  bool DrawAndReadBack(const DrawList& list, FrameStats& stats, int& w, int& h);
  // Shows the CPU frame in the window.
  void PresentSoftFrame();

  SDL_Renderer* renderer_;
  bool present_;
  bool gpu_ = false;
  int width_, height_;  // the CPU frame without a renderer
  SDL_BlendMode premultiplied_ = SDL_BLENDMODE_INVALID;
  uint64_t frame_ = 0;

  std::unordered_map<uint64_t, CachedTexture> textures_;
  std::vector<int> indices_;  // 0 1 2, 2 3 0 for each quad, as many as the longest prepared run
  std::vector<DrawVertex> prepared_;
  SoftRaster raster_;
  SDL_Texture* softFrame_ = nullptr;  // the CPU frame on its way to a window
  int softFrameW_ = 0, softFrameH_ = 0;
  std::vector<uint8_t> readback_;
};

}  // namespace vd
