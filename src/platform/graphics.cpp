// Graphics front end: forwards drawing to the installed backend and keeps
// the overlay drawers.
//
// Drawers run in the order they were added. A drawer may add or remove
// drawers while the list runs: removed ones stop at once, added ones run
// from the next frame.
#include "platform/graphics.h"

#include "platform/engine_context_internal.h"
#include "platform/log.h"

namespace vd {
namespace {

using engine_detail::GraphicsState;
using Drawer = engine_detail::OverlayDrawer;

GraphicsState& G() { return engine_detail::Ctx().graphics; }

const FrameStats kNoStats{};

}  // namespace

void Graphics::DrawQuad(const Rect& screenRect, const Texture2D* texture, const Rect& uv,
                        Color tint) {
  if (G().backend) G().backend->DrawQuad(screenRect, texture, uv, tint);
}
void Graphics::PushClip(const Rect& screenRect) {
  if (G().backend) G().backend->PushClip(screenRect);
}
void Graphics::PopClip() {
  if (G().backend) G().backend->PopClip();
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

void Graphics::RunOverlayDrawers() {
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

bool Graphics::SaveScreenshot(const std::string& path) {
  if (!G().backend) {
    Log::Error("无法截图, 没有渲染器: {0}", path);
    return false;
  }
  return G().backend->SaveScreenshot(path);
}

bool Graphics::CaptureFrame(std::vector<Color32>& pixels, int& width, int& height) {
  return G().backend && G().backend->CaptureFrame(pixels, width, height);
}

void Graphics::RenderNow() {
  if (G().backend) G().backend->RenderFrame();
}

const FrameStats& Graphics::lastFrameStats() {
  return G().backend ? G().backend->stats() : kNoStats;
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
