// The Graphics backend on an SDL_Renderer: sprites through the main camera,
// then the overlay quads, batched into one SDL_RenderGeometry call per run
// of quads that share a texture and a clip rectangle.
//
// Invariants: a Texture2D is uploaded when first seen and again only when
// its version() changes (each Apply); the GPU copy of a texture whose last
// shared_ptr went away is freed within a second of rendered frames. The
// vertex, index and sort buffers are kept between frames, so a steady frame
// allocates nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"

namespace vd {

class SpriteRenderer;

class SdlRenderer final : public Graphics::Backend {
 public:
  // `present`: show each frame (a window); offscreen surfaces skip it.
  SdlRenderer(SDL_Renderer* renderer, bool present);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void DrawQuad(const Rect& r, const Texture2D* t, const Rect& uv, Color c) override;
  void PushClip(const Rect& r) override;
  void PopClip() override;
  void RenderFrame() override;
  bool SaveScreenshot(const std::string& path) override;
  const FrameStats& stats() const override { return stats_; }
  bool CaptureFrame(std::vector<Color32>& pixels, int& width, int& height) override;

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
  struct Batch {
    SDL_Texture* texture;
    int firstVertex;
    int vertexCount;
    int clip;  // index into clips_, -1 for none
  };
  struct SortItem {
    uint64_t key;  // sortingOrder (biased) above, creationSerial's low 32 bits below
    uint32_t index;
  };

  // Builds the whole frame into the vertex and batch buffers and submits it.
  void DrawFrame();
  void BuildSprites();
  void RadixSort();
  SDL_Texture* Resolve(const Texture2D* t);
  void AddQuad(SDL_Texture* tex, const SDL_Vertex (&v)[4]);
  void Submit();
  void SweepTextures();
  bool ReadPixelsTopFirst(std::vector<uint8_t>& rgba, int& w, int& h);

  SDL_Renderer* renderer_;
  bool present_;
  bool software_ = false;
  int width_ = 0, height_ = 0;
  uint64_t frame_ = 0;
  bool inFrame_ = false;
  FrameStats stats_;

  std::unordered_map<uint64_t, CachedTexture> textures_;
  const Texture2D* lastTexture_ = nullptr;  // one-entry lookup cache for runs of a texture
  uint64_t lastTextureId_ = 0;
  CachedTexture* lastEntry_ = nullptr;

  std::vector<SortItem> sorted_, sortScratch_;
  std::vector<SDL_Vertex> built_;  // four per sprite, in list order
  std::vector<SDL_Texture*> builtTextures_;
  std::vector<uint64_t> builtSerials_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Batch> batches_;
  std::vector<SDL_Rect> clips_;  // distinct clip states used this frame
  std::vector<Rect> clipStack_;  // effective (intersected) clips, bottom-left origin
  int currentClip_ = -1;
  bool clipEmpty_ = false;
  std::vector<uint8_t> readback_;
};

}  // namespace vd
