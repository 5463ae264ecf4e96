// SdlRenderer: submitting a DrawList; the texture cache; read-back for
// captures and screenshots.
//
// Texture rows are uploaded as stored (bottom row first), which makes SDL's
// v coordinate equal to the list's bottom-up v: no flip of texture
// coordinates is needed.
#include "platform/backend/sdl/renderer.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/log.h"

namespace vd {

namespace {

Sint64 PngSize(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size());
}
size_t PngWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size * count);
  return count;
}
Sint64 PngSeek(SDL_RWops* rw, Sint64, int) { return PngSize(rw); }
size_t PngRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int PngClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

bool EncodePng(SDL_Surface* surface, std::vector<unsigned char>& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return false;
  rw->size = PngSize;
  rw->seek = PngSeek;
  rw->read = PngRead;
  rw->write = PngWrite;
  rw->close = PngClose;
  rw->hidden.unknown.data1 = &out;
  return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes,
                std::string& reason) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The list's vertices and clips are SDL's own structures in all but name.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, x) == offsetof(SDL_Vertex, position.x));
static_assert(offsetof(DrawVertex, y) == offsetof(SDL_Vertex, position.y));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord.x));
static_assert(offsetof(DrawVertex, v) == offsetof(SDL_Vertex, tex_coord.y));
static_assert(sizeof(Color32) == sizeof(SDL_Color) && offsetof(Color32, a) == offsetof(SDL_Color, a));

// Frames between sweeps of the texture cache for dead textures.
constexpr uint64_t kSweepInterval = 60;

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool present)
    : renderer_(renderer), present_(present) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0)
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
  for (auto& [id, entry] : textures_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

void SdlRenderer::OutputSize(int& width, int& height) {
  SDL_GetRendererOutputSize(renderer_, &width, &height);
}

SDL_Texture* SdlRenderer::Resolve(const Texture2D* t, FrameStats& stats) {
  CachedTexture* e = &textures_[t->id()];
  if (!e->texture || e->version != t->version()) {
    int w = 0, h = 0;
    if (e->texture) SDL_QueryTexture(e->texture, nullptr, nullptr, &w, &h);
    if (!e->texture || w != t->width() || h != t->height()) {
      if (e->texture) SDL_DestroyTexture(e->texture);
      e->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                     t->width(), t->height());
      if (!e->texture) {
        Log::Error("无法创建纹理 {0}x{1}: {2}", t->width(), t->height(), SDL_GetError());
        return nullptr;
      }
      SDL_SetTextureBlendMode(e->texture, SDL_BLENDMODE_BLEND);
      // Differs from the wanted mode so the scale mode is set just below.
      e->filter = t->filterMode == FilterMode::Point ? FilterMode::Bilinear : FilterMode::Point;
      e->owner = t->weak_from_this();
      e->watched = !e->owner.expired();
    }
    SDL_UpdateTexture(e->texture, nullptr, t->pixels().data(),
                      t->width() * static_cast<int>(sizeof(Color32)));
    e->version = t->version();
    ++stats.textureUploads;
  }
  if (e->filter != t->filterMode) {
    SDL_SetTextureScaleMode(e->texture, t->filterMode == FilterMode::Point ? SDL_ScaleModeNearest
                                                                           : SDL_ScaleModeLinear);
    e->filter = t->filterMode;
  }
  e->lastFrame = frame_;
  return e->texture;
}

