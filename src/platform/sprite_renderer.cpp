// The filed renderers (see sprite_renderer.h): layers by sortingOrder, each
// slot's creation serial kept beside it, holes included, so a renderer
// finds its slot by a binary search. Renderers enabled since the last draw
// wait in a list and are filed, in creation order, when the draw order is
// next asked for: by then the code that made them has set their
// sortingOrder.
#include "platform/sprite_renderer.h"

#include <algorithm>
#include <cassert>

#include "platform/engine_context_internal.h"
#include "platform/game_object.h"

namespace vd {

// Kept on the engine context, made on first use.
struct SpriteRegistry : engine_detail::SourcePart {
  struct Slots {
    std::vector<uint64_t> serials;  // ascending, one per slot
    size_t holes = 0;
  };
  std::vector<SpriteRenderer::Layer> layers;  // ascending sortingOrder
  std::vector<Slots> slots;                   // one per layer
  std::vector<SpriteRenderer*> pending;       // enabled, not filed yet
  uint64_t nextSerial = 1;

  static SpriteRegistry& Get() {
    return engine_detail::PartOf<SpriteRegistry>(engine_detail::Ctx().spriteRegistry);
  }

  // The layer's index, or the place to insert it.
  size_t LayerAt(int order) const {
    return static_cast<size_t>(
        std::lower_bound(layers.begin(), layers.end(), order,
                         [](const SpriteRenderer::Layer& l, int o) { return l.sortingOrder < o; }) -
        layers.begin());
  }
  bool HasLayer(size_t at, int order) const {
    return at < layers.size() && layers[at].sortingOrder == order;
  }
  size_t SlotOf(size_t layer, uint64_t serial) const {
    const auto& serials = slots[layer].serials;
    return static_cast<size_t>(std::lower_bound(serials.begin(), serials.end(), serial) -
                               serials.begin());
  }

  void File(SpriteRenderer* r) {
    size_t li = LayerAt(r->sortingOrder);
    if (!HasLayer(li, r->sortingOrder)) {
      layers.insert(layers.begin() + static_cast<std::ptrdiff_t>(li),
                    SpriteRenderer::Layer{r->sortingOrder, {}});
      slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(li), Slots{});
    }
    auto& list = layers[li].renderers;
    Slots& s = slots[li];
    r->filedOrder_ = r->sortingOrder;
    r->filed_ = true;
    if (s.serials.empty() || s.serials.back() < r->serial_) {
      list.push_back(r);
      s.serials.push_back(r->serial_);
      return;
    }
    const size_t at = SlotOf(li, r->serial_);
    if (s.serials[at] == r->serial_) {  // its own hole
      assert(!list[at] && "a renderer is filed twice");
      list[at] = r;
      --s.holes;
      return;
    }
    const auto offset = static_cast<std::ptrdiff_t>(at);
    list.insert(list.begin() + offset, r);
    s.serials.insert(s.serials.begin() + offset, r->serial_);
  }

  // Leaves a hole in the renderer's slot; false when it has none.
  bool Unfile(SpriteRenderer* r) {
    if (!r->filed_) return false;
    const size_t li = LayerAt(r->filedOrder_);
    if (!HasLayer(li, r->filedOrder_)) return false;
    const size_t at = SlotOf(li, r->serial_);
    auto& list = layers[li].renderers;
    if (at == list.size() || list[at] != r) return false;
    list[at] = nullptr;
    Slots& s = slots[li];
    if (++s.holes * 2 > list.size()) Squeeze(li);
    return true;
  }

  void Squeeze(size_t li) {
    auto& list = layers[li].renderers;
    Slots& s = slots[li];
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      list[kept] = list[i];
      s.serials[kept] = s.serials[i];
      ++kept;
    }
    list.resize(kept);
    s.serials.resize(kept);
    s.holes = 0;
  }

  void FilePending() {
    if (pending.empty()) return;
    std::sort(pending.begin(), pending.end(),
              [](const SpriteRenderer* a, const SpriteRenderer* b) { return a->serial_ < b->serial_; });
    for (SpriteRenderer* r : pending) {
      r->pendingPos_ = SpriteRenderer::kNotPending;
      File(r);
    }
    pending.clear();
  }
};

const std::vector<SpriteRenderer::Layer>& SpriteRenderer::DrawOrder() {
  SpriteRegistry& g = SpriteRegistry::Get();
  g.FilePending();
  return g.layers;
}

void SpriteRenderer::Refile(SpriteRenderer* r) {
  assert(r->drawn_ && r->pendingPos_ == kNotPending && "only a filed renderer is refiled");
  SpriteRegistry& g = SpriteRegistry::Get();
  g.Unfile(r);
  g.File(r);
}

void SpriteRenderer::Awake() { serial_ = SpriteRegistry::Get().nextSerial++; }

void SpriteRenderer::OnEnable() {
  if (drawn_) return;
  drawn_ = true;
  SpriteRegistry& g = SpriteRegistry::Get();
  // Back into its hole when it is still there and the order is the same.
  if (filed_ && sortingOrder == filedOrder_) {
    const size_t li = g.LayerAt(filedOrder_);
    if (g.HasLayer(li, filedOrder_)) {
      const size_t at = g.SlotOf(li, serial_);
      auto& list = g.layers[li].renderers;
      if (at < list.size() && g.slots[li].serials[at] == serial_) {
        assert(!list[at] && "a renderer is filed twice");
        list[at] = this;
        --g.slots[li].holes;
        return;
      }
    }
  }
  pendingPos_ = static_cast<uint32_t>(g.pending.size());
  g.pending.push_back(this);
}

void SpriteRenderer::OnDisable() {
  if (!drawn_) return;
  drawn_ = false;
  SpriteRegistry& g = SpriteRegistry::Get();
  if (pendingPos_ != kNotPending) {
    SpriteRenderer* last = g.pending.back();
    g.pending[pendingPos_] = last;
    last->pendingPos_ = pendingPos_;
    g.pending.pop_back();
    pendingPos_ = kNotPending;
    return;
  }
  [[maybe_unused]] const bool had = g.Unfile(this);
  assert(had && "a drawn renderer has its slot");
}

}  // namespace vd
