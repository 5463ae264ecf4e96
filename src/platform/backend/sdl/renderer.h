// The Graphics backend on an SDL_Renderer: draws the engine's finished
// DrawList, one SDL_RenderGeometry call per run.
//
// Invariants: a Texture2D is uploaded when a run first names it and again
// only when its version() changes (each Apply); the GPU copy of a texture
// whose last shared_ptr went away is freed within a second of rendered
// frames. The list's vertices go to SDL as they are (same layout); the
// index buffer is kept between frames, so a steady frame allocates nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"

namespace vd {

class SdlRenderer final : public Graphics::Backend {
 public:
  // `present`: show each frame (a window); offscreen surfaces skip it.
  SdlRenderer(SDL_Renderer* renderer, bool present);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void OutputSize(int& width, int& height) override;
  bool squareQuadsDropRotation() const override { return software_; }
  void RenderFrame(const DrawList& list, FrameStats& stats) override;
  bool SaveScreenshot(const DrawList& list, const std::string& path, FrameStats& stats) override;
  bool CaptureFrame(const DrawList& list, std::vector<Color32>& pixels, int& width, int& height,
                    FrameStats& stats) override;

  size_t cachedTextureCount() const override { return textures_.size(); }

 private:
  struct CachedTexture {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<const Texture2D> owner;
    bool watched = false;  // false: the texture is not held by a shared_ptr
    uint64_t version = 0;
    FilterMode filter = FilterMode::Bilinear;
    uint64_t lastFrame = 0;
  };

  // Clears and submits the list; the caller presents or reads back.
  void Draw(const DrawList& list, FrameStats& stats);
  SDL_Texture* Resolve(const Texture2D* t, FrameStats& stats);
  void SweepTextures();
  // Draws, reads the pixels into readback_ (top row first), then presents.
  bool DrawAndReadBack(const DrawList& list, FrameStats& stats, int& w, int& h);

  SDL_Renderer* renderer_;
  bool present_;
  bool software_ = false;
  uint64_t frame_ = 0;

  std::unordered_map<uint64_t, CachedTexture> textures_;
  std::vector<int> indices_;  // 0 1 2, 2 3 0 for each quad, as many as the longest run
  std::vector<uint8_t> readback_;
};

}  // namespace vd
