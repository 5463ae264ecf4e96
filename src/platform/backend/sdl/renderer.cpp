// SdlRenderer: building, batching and submitting a frame; the texture cache;
// read-back for captures and screenshots.
//
// Coordinates: the game's screen space has its origin at the bottom-left,
// SDL's at the top-left, so every y is mirrored once, here. Texture rows are
// uploaded as stored (bottom row first), which makes SDL's v coordinate equal
// to the game's bottom-up v: no flip of texture coordinates is needed.
#include "platform/backend/sdl/renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/sprite_renderer.h"

namespace vd {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

SDL_Color ToSdl(Color c) {
  auto q = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return SDL_Color{q(c.r), q(c.g), q(c.b), q(c.a)};
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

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

SDL_Texture* SdlRenderer::Resolve(const Texture2D* t) {
  CachedTexture* e;
  if (t == lastTexture_ && t->id() == lastTextureId_) {
    e = lastEntry_;
  } else {
    e = &textures_[t->id()];
    lastTexture_ = t;
    lastTextureId_ = t->id();
    lastEntry_ = e;
  }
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
    ++stats_.textureUploads;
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
      if (lastEntry_ == &e) lastTexture_ = nullptr, lastEntry_ = nullptr, lastTextureId_ = 0;
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlRenderer::AddQuad(SDL_Texture* tex, const SDL_Vertex (&v)[4]) {
  if (batches_.empty() || batches_.back().texture != tex || batches_.back().clip != currentClip_)
    batches_.push_back(Batch{tex, static_cast<int>(vertices_.size()), 0, currentClip_});
  const size_t at = vertices_.size();
  vertices_.resize(at + 4);
  std::memcpy(&vertices_[at], v, sizeof v);
  batches_.back().vertexCount += 4;
  ++stats_.quads;
}

// Three passes: quads are built in list order (the renderers' memory order,
// kind to the cache), then a compact (key, index) array is sorted, then the
// built quads are appended in sorted order. The key packs sortingOrder and
// creationSerial into 64 bits while serials fit in 32 (a radix sort then
// does it); past that a comparison of both fields keeps the order exact.
// Least-significant-digit radix sort on the keys, skipping the bytes in
// which no two keys differ (usually all but three): far cheaper than a
// comparison sort at ten thousand sprites, and stable.
void SdlRenderer::RadixSort() {
  const size_t n = sorted_.size();
  if (n < 2) return;
  uint64_t all1 = ~uint64_t{0}, any1 = 0;
  for (const SortItem& it : sorted_) all1 &= it.key, any1 |= it.key;
  const uint64_t varying = all1 ^ any1;
  sortScratch_.resize(n);
  SortItem* src = sorted_.data();
  SortItem* dst = sortScratch_.data();
  for (int shift = 0; shift < 64; shift += 8) {
    if (((varying >> shift) & 0xff) == 0) continue;
    size_t counts[257] = {};
    for (size_t i = 0; i < n; ++i) ++counts[((src[i].key >> shift) & 0xff) + 1];
    for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
    for (size_t i = 0; i < n; ++i) dst[counts[(src[i].key >> shift) & 0xff]++] = src[i];
    std::swap(src, dst);
  }
  if (src != sorted_.data()) std::copy(src, src + n, sorted_.data());
}

void SdlRenderer::BuildSprites() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const float k = 1.0f / cam->UnitsPerPixel();  // screen pixels per world unit
  const Vector3 camPos = cam->gameObject()->transform().position();
  const float offX = width_ * 0.5f - camPos.x * k;
  const float offY = height_ * 0.5f + camPos.y * k;  // SDL y grows downwards
  const float W = static_cast<float>(width_), H = static_cast<float>(height_);

  const auto& all = SpriteRenderer::All();
  built_.resize(all.size() * 4);
  builtTextures_.resize(all.size());
  builtSerials_.resize(all.size());
  sorted_.clear();
  bool wideSerials = false;
  uint32_t count = 0;
  for (const SpriteRenderer* rp : all) {
    const SpriteRenderer& r = *rp;
    if (!r.sprite || !r.sprite->texture) continue;
    const Sprite& sp = *r.sprite;
    const Texture2D* tex = sp.texture.get();
    const Transform& tr = r.gameObject()->transform();

    const float w = sp.rect.width / sp.pixelsPerUnit, h = sp.rect.height / sp.pixelsPerUnit;
    float x0 = -sp.pivot.x * w, x1 = x0 + w;
    float y0 = -sp.pivot.y * h, y1 = y0 + h;
    if (r.flipX) x0 = -x0, x1 = -x1;
    if (r.flipY) y0 = -y0, y1 = -y1;
    const Vector3 pos = tr.position();
    const Vector3 scale = tr.lossyScale();
    x0 *= scale.x, x1 *= scale.x, y0 *= scale.y, y1 *= scale.y;
    float c = 1, s = 0;
    if (float deg = tr.rotation(); deg != 0) {
      c = std::cos(deg * Mathf::Deg2Rad);
      s = std::sin(deg * Mathf::Deg2Rad);
    }
    // Corners in screen pixels: bottom-left, bottom-right, top-right, top-left.
    const float ax = x0 * c * k, ay = x0 * s * k, bx = x1 * c * k, by = x1 * s * k;
    const float cx = y0 * s * k, cy = y0 * c * k, dx = y1 * s * k, dy = y1 * c * k;
    const float px = pos.x * k + offX, py = offY - pos.y * k;
    SDL_Vertex* v = &built_[static_cast<size_t>(count) * 4];
    v[0].position = {px + ax - cx, py - (ay + cy)};
    v[1].position = {px + bx - cx, py - (by + cy)};
    v[2].position = {px + bx - dx, py - (by + dy)};
    v[3].position = {px + ax - dx, py - (ay + dy)};
    float minX = v[0].position.x, maxX = minX, minY = v[0].position.y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
      minX = std::min(minX, v[i].position.x), maxX = std::max(maxX, v[i].position.x);
      minY = std::min(minY, v[i].position.y), maxY = std::max(maxY, v[i].position.y);
    }
    if (maxX < 0 || minX > W || maxY < 0 || minY > H) continue;  // off screen

    SDL_Texture* sdlTex = Resolve(tex);
    if (!sdlTex) continue;
    const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
    const float u0 = sp.rect.x / tw, u1 = (sp.rect.x + sp.rect.width) / tw;
    const float v0 = sp.rect.y / th, v1 = (sp.rect.y + sp.rect.height) / th;
    const SDL_Color col = ToSdl(r.color);
    v[0].tex_coord = {u0, v0}, v[1].tex_coord = {u1, v0};
    v[2].tex_coord = {u1, v1}, v[3].tex_coord = {u0, v1};
    v[0].color = v[1].color = v[2].color = v[3].color = col;
    // SDL's software renderer draws an axis-aligned quad as a flipped copy and
    // so turns a 90-degree rotation into a mirror image; a thousandth of a
    // pixel off square sends it through the triangle rasteriser instead.
    if (software_ && s != 0) v[1].position.y += 1e-3f;

    const uint64_t serial = r.creationSerial();
    wideSerials |= serial > 0xffffffffu;
    const uint64_t order = static_cast<uint32_t>(r.sortingOrder) ^ 0x80000000u;
    sorted_.push_back({(order << 32) | (serial & 0xffffffffu), count});
    builtTextures_[count] = sdlTex;
    builtSerials_[count] = serial;
    ++count;
  }
  if (!wideSerials) {
    RadixSort();
  } else {
    std::sort(sorted_.begin(), sorted_.end(), [this](const SortItem& a, const SortItem& b) {
      return a.key >> 32 != b.key >> 32 ? a.key < b.key
                                        : builtSerials_[a.index] < builtSerials_[b.index];
    });
  }
  vertices_.reserve(vertices_.size() + static_cast<size_t>(count) * 4);
  for (const SortItem& item : sorted_) {
    const SDL_Vertex(&v)[4] =
        *reinterpret_cast<const SDL_Vertex(*)[4]>(&built_[static_cast<size_t>(item.index) * 4]);
    AddQuad(builtTextures_[item.index], v);
  }
  stats_.sprites = static_cast<int>(count);
}

void SdlRenderer::DrawQuad(const Rect& r, const Texture2D* t, const Rect& uv, Color c) {
  if (!inFrame_ || clipEmpty_ || r.width == 0 || r.height == 0) return;
  if (!clipStack_.empty()) {
    const Rect& clip = clipStack_.back();
    if (r.xMax() <= clip.xMin() || r.xMin() >= clip.xMax() || r.yMax() <= clip.yMin() ||
        r.yMin() >= clip.yMax())
      return;
  }
  SDL_Texture* tex = nullptr;
  if (t && !(tex = Resolve(t))) return;
  const float H = static_cast<float>(height_);
  const float x0 = r.xMin(), x1 = r.xMax();
  const float top = H - r.yMax(), bottom = H - r.yMin();
  const SDL_Color col = ToSdl(c);
  SDL_Vertex v[4] = {
      {{x0, bottom}, col, {uv.xMin(), uv.yMin()}},
      {{x1, bottom}, col, {uv.xMax(), uv.yMin()}},
      {{x1, top}, col, {uv.xMax(), uv.yMax()}},
      {{x0, top}, col, {uv.xMin(), uv.yMax()}},
  };
  AddQuad(tex, v);
}

void SdlRenderer::PushClip(const Rect& r) {
  if (!inFrame_) return;
  Rect eff = clipStack_.empty() ? r : Intersect(clipStack_.back(), r);
  clipStack_.push_back(eff);
  // Whole pixels, so a clip edge never cuts through a pixel differently from
  // one frame to the next.
  long x0 = std::lround(std::max(0.0f, eff.xMin()));
  long x1 = std::lround(std::min(static_cast<float>(width_), eff.xMax()));
  long y0 = std::lround(std::max(0.0f, eff.yMin()));
  long y1 = std::lround(std::min(static_cast<float>(height_), eff.yMax()));
  clipEmpty_ = x1 <= x0 || y1 <= y0;
  if (clipEmpty_) return;
  clips_.push_back(SDL_Rect{static_cast<int>(x0), static_cast<int>(height_ - y1),
                            static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
  currentClip_ = static_cast<int>(clips_.size()) - 1;
}

void SdlRenderer::PopClip() {
  if (!inFrame_ || clipStack_.empty()) return;
  clipStack_.pop_back();
  if (clipStack_.empty()) {
    currentClip_ = -1;
    clipEmpty_ = false;
    return;
  }
  // Re-derive the outer clip's pixel rectangle.
  Rect outer = clipStack_.back();
  clipStack_.pop_back();
  PushClip(outer);
}

void SdlRenderer::Submit() {
  size_t maxVerts = 0;
  for (const Batch& b : batches_) maxVerts = std::max(maxVerts, static_cast<size_t>(b.vertexCount));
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
  int setClip = -1;
  for (const Batch& b : batches_) {
    if (b.clip != setClip) {
      SDL_RenderSetClipRect(renderer_,
                            b.clip >= 0 ? &clips_[static_cast<size_t>(b.clip)] : nullptr);
      setClip = b.clip;
    }
    SDL_RenderGeometry(renderer_, b.texture, &vertices_[static_cast<size_t>(b.firstVertex)],
                       b.vertexCount, indices_.data(), b.vertexCount / 4 * 6);
    ++stats_.drawCalls;
  }
  if (setClip != -1) SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::DrawFrame() {
  const auto t0 = Clock::now();
  ++frame_;
  stats_ = FrameStats{};
  SDL_GetRendererOutputSize(renderer_, &width_, &height_);
  vertices_.clear();
  batches_.clear();
  clips_.clear();
  clipStack_.clear();
  currentClip_ = -1;
  clipEmpty_ = false;

  inFrame_ = true;
  BuildSprites();
  Graphics::RunOverlayDrawers();
  if (!clipStack_.empty()) Log::Warning("界面绘制的裁剪区域未全部弹出: {0}", clipStack_.size());
  inFrame_ = false;
  stats_.buildMs = MsSince(t0);

  // Clearing is the renderer's work (a full-frame fill on the software one),
  // so it counts as submitting.
  const auto t1 = Clock::now();
  Camera* cam = Camera::main();
  SDL_Color bg = ToSdl(cam ? cam->backgroundColor : Color::black());
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderClear(renderer_);
  Submit();
  stats_.submitMs = MsSince(t1);
  if (frame_ % kSweepInterval == 0) SweepTextures();
}

void SdlRenderer::RenderFrame() {
  const auto t0 = Clock::now();
  DrawFrame();
  if (present_)
    SDL_RenderPresent(renderer_);
  else
    SDL_RenderFlush(renderer_);
  stats_.totalMs = MsSince(t0);
}

bool SdlRenderer::ReadPixelsTopFirst(std::vector<uint8_t>& rgba, int& w, int& h) {
  w = width_, h = height_;
  rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4) != 0) {
    Log::Error("无法读取画面像素: {0}", SDL_GetError());
    return false;
  }
  // The screen is opaque: what blending leaves in the alpha channel (253
  // under a translucent overlay) is not part of the picture.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

bool SdlRenderer::CaptureFrame(std::vector<Color32>& pixels, int& width, int& height) {
  const auto t0 = Clock::now();
  DrawFrame();
  // Read before presenting: after a present the back buffer's content is undefined.
  bool ok = ReadPixelsTopFirst(readback_, width, height);
  if (present_) SDL_RenderPresent(renderer_);
  stats_.totalMs = MsSince(t0);
  if (!ok) return false;
  pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                &readback_[static_cast<size_t>(height - 1 - y) * row], row);
  return true;
}

bool SdlRenderer::SaveScreenshot(const std::string& path) {
  const auto t0 = Clock::now();
  DrawFrame();
  int w = 0, h = 0;
  bool ok = ReadPixelsTopFirst(readback_, w, h);
  if (present_) SDL_RenderPresent(renderer_);
  stats_.totalMs = MsSince(t0);
  if (!ok) return false;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(readback_.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Error("截图失败: {0}: {1}", path, SDL_GetError());
    return false;
  }
  ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) Log::Error("截图失败: {0}: {1}", path, SDL_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace vd
