// A finished frame as the engine hands it to a backend: textured quads in
// screen pixels, grouped into runs that share a texture and a clip.
//
// A backend clears to clearColor, then draws the runs in order, each as one
// call (six indices a quad: 0 1 2, 2 3 0). It walks no scene object, culls,
// sorts nor converts anything: what is here is drawn as it is.
//
// Coordinates are those of the output surface: pixels from its top-left
// corner, y growing downwards (the game's bottom-left screen space is
// mirrored once, while the list is built). Texture coordinates are the
// game's, v = 0 at a texture's bottom row; a backend that uploads rows as
// stored (bottom row first) uses them unchanged. Every texture a run names
// stays alive until the frame is drawn.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/texture.h"

namespace vd {

// The layout of SDL's vertex (position, colour, texture coordinate), so a
// backend on SDL hands the list over without converting it. Left unset when
// made: whoever grows a list writes every vertex it adds.
struct DrawVertex {
  float x, y;
  Color32 color;
  float u, v;
};

// Growing a vector through this allocator leaves the new elements unset
// instead of zeroing them: the sprite pass sizes the list once and then
// writes each quad where it belongs. For aggregates that need no
// destruction, whose storage holds an object as soon as it is allocated.
template <typename T>
struct UnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <typename U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U*) noexcept {
    static_assert(std::is_aggregate_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct DrawRun {
  const Texture2D* texture = nullptr;  // null: untextured (solid colour)
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;  // four per quad
  int32_t clip = -1;         // index into DrawList::clips, -1 for none
  // The world's sprites: where a texture is coloured to its edge, the quad's
  // own outline is the shape's, and the backend smooths it (MipImage::
  // MapSmoothQuad). The screens' quads are drawn as they are.
  bool smoothEdges = false;
};

struct DrawList {
  int width = 0, height = 0;  // the surface's pixels
  Color32 clearColor{0, 0, 0, 255};
  std::vector<DrawVertex, UnsetAllocator<DrawVertex>> vertices;
  std::vector<DrawRun> runs;
  std::vector<RectInt> clips;  // whole pixels, top-left origin, never empty

  // Starts an empty frame; keeps the buffers' capacity.
  void Clear(int w, int h, Color32 clear) {
    width = w, height = h, clearColor = clear;
    vertices.clear();
    runs.clear();
    clips.clear();
  }
  size_t quadCount() const { return vertices.size() / 4; }

  // Appends one quad, extending the last run when it has the same texture and clip.
  void AddQuad(const Texture2D* texture, int32_t clip, const DrawVertex (&quad)[4]) {
    if (runs.empty() || runs.back().texture != texture || runs.back().clip != clip)
      runs.push_back(DrawRun{texture, static_cast<uint32_t>(vertices.size()), 0, clip});
    vertices.insert(vertices.end(), quad, quad + 4);
    runs.back().vertexCount += 4;
  }
};

// A colour's 8-bit form as every quad of the list carries it.
inline Color32 QuantizeColor(Color c) {
  auto q = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Color32{q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace vd
