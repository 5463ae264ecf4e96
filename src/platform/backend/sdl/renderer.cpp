// SdlRenderer: preparing a DrawList's runs against the texture cache, then
// drawing them on the GPU or the CPU; read-back for captures and screenshots.
//
// Images are uploaded as stored (bottom row first), which makes SDL's v
// coordinate equal to the list's bottom-up v: no flip of texture coordinates
// is needed.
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

#include "platform/frame_probe.h"
#include "platform/log.h"

namespace vd {

namespace {

// Draws DrawLists through SDL and turns frames into pixel arrays or PNG files. Draw takes each run
// through Resolve, which finds or builds its cached texture, and Prepare, which writes converted
// vertices to prepared_, then hands them to SDL's geometry call or the CPU raster. The constructor
// picks between those two in gpu_, and the later steps follow it. RenderFrame shows the result,
// while CaptureFrame and SaveScreenshot both read it back through DrawAndReadBack. The Png
// callbacks let SDL_image encode into a memory buffer.
Sint64 PngSize(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1)->size());
}
// Appends to the vector. SDL expects the number of objects written, not bytes, hence `count`.
size_t PngWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::vector<unsigned char>*>(rw->hidden.unknown.data1);
  const auto* bytes = static_cast<const unsigned char*>(data);
  out->insert(out->end(), bytes, bytes + size * count);
  return count;
}
// Output is append-only: a seek moves nothing and answers with the current end.
Sint64 PngSeek(SDL_RWops* rw, Sint64, int) { return PngSize(rw); }
size_t PngRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
// Frees only the SDL_RWops; the byte vector belongs to EncodePng's caller.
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
  // The final 1 makes SDL_image close the stream, which runs PngClose, so `rw` must not be touched
  // or freed after this call.
  return IMG_SavePNG_RW(surface, rw, 1) == 0;
}

// Creates or truncates the file and loops until all bytes are written, as one write may take only
// part of them. On failure `reason` holds the system's text, and a partly written file may remain.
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
    // A signal interrupted the call before anything was written; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 sets no errno, so EIO stands in for it. The text is taken before close, which
      // could overwrite errno.
      reason = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a delayed write error only at close, so its result decides success
  // too.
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

// The list's vertices are SDL's own structures in all but name.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
// Draw casts prepared_ to SDL_Vertex without copying, so a change of layout on either side has to
// stop the build.
static_assert(offsetof(DrawVertex, x) == offsetof(SDL_Vertex, position.x));
static_assert(offsetof(DrawVertex, y) == offsetof(SDL_Vertex, position.y));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord.x));
static_assert(offsetof(DrawVertex, v) == offsetof(SDL_Vertex, tex_coord.y));
static_assert(sizeof(Color32) == sizeof(SDL_Color) && offsetof(Color32, a) == offsetof(SDL_Color, a));

// Frames between sweeps of the texture cache for dead textures.
constexpr uint64_t kSweepInterval = 60;

}  // namespace

// `renderer` may be null: no SDL call is made then, and OutputSize answers with the given width
// and height.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool present, int width, int height)
    : renderer_(renderer), present_(present), width_(width), height_(height) {
  if (!renderer_) return;
  // Result = source + destination * (1 - source alpha), for colour and alpha alike.
  // Half-transparent white, stored as 128, over 100 gives about 128 + 50 = 178.
  premultiplied_ = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  SDL_RendererInfo info{};
  // A failed query counts as software, so an unknown renderer gets the CPU path.
  const bool software =
      SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // SDL's software renderer neither filters triangles nor blends
  // premultiplied colour: the CPU draws the frame and SDL only shows it.
  gpu_ = !software && SDL_SetRenderDrawBlendMode(renderer_, premultiplied_) == 0;
  // The CPU frame arrives fully blended and is only copied.
  if (!gpu_) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
}

