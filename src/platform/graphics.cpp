// Graphics front end: builds each frame's DrawList (the sprite pass, then
// the overlay drawers' quads under their clips) and hands it to the
// installed backend.
//
// Drawers run in the order they were added. A drawer may add or remove
// drawers while the list runs: removed ones stop at once, added ones run
// from the next frame. Overlay quads and clips outside the overlay pass are
// ignored. All of this state is one part of the engine context, kept
// between frames so that a steady frame allocates nothing.
#include "platform/graphics.h"

#include <chrono>
#include <cmath>
#include <deque>

#include "platform/camera.h"
#include "platform/engine_context_internal.h"
#include "platform/log.h"
#include "platform/sprite_list.h"

namespace vd {
namespace {

using engine_detail::GraphicsState;
using Drawer = engine_detail::OverlayDrawer;

GraphicsState& G() { return engine_detail::Ctx().graphics; }

const FrameStats kNoStats{};

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void RunOverlayDrawers();

// Builds the frame the backend is about to draw into G().list.
const DrawList& BuildFrame(Graphics::Backend& backend) {
  GraphicsState& g = G();
  const auto t0 = Clock::now();
  g.stats = FrameStats{};
  int width = 0, height = 0;
  backend.OutputSize(width, height);
  const Camera* cam = Camera::main();
  Color32 clear = QuantizeColor(cam ? cam->backgroundColor : Color::black());
  clear.a = 255;
  g.list.Clear(width, height, clear);
  if (cam) {
    SpriteList::Options options;
    options.rotatedOffSquare = backend.squareQuadsDropRotation();
    g.stats.sprites = g.sprites.Build(*cam, options, g.list);
  }
  g.clipStack.clear();
  g.currentClip = -1;
  g.clipEmpty = false;
  g.inFrame = true;
  RunOverlayDrawers();
  if (!g.clipStack.empty()) Log::Warning("界面绘制的裁剪区域未全部弹出: {0}", g.clipStack.size());
  g.inFrame = false;
  g.stats.quads = static_cast<int>(g.list.quadCount());
  g.stats.buildMs = MsSince(t0);
  g.stats.totalMs = g.stats.buildMs;
  return g.list;
}

}  // namespace

void Graphics::DrawQuad(const Rect& r, const Texture2D* texture, const Rect& uv, Color tint) {
  GraphicsState& g = G();
  if (!g.inFrame || g.clipEmpty || r.width == 0 || r.height == 0) return;
  if (!g.clipStack.empty()) {
    const Rect& clip = g.clipStack.back();
    if (r.xMax() <= clip.xMin() || r.xMin() >= clip.xMax() || r.yMax() <= clip.yMin() ||
        r.yMin() >= clip.yMax())
      return;
  }
  const float H = static_cast<float>(g.list.height);
  const float x0 = r.xMin(), x1 = r.xMax();
  const float top = H - r.yMax(), bottom = H - r.yMin();
  const Color32 col = QuantizeColor(tint);
  // An opaque solid quad over the whole surface hides everything drawn so
  // far (a screen over the world behind it): the frame starts again from it,
  // so nothing hidden is drawn or makes an unchanged screen look changed.
  if (!texture && col.a == 255 && g.clipStack.empty() && x0 <= 0 &&
      x1 >= static_cast<float>(g.list.width) && top <= 0 && bottom >= H) {
    g.list.vertices.clear();
    g.list.runs.clear();
  }
  const DrawVertex v[4] = {
      {x0, bottom, col, uv.xMin(), uv.yMin()},
      {x1, bottom, col, uv.xMax(), uv.yMin()},
      {x1, top, col, uv.xMax(), uv.yMax()},
      {x0, top, col, uv.xMin(), uv.yMax()},
  };
  g.list.AddQuad(texture, g.currentClip, v);
}

void Graphics::PushClip(const Rect& r) {
  GraphicsState& g = G();
  if (!g.inFrame) return;
  Rect eff = g.clipStack.empty() ? r : Intersect(g.clipStack.back(), r);
  g.clipStack.push_back(eff);
  // Whole pixels, so a clip edge never cuts through a pixel differently from
  // one frame to the next.
  const int width = g.list.width, height = g.list.height;
  long x0 = std::lround(std::max(0.0f, eff.xMin()));
  long x1 = std::lround(std::min(static_cast<float>(width), eff.xMax()));
  long y0 = std::lround(std::max(0.0f, eff.yMin()));
  long y1 = std::lround(std::min(static_cast<float>(height), eff.yMax()));
  g.clipEmpty = x1 <= x0 || y1 <= y0;
  if (g.clipEmpty) return;
  g.list.clips.push_back(RectInt{static_cast<int>(x0), static_cast<int>(height - y1),
                                 static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
  g.currentClip = static_cast<int32_t>(g.list.clips.size()) - 1;
}

void Graphics::PopClip() {
  GraphicsState& g = G();
  if (!g.inFrame || g.clipStack.empty()) return;
  g.clipStack.pop_back();
  if (g.clipStack.empty()) {
    g.currentClip = -1;
    g.clipEmpty = false;
    return;
  }
  // Re-derive the outer clip's pixel rectangle.
  Rect outer = g.clipStack.back();
  g.clipStack.pop_back();
  PushClip(outer);
}

int Graphics::AddOverlayDrawer(std::function<void()> drawer) {
  int id = G().nextId++;
  G().drawers.push_back({id, std::move(drawer)});
  return id;
}

void Graphics::RemoveOverlayDrawer(int id) {
  GraphicsState& g = G();
  for (Drawer& d : g.drawers) {
    if (d.id != id) continue;
    if (g.running) {
      d.fn = nullptr;  // compacted after the pass
      g.removedWhileRunning = true;
    } else {
      std::erase_if(g.drawers, [id](const Drawer& x) { return x.id == id; });
    }
    return;
  }
}

namespace {
void RunOverlayDrawers() {
  GraphicsState& g = G();
  g.running = true;
  const size_t n = g.drawers.size();
  for (size_t i = 0; i < n; ++i) {
    if (g.drawers[i].fn) g.drawers[i].fn();
  }
  g.running = false;
  if (g.removedWhileRunning) {
    std::erase_if(g.drawers, [](const Drawer& d) { return !d.fn; });
    g.removedWhileRunning = false;
  }
}
}  // namespace

bool Graphics::SaveScreenshot(const std::string& path) {
  if (!G().backend) {
    Log::Error("无法截图, 没有渲染器: {0}", path);
    return false;
  }
  Backend& b = *G().backend;
  G().shownValid = false;  // what the screen shows next is not known here
  return b.SaveScreenshot(BuildFrame(b), path, G().stats);
}

bool Graphics::CaptureFrame(std::vector<Color32>& pixels, int& width, int& height) {
  if (!G().backend) return false;
  Backend& b = *G().backend;
  G().shownValid = false;
  return b.CaptureFrame(BuildFrame(b), pixels, width, height, G().stats);
}

namespace {
std::pair<uint64_t, uint64_t> TextureKey(const DrawRun& r) {
  if (!r.texture) return {0, 0};
  return {r.texture->id(), r.texture->version()};
}

bool SameVertices(const DrawList& a, const DrawList& b) {
  if (a.vertices.size() != b.vertices.size()) return false;
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const DrawVertex& p = a.vertices[i];
    const DrawVertex& q = b.vertices[i];
    if (p.x != q.x || p.y != q.y || p.u != q.u || p.v != q.v || !(p.color == q.color)) return false;
  }
  return true;
}

// The list about to be drawn shows exactly what the screen shows now.
bool SameAsShown(const DrawList& list) {
  const GraphicsState& g = G();
  const DrawList& shown = g.shown;
  if (!g.shownValid || list.width != shown.width || list.height != shown.height ||
      !(list.clearColor == shown.clearColor) || list.runs.size() != shown.runs.size() ||
      list.clips != shown.clips)
    return false;
  for (size_t i = 0; i < list.runs.size(); ++i) {
    const DrawRun& r = list.runs[i];
    const DrawRun& s = shown.runs[i];
    if (r.firstVertex != s.firstVertex || r.vertexCount != s.vertexCount || r.clip != s.clip)
      return false;
    if (TextureKey(r) != g.shownTextures[i]) return false;
  }
  return SameVertices(list, shown);
}

void RememberShown(const DrawList& list) {
  GraphicsState& g = G();
  g.shown.Clear(list.width, list.height, list.clearColor);
  g.shown.vertices.assign(list.vertices.begin(), list.vertices.end());
  g.shown.runs = list.runs;
  g.shown.clips = list.clips;
  g.shownTextures.clear();
  for (const DrawRun& r : list.runs) g.shownTextures.push_back(TextureKey(r));
  g.shownValid = true;
}
}  // namespace

void Graphics::RenderNow() { RenderIfChanged(true); }

bool Graphics::RenderIfChanged(bool drawAnyway) {
  if (!G().backend) return false;
  Backend& b = *G().backend;
  const DrawList& list = BuildFrame(b);
  if (!drawAnyway && SameAsShown(list)) return false;
  b.RenderFrame(list, G().stats);
  RememberShown(list);
  return true;
}

const FrameStats& Graphics::lastFrameStats() {
  return G().backend ? G().stats : kNoStats;
}

size_t Graphics::cachedTextureCount() {
  return G().backend ? G().backend->cachedTextureCount() : 0;
}

void Graphics::SetBackend(Backend* backend) {
  G().backend = backend;
}
Graphics::Backend* Graphics::backend() {
  return G().backend;
}

}  // namespace vd
