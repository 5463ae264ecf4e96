// ColorVisionAid and SpeciesMarkLayer: the stored setting, the two mark
// textures and keeping a mark over each creature and egg.
//
// The marks are drawn with soft edges (each texel is the share of it the
// shape covers), dark enough to read on red, yellow and green alike, and
// sized from the sprite they mark, so they shrink and grow with it.
#include "ui_common/color_vision_aid.h"

#include <cmath>

#include "platform/game_object.h"
#include "platform/settings.h"
#include "platform/sprite_renderer.h"
#include "platform/ui/image.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/object_cache.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

constexpr int kMarkPixels = 32;
constexpr Color kMarkColor{0.08f, 0.08f, 0.08f, 0.9f};
// Above creatures (2) and eggs (1).
constexpr int kMarkSorting = 3;
// The mark's width as a share of the width of the sprite it marks.
constexpr float kCreatureMarkShare = 0.55f;
constexpr float kEggMarkShare = 0.8f;

// A texture whose texels are the share of each the shape covers (4x4 samples).
template <typename Inside>
std::shared_ptr<Sprite> CoverageSprite(Inside inside) {
  auto tex = Texture2D::Create(kMarkPixels, kMarkPixels);
  constexpr int kSub = 4;
  for (int j = 0; j < kMarkPixels; ++j)
    for (int i = 0; i < kMarkPixels; ++i) {
      int hits = 0;
      for (int b = 0; b < kSub; ++b)
        for (int a = 0; a < kSub; ++a)
          hits += inside(i + (a + 0.5f) / kSub, j + (b + 0.5f) / kSub) ? 1 : 0;
      Color c = kMarkColor;
      c.a *= static_cast<float>(hits) / (kSub * kSub);
      tex->SetPixel(i, j, hits ? c : Color::clear());
    }
  tex->Apply();
  return Sprite::Create(tex, {0, 0, kMarkPixels, kMarkPixels}, {0.5f, 0.5f},
                        static_cast<float>(kMarkPixels));
}

// On the left of the edge from a to b, where a counter-clockwise triangle has its inside.
bool LeftOf(float ax, float ay, float bx, float by, float x, float y) {
  return (bx - ax) * (y - ay) - (by - ay) * (x - ax) >= 0;
}

std::shared_ptr<Sprite> MakeTriangle() {
  return CoverageSprite([](float x, float y) {
    constexpr float ax = 4, ay = 6, bx = 28, by = 6, cx = 16, cy = 28;
    return LeftOf(ax, ay, bx, by, x, y) && LeftOf(bx, by, cx, cy, x, y) &&
           LeftOf(cx, cy, ax, ay, x, y);
  });
}

std::shared_ptr<Sprite> MakeRing() {
  return CoverageSprite([](float x, float y) {
    const float d = std::hypot(x - 16, y - 16);
    return d <= 13 && d >= 7.5f;
  });
}

// The width of what a renderer draws, in world units.
float DrawnWidth(const GameObject& go) {
  const auto* r = go.GetComponent<SpriteRenderer>();
  if (!r || !r->sprite) return 0;
  return r->sprite->size().x * std::fabs(go.transform().lossyScale().x);
}

}  // namespace

namespace ColorVisionAid {

bool Enabled() { return Settings::GetInt(kSettingKey, 0) != 0; }

void SetEnabled(bool on) {
  Settings::SetInt(kSettingKey, on ? 1 : 0);
  Settings::Save();
}

std::shared_ptr<Sprite> MarkSprite(CreatureType type) {
  static const std::shared_ptr<Sprite> triangle = MakeTriangle();
  static const std::shared_ptr<Sprite> ring = MakeRing();
  switch (type) {
    case CreatureType::Red:
      return triangle;
    case CreatureType::Yellow:
      return ring;
    case CreatureType::Green:
      return nullptr;
  }
  return nullptr;
}

Image* AddSwatchMark(GameObject* swatch, CreatureType type) {
  if (!swatch || !MarkSprite(type)) return nullptr;
  GameObject* go = UI::CreateObject("Mark", swatch);
  UI::SetStretched(go);
  Image* mark = UI::AddImage(go, Color::white());
  ShowMark(mark, type);
  return mark;
}

void ShowMark(Image* mark, CreatureType type) {
  if (!mark) return;
  std::shared_ptr<Sprite> sprite = MarkSprite(type);
  if (sprite && mark->sprite != sprite) mark->sprite = std::move(sprite);
  const bool on = Enabled() && MarkSprite(type) != nullptr;
  if (mark->gameObject()->activeSelf() != on) mark->gameObject()->SetActive(on);
}

}  // namespace ColorVisionAid

void SpeciesMarkLayer::Place(size_t& used, const GameObject& target, CreatureType type,
                             float share) {
  std::shared_ptr<Sprite> sprite = ColorVisionAid::MarkSprite(type);
  if (!sprite || !target.activeInHierarchy()) return;
  const float width = DrawnWidth(target) * share;
  if (width <= 0) return;
  if (used == marks_.size() || !marks_[used].Get()) {
    GameObject* go = GameObject::Create("SpeciesMark");
    go->transform().SetParent(&transform(), false);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sortingOrder = kMarkSorting;
    if (used == marks_.size())
      marks_.emplace_back(r);
    else
      marks_[used] = Ref<SpriteRenderer>(r);
  }
  SpriteRenderer* r = marks_[used++].Get();
  r->sprite = std::move(sprite);
  const Vector3 p = target.transform().position();
  r->transform().SetPosition({p.x, p.y, 0});
  const float s = width / r->sprite->size().x;
  r->transform().SetLocalScale({s, s, 1});
  r->gameObject()->SetActive(true);
}

void SpeciesMarkLayer::LateUpdate() {
  size_t used = 0;
  if (ColorVisionAid::Enabled()) {
    if (CreatureManager* registry = CreatureManager::Instance())
      for (const Ref<Creature>& ref : registry->allCreatures())
        if (Creature* c = ref.Get(); c && !c->isDead())
          Place(used, *c->gameObject(), c->creatureType, kCreatureMarkShare);
    if (ObjectCache* cache = ObjectCache::GetOrCreate())
      for (const Ref<GameObject>& ref : cache->GetEggs())
        if (GameObject* go = ref.Get())
          if (const Egg* egg = go->GetComponent<Egg>())
            Place(used, *go, egg->eggType, kEggMarkShare);
  }
  shown_ = static_cast<int>(used);
  for (size_t i = used; i < marks_.size(); ++i)
    if (SpriteRenderer* r = marks_[i].Get(); r && r->gameObject()->activeSelf())
      r->gameObject()->SetActive(false);
}

void SpeciesMarkLayer::OnDestroy() { marks_.clear(); }

}  // namespace vd