// Does not destroy renderer_, which must outlive this object: SDL frees a renderer's textures
// along with it, and these calls would then use dead pointers.
SdlRenderer::~SdlRenderer() {
  for (auto& [id, entry] : textures_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  if (softFrame_) SDL_DestroyTexture(softFrame_);
}

void SdlRenderer::OutputSize(int& width, int& height) {
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  } else {
    width = width_, height = height_;
  }
}

// Returns the cache entry for `t`, rebuilding it when the texture's version or its filtering has
// changed. Null means the GPU texture could not be created, and Draw then skips the run.
SdlRenderer::CachedTexture* SdlRenderer::Resolve(const Texture2D* t, FrameStats& stats) {
  // Inserts an empty entry for a new id; empty `levels` marks it as not yet built.
  CachedTexture* e = &textures_[t->id()];
  const bool filtered = t->filterMode != FilterMode::Point;
  // Set before the early return, so cache hits also count as use for SweepTextures.
  e->lastFrame = frame_;
  if (!e->image.levels.empty() && e->version == t->version() && e->image.filtered == filtered)
    return e;
  if (e->image.levels.empty()) {
    e->owner = t->weak_from_this();
    // weak_from_this is already expired for an object no shared_ptr owns, which is how such
    // textures are told apart.
    e->watched = !e->owner.expired();
  }
  const ProbeTimer probe(FrameCause::Texture);
  // Kept because Build replaces the image; the comparison below needs the old size to decide
  // whether the SDL texture can be reused.
  const int oldW = e->image.width, oldH = e->image.height;
  e->image = MipImage::Build(*t);
  e->version = t->version();
  ++stats.textureUploads;
  // The CPU path stops here and keeps the pixels, which the raster draws from.
  if (!gpu_) return e;
  if (e->texture && (oldW != e->image.width || oldH != e->image.height)) {
    SDL_DestroyTexture(e->texture);
    e->texture = nullptr;
  }
  if (!e->texture) {
    e->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                   e->image.width, e->image.height);
    if (!e->texture) {
      Log::Error("无法创建纹理 {0}x{1}: {2}", e->image.width, e->image.height, SDL_GetError());
      // Removing the entry makes the next draw try again instead of hitting a cache entry with no
      // texture. `e` is invalid from here on.
      textures_.erase(t->id());
      return nullptr;
    }
    SDL_SetTextureBlendMode(e->texture, premultiplied_);
  }
  // Set on each rebuild, as the filter mode can change while the size, and so the SDL texture,
  // stays the same.
  SDL_SetTextureScaleMode(e->texture, filtered ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_UpdateTexture(e->texture, nullptr, e->image.pixels.data(),
                    e->image.width * static_cast<int>(sizeof(Color32)));
  // The GPU holds the pixels now, so the memory copy goes. `levels` is left alone because the
  // cache check reads it.
  e->image.pixels.clear();
  e->image.pixels.shrink_to_fit();
  return e;
}