void SdlRenderer::SweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    CachedTexture& e = it->second;
    // A texture not owned by a shared_ptr cannot be watched; it goes once it
    // has not been drawn for a sweep interval (a new draw uploads it again).
    bool dead = e.watched ? e.owner.expired() : e.lastFrame + kSweepInterval < frame_;
    if (dead) {
      if (e.texture) SDL_DestroyTexture(e.texture);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlRenderer::Draw(const DrawList& list, FrameStats& stats) {
  const auto t0 = Clock::now();
  ++frame_;
  size_t maxVerts = 0;
  for (const DrawRun& run : list.runs) maxVerts = std::max(maxVerts, size_t{run.vertexCount});
  size_t needIdx = maxVerts / 4 * 6;
  if (indices_.size() < needIdx) {
    size_t quads = indices_.size() / 6;
    indices_.resize(needIdx);
    for (size_t q = quads; q < needIdx / 6; ++q) {
      int base = static_cast<int>(q * 4);
      int* p = &indices_[q * 6];
      p[0] = base, p[1] = base + 1, p[2] = base + 2;
      p[3] = base + 2, p[4] = base + 3, p[5] = base;
    }
  }
  // Clearing is the renderer's work (a full-frame fill on the software one),
  // so it counts as submitting.
  const Color32 bg = list.clearColor;
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderClear(renderer_);
  const auto* vertices = reinterpret_cast<const SDL_Vertex*>(list.vertices.data());
  int setClip = -1;
  for (const DrawRun& run : list.runs) {
    SDL_Texture* tex = nullptr;
    if (run.texture && !(tex = Resolve(run.texture, stats))) continue;
    if (run.clip != setClip) {
      SDL_Rect clip{};
      if (run.clip >= 0) {
        const RectInt& c = list.clips[static_cast<size_t>(run.clip)];
        clip = SDL_Rect{c.x, c.y, c.width, c.height};
      }
      SDL_RenderSetClipRect(renderer_, run.clip >= 0 ? &clip : nullptr);
      setClip = run.clip;
    }
    const int count = static_cast<int>(run.vertexCount);
    SDL_RenderGeometry(renderer_, tex, vertices + run.firstVertex, count, indices_.data(),
                       count / 4 * 6);
    ++stats.drawCalls;
  }
  if (setClip != -1) SDL_RenderSetClipRect(renderer_, nullptr);
  stats.submitMs = MsSince(t0);
  if (frame_ % kSweepInterval == 0) SweepTextures();
}

void SdlRenderer::RenderFrame(const DrawList& list, FrameStats& stats) {
  const auto t0 = Clock::now();
  Draw(list, stats);
  if (present_)
    SDL_RenderPresent(renderer_);
  else
    SDL_RenderFlush(renderer_);
  stats.totalMs += MsSince(t0);
}

bool SdlRenderer::DrawAndReadBack(const DrawList& list, FrameStats& stats, int& w, int& h) {
  const auto t0 = Clock::now();
  Draw(list, stats);
  // Read before presenting: after a present the back buffer's content is undefined.
  w = list.width, h = list.height;
  readback_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  bool ok =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, readback_.data(), w * 4) == 0;
  if (!ok) Log::Error("无法读取画面像素: {0}", SDL_GetError());
  // The screen is opaque: what blending leaves in the alpha channel (253
  // under a translucent overlay) is not part of the picture.
  if (ok)
    for (size_t i = 3; i < readback_.size(); i += 4) readback_[i] = 255;
  if (present_) SDL_RenderPresent(renderer_);
  stats.totalMs += MsSince(t0);
  return ok;
}

bool SdlRenderer::CaptureFrame(const DrawList& list, std::vector<Color32>& pixels, int& width,
                               int& height, FrameStats& stats) {
  if (!DrawAndReadBack(list, stats, width, height)) return false;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                &readback_[static_cast<size_t>(height - 1 - y) * row], row);
  return true;
}

bool SdlRenderer::SaveScreenshot(const DrawList& list, const std::string& path,
                                 FrameStats& stats) {
  int w = 0, h = 0;
  if (!DrawAndReadBack(list, stats, w, h)) return false;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(readback_.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Error("截图失败: {0}: {1}", path, SDL_GetError());
    return false;
  }
  // Encoded in memory, then written with every step checked: SDL's file
  // writer does not report a failed flush, so a full disk (or /dev/full)
  // would pass for a saved picture.
  std::vector<unsigned char> png;
  bool ok = EncodePng(surface, png);
  if (!ok) Log::Error("截图失败: {0}: {1}", path, SDL_GetError());
  SDL_FreeSurface(surface);
  if (!ok) return false;
  std::string reason;
  if (!WriteWhole(path, png, reason)) {
    Log::Error("截图失败: {0}: {1}", path, reason);
    return false;
  }
  return true;
}

}  // namespace vd