// Watched textures stay while their owner lives, drawn or not. An unwatched one last drawn in
// frame 100 survives the sweep at 120 and goes at 180, since 100 + 60 < 180.
void SdlRenderer::SweepTextures() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    CachedTexture& e = it->second;
    // A texture not owned by a shared_ptr cannot be watched; it goes once it
    // has not been drawn for a sweep interval (a new draw uploads it again).
    bool dead = e.watched ? e.owner.expired() : e.lastFrame + kSweepInterval < frame_;
    if (dead) {
      if (e.texture) SDL_DestroyTexture(e.texture);
      // erase returns the following entry, so only the other branch advances.
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

// Fills prepared_ with the run's vertices, four to a quad. Smoothed runs can end up with a
// different vertex count, so Draw goes by prepared_.size() and not by run.vertexCount.
void SdlRenderer::Prepare(const DrawList& list, const DrawRun& run, const CachedTexture* entry) {
  prepared_.resize(run.vertexCount);
  const DrawVertex* in = list.vertices.data() + run.firstVertex;
  DrawVertex* out = prepared_.data();
  const size_t quads = run.vertexCount / 4;
  // Untextured runs only need their colour premultiplied, as the blend mode adds source colour
  // without scaling it by alpha.
  if (!entry) {
    for (size_t i = 0; i < run.vertexCount; ++i) {
      out[i] = in[i];
      out[i].color = Premultiply(in[i].color);
    }
    return;
  }
  const MipImage& image = entry->image;
  if (!run.smoothEdges || !image.solidRim) {
    for (size_t q = 0; q < quads; ++q)
      image.MapQuad(*reinterpret_cast<const DrawVertex(*)[4]>(in + q * 4),
                    *reinterpret_cast<DrawVertex(*)[4]>(out + q * 4));
    return;
  }
  // Room for the largest result, kSmoothQuads quads for each one given; `written` counts what was
  // really produced and the last resize cuts the rest.
  prepared_.resize(run.vertexCount * MipImage::kSmoothQuads);
  out = prepared_.data();
  size_t written = 0;
  for (size_t q = 0; q < quads; ++q)
    written += static_cast<size_t>(image.MapSmoothQuad(
        *reinterpret_cast<const DrawVertex(*)[4]>(in + q * 4), out + written * 4));
  prepared_.resize(written * 4);
}

// Adds two triangles per quad: quad 1 has vertices 4 to 7 and gives 4, 5, 6 and 6, 7, 4. The
// pattern depends only on position, so one buffer serves every run and only its new tail is
// filled.
void SdlRenderer::EnsureIndices(size_t quads) {
  const size_t have = indices_.size() / 6;
  if (have >= quads) return;
  indices_.resize(quads * 6);
  for (size_t q = have; q < quads; ++q) {
    int base = static_cast<int>(q * 4);
    int* p = &indices_[q * 6];
    p[0] = base, p[1] = base + 1, p[2] = base + 2;
    p[3] = base + 2, p[4] = base + 3, p[5] = base;
  }
}

void SdlRenderer::Draw(const DrawList& list, FrameStats& stats) {
  const auto t0 = Clock::now();
  // Advanced before any Resolve, so this frame's textures are stamped with the new number.
  ++frame_;
  size_t maxVerts = 0;
  for (const DrawRun& run : list.runs) maxVerts = std::max(maxVerts, size_t{run.vertexCount});
  // Reserved for the largest run up front, to avoid regrowing run by run; smoothed runs may still
  // exceed it.
  prepared_.reserve(maxVerts);
  if (gpu_) EnsureIndices(maxVerts / 4);
  // Clearing is the renderer's work (a full-frame fill on the CPU), so it
  // counts as submitting.
  const Color32 bg = list.clearColor;
  if (gpu_) {
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
  } else {
    raster_.Begin(list.width, list.height, bg);
  }
  // -1 stands for no clip. Runs in a row with the same clip index skip the state change.
  int setClip = -1;
  for (const DrawRun& run : list.runs) {
    const CachedTexture* entry = nullptr;
    // Skipped before the clip is touched, so setClip still matches what is really set.
    if (run.texture && !(entry = Resolve(run.texture, stats))) continue;
    if (run.clip != setClip) {
      const RectInt* c = run.clip >= 0 ? &list.clips[static_cast<size_t>(run.clip)] : nullptr;
      if (gpu_) {
        SDL_Rect clip{};
        if (c) clip = SDL_Rect{c->x, c->y, c->width, c->height};
        SDL_RenderSetClipRect(renderer_, c ? &clip : nullptr);
      } else {
        raster_.SetClip(c);
      }
      setClip = run.clip;
    }
    Prepare(list, run, entry);
    const int count = static_cast<int>(prepared_.size());
    if (gpu_) {
      // Repeated here because smoothing can yield more quads than the count taken from the list.
      EnsureIndices(prepared_.size() / 4);
      SDL_RenderGeometry(renderer_, entry ? entry->texture : nullptr,
                         reinterpret_cast<const SDL_Vertex*>(prepared_.data()), count,
                         indices_.data(), count / 4 * 6);
    } else {
      raster_.Draw(entry ? &entry->image : nullptr, prepared_.data(), prepared_.size() / 4);
    }
    ++stats.drawCalls;
  }
  // Lifts the last clip so it does not cut off later drawing on the same renderer.
  if (gpu_ && setClip != -1) SDL_RenderSetClipRect(renderer_, nullptr);
  stats.submitMs = MsSince(t0);
  // Runs after the last run is drawn, when no entry pointer from Resolve is in use any more.
  if (frame_ % kSweepInterval == 0) SweepTextures();
}

// Shows the CPU frame through one streaming texture, remade when the frame size changes. If
// creation fails the frame is not shown, and the next call tries again.
void SdlRenderer::PresentSoftFrame() {
  if (!renderer_ || !present_) return;
  if (!softFrame_ || softFrameW_ != raster_.width() || softFrameH_ != raster_.height()) {
    if (softFrame_) SDL_DestroyTexture(softFrame_);
    softFrame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                   SDL_TEXTUREACCESS_STREAMING, raster_.width(), raster_.height());
    softFrameW_ = raster_.width(), softFrameH_ = raster_.height();
    if (!softFrame_) return;
    SDL_SetTextureBlendMode(softFrame_, SDL_BLENDMODE_NONE);
  }
  SDL_UpdateTexture(softFrame_, nullptr, raster_.pixels().data(),
                    raster_.width() * static_cast<int>(sizeof(Color32)));
  SDL_RenderCopy(renderer_, softFrame_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// Without a present, the flush sends SDL's queued commands on instead of leaving them waiting.
// totalMs is added to, while Draw overwrites submitMs.
void SdlRenderer::RenderFrame(const DrawList& list, FrameStats& stats) {
  const auto t0 = Clock::now();
  Draw(list, stats);
  if (!gpu_)
    PresentSoftFrame();
  else if (present_)
    SDL_RenderPresent(renderer_);
  else
    SDL_RenderFlush(renderer_);
  stats.totalMs += MsSince(t0);
}

// Draws the list and leaves it in readback_ as RGBA bytes, top row first, with w and h set to the
// list's size. A failed read still presents the frame, then returns false.
bool SdlRenderer::DrawAndReadBack(const DrawList& list, FrameStats& stats, int& w, int& h) {
  const auto t0 = Clock::now();
  Draw(list, stats);
  w = list.width, h = list.height;
  readback_.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  bool ok = true;
  if (gpu_) {
    // Read before presenting: after a present the back buffer's content is undefined.
    ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, readback_.data(),
                              w * 4) == 0;
    if (!ok) Log::Error("无法读取画面像素: {0}", SDL_GetError());
    // The screen is opaque, whatever blending left in its alpha channel.
    if (ok)
      for (size_t i = 3; i < readback_.size(); i += 4) readback_[i] = 255;
    if (present_) SDL_RenderPresent(renderer_);
  } else {
    // The sizes agree because Draw began the raster with this list's width and height.
    std::memcpy(readback_.data(), raster_.pixels().data(), readback_.size());
    PresentSoftFrame();
  }
  stats.totalMs += MsSince(t0);
  return ok;
}

// Gives the rows bottom first, the reverse of readback_: at height 3, row 0 of `pixels` comes from
// row 2. On failure `pixels` is left as it was.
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
  // The surface borrows readback_ instead of copying it, so that buffer must not change until the
  // surface is freed.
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
  // This failure comes from the system and not from SDL, so the log takes `reason` instead of
  // SDL_GetError.
  if (!WriteWhole(path, png, reason)) {
    Log::Error("截图失败: {0}: {1}", path, reason);
    return false;
  }
  return true;
}

}  // namespace vd
