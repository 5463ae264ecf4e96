/*
 * Keeps the lists of registered creatures and stages the world they live in, from wiping the old
 * one to drawing the border and placing the first population. A creature goes into all_ and, if
 * its type is a species, into that species' list in byType_; it remembers its place in both and
 * the manager that holds it. Counts read `live` directly, while readers of the lists go through
 * Compacted, which closes the gaps first. Each unregistration ends in CheckGameOver, which closes
 * the game once all_ is empty.
 */
#include "simulation/creature_manager.h"

#include <algorithm>
#include <type_traits>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/sprite_renderer.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/egg.h"
#include "simulation/geometry_creator.h"
#include "simulation/object_cache.h"
#include "simulation/simulation_services.h"
#include "simulation/species.h"
#include "simulation/tree.h"
#include "simulation/world_camera.h"

namespace vd {
namespace {

// Behind the world while a world is shown; the view itself is the one every
// world starts from (world_camera.h).
constexpr Color kBackgroundColor{0.95f, 0.95f, 0.95f, 1};

// Spawn positions keep a margin inside the border; a world too small for it
// spreads them over a minimum half extent instead.
constexpr float kCreatureMargin = 1.5f;
constexpr float kCreatureMinHalf = 1;
constexpr float kTreeMargin = 2.5f;
constexpr float kTreeMinHalf = 2;

// The border lines: this thick, and longer than their edge by as much, which
// closes the corners.
constexpr float kBorderThickness = 0.1f;
constexpr Color kBorderColor{0, 0, 0, 1};
constexpr int kBorderSorting = 2;

template <typename T>
void DestroyObjectsOf() {
  // The matches are gathered before the first Destroy, so the search never runs over objects
  // already being taken down.
  std::vector<Component*> found;
  Engine::FindAllByType(typeid(T), found);
  for (Component* c : found) Destroy(c->gameObject());
}

}  // namespace

void CreatureManager::Awake() {
  for (List& list : byType_) list.Clear();
  SetUpCamera();
}

void CreatureManager::SetUpCamera() {
  if (Camera* cam = Camera::main()) {
    WorldCamera::SetStartView(*cam);
    Log::Info("相机已调整为2D正交视角");
    cam->backgroundColor = kBackgroundColor;
    Log::Info("设置相机背景色为浅灰白色");
  }
  Log::Info("2D环境初始化完成");
}

// With 100 living the gaps are closed once the list reaches 264 places, with none living at 64.
// This must come before the new place is noted, because closing gaps shortens refs and the place
// is its size.
void CreatureManager::List::Add(Creature* c) {
  // Close the gaps before they outnumber the living, so a long visit with
  // nobody reading the list keeps it at most about twice its population.
  if (refs.size() >= 2 * live + 64) Compacted();
  (species ? c->registeredInSpeciesAt_ : c->registeredAt_) = static_cast<int>(refs.size());
  refs.emplace_back(c);
  ++live;
}

void CreatureManager::List::Remove(Creature* c) {
  int& at = species ? c->registeredInSpeciesAt_ : c->registeredAt_;
  // The remembered place counts only if it still holds this very creature. A place left over from
  // a cleared list, or the -1 of an earlier removal, ends here without touching `live`.
  if (at < 0 || static_cast<size_t>(at) >= refs.size() || !(refs[static_cast<size_t>(at)] == c))
    return;
  refs[static_cast<size_t>(at)].Reset();
  at = -1;
  --live;
}

// Each blanked place has lowered `live` by one, so equal sizes mean there are no gaps. Otherwise
// the kept entries slide forward in order: of A, blank, C, the last moves from place 2 to 1 and C
// is told so, or its later removal would miss. `kept` never overtakes the entry being read, so
// working in place is sound.
const std::vector<Ref<Creature>>& CreatureManager::List::Compacted() {
  if (refs.size() == live) return refs;
  size_t kept = 0;
  for (const Ref<Creature>& ref : refs) {
    // Only a null handle marks a gap. An entry whose creature can no longer be reached stays,
    // because `live` still counts it and the size must end up equal to `live`.
    if (ref.handle().isNull()) continue;
    if (Creature* c = ref.Get()) (species ? c->registeredInSpeciesAt_ : c->registeredAt_) =
        static_cast<int>(kept);
    refs[kept++] = ref;
  }
  refs.resize(kept);
  return refs;
}

// `species` is left as it is, since it says which of the creature's two places the list writes.
void CreatureManager::List::Clear() {
  refs = {};
  live = 0;
}

// The caller gets the list itself, not a copy. Unregistering during a walk only blanks places, but
// registering can reallocate it and another read can shift the entries.
const std::vector<Ref<Creature>>& CreatureManager::allCreatures() const { return all_.Compacted(); }

const std::vector<Ref<Creature>>& CreatureManager::creaturesByType(CreatureType type) const {
  static const std::vector<Ref<Creature>> none;
  if (!IsSpecies(type)) return none;
  return byType_[SpeciesIndex(type)].Compacted();
}

void CreatureManager::RegisterCreature(Creature* creature) {
  if (!creature || creature->registeredWith_ == handle()) return;
  creature->registeredWith_ = handle();
  all_.Add(creature);
  // UnregisterCreature picks the species list by the type the creature has then, so the type must
  // not change while it is registered; the old list would keep the entry and its count.
  if (IsSpecies(creature->creatureType)) byType_[SpeciesIndex(creature->creatureType)].Add(creature);
}

void CreatureManager::UnregisterCreature(Creature* creature) {
  if (creature && creature->registeredWith_ == handle()) {
    creature->registeredWith_ = {};
    all_.Remove(creature);
    if (IsSpecies(creature->creatureType))
      byType_[SpeciesIndex(creature->creatureType)].Remove(creature);
  }
  CheckGameOver();
}

void CreatureManager::CheckGameOver() {
  if (all_.live == 0) {
    gameOver_ = true;
    // Without a CurrentWorldSource the game over goes ahead; only a source that reports no running
    // world stops it. gameOver_ is already set in both cases.
    CurrentWorldSource* played = Service<CurrentWorldSource>::Get();
    if (played && !played->IsWorldRunning()) {
      // The surroundings generator's own population on the main screens:
      // its end is nobody's game over.
      Log::Info("所有生物都已死亡（无正在进行的世界）");
      return;
    }
    Log::Info("所有生物都已死亡！游戏结束！");
    if (CurrentWorldSource* world = Service<CurrentWorldSource>::Get();
        world && world->MarkCurrentWorldExtinct())
      Log::Info("世界已标记为灭绝状态");
    if (GameOverScreenSource* screen = Service<GameOverScreenSource>::Get()) screen->ShowGameOver();
    AnnounceSound(SoundCue::GameOver);
    if (SimulationSpeedSource* speed = Service<SimulationSpeedSource>::Get())
      speed->PauseForSystem();
    else
      Time::SetTimeScale(0);
    return;
  }
  for (CreatureType type : kAllCreatureTypes)
    if (GetCreatureCount(type) == 0) Log::Info("{0}生物已经灭绝！", ToString(type));
}

int32_t CreatureManager::GetCreatureCount(CreatureType type) const {
  if (!IsSpecies(type)) return 0;
  return static_cast<int32_t>(byType_[SpeciesIndex(type)].live);
}

// Sums the species, so a registered creature whose type is no species is missing here although
// all_ counts it.
int32_t CreatureManager::GetTotalCreatureCount() const {
  return RedCount() + GreenCount() + YellowCount();
}

namespace {
// The entries of a snapshot that are there: between its rebuilds it may
// still list what was destroyed or went back to the pool since (after a new
// population replaced the last one, for instance).
template <typename T>
int32_t Present(const std::vector<Ref<T>>& snapshot) {
  int32_t n = 0;
  for (const Ref<T>& ref : snapshot)
    if (T* t = ref.Get(); t && !t->destroyPending()) {
      GameObject* go;
      // Settled at compile time, so the branch not taken need not compile for T.
      if constexpr (std::is_same_v<T, GameObject>)
        go = t;
      else
        go = t->gameObject();
      if (go->activeInHierarchy()) ++n;
    }
  return n;
}
}  // namespace

int32_t CreatureManager::TreeCount() const {
  return Present(ObjectCache::GetOrCreate()->GetTrees());
}

int32_t CreatureManager::FruitCount() const {
  return Present(ObjectCache::GetOrCreate()->GetFruits());
}

Vector2 CreatureManager::GetWorldSize() const {
  if (auto* world = Service<CurrentWorldSource>::Get())
    if (auto size = world->CurrentWorldSize()) return *size;
  return {worldSize, worldSize};
}

Vector2 CreatureManager::GetWorldBounds() const {
  return GetWorldSize() / 2;
}

// With a side of 100 and a margin of 1.5, each coordinate falls within ±48.5. With a side of 4
// that would leave ±0.5, so a minHalf of 1 widens it to ±1.
Vector3 CreatureManager::RandomPositionInside(float margin, float minHalf) const {
  Vector2 size = GetWorldSize();
  float hx = std::max(size.x / 2 - margin, minHalf);
  float hy = std::max(size.y / 2 - margin, minHalf);
  float x = Random::Range(-hx, hx);
  float y = Random::Range(-hy, hy);
  return {x, y, 0};
}

Vector3 CreatureManager::RandomCreaturePosition() const {
  return RandomPositionInside(kCreatureMargin, kCreatureMinHalf);
}

Vector3 CreatureManager::RandomTreePosition() const {
  return RandomPositionInside(kTreeMargin, kTreeMinHalf);
}

void CreatureManager::SpawnInitialCreatures(int32_t red, int32_t green, int32_t yellow,
                                            int32_t trees) {
  Log::Info("开始生成初始生物群 - 红:{0}, 绿:{1}, 黄:{2}, 树:{3}", red, green, yellow, trees);
  // Clearing has to come first: it finds its victims by type, tag and name, so it would also
  // destroy anything created before it.
  ClearWorld();
  gameOver_ = false;
  CreateWorldBoundaries();
  // Read through SpeciesIndex, so the order here must match the species' indices. A count of zero
  // or less creates nothing.
  const std::array<int32_t, kSpecies.size()> counts = {red, green, yellow};
  for (const SpeciesTraits& species : kSpecies)
    for (int32_t i = 0; i < counts[static_cast<size_t>(SpeciesIndex(species.type))]; ++i)
      GeometryCreator::CreateCreature(species.type, RandomCreaturePosition());
  for (int32_t i = 0; i < trees; ++i) GeometryCreator::CreateTree(RandomTreePosition());
  Log::Info("初始生物群生成完成！");
}

void CreatureManager::ClearWorld() {
  DestroyObjectsOf<Creature>();
  DestroyObjectsOf<Tree>();
  DestroyObjectsOf<Egg>();
  std::vector<GameObject*> fruits;
  GameObject::FindGameObjectsWithTag("Fruit", fruits);
  for (GameObject* fruit : fruits) Destroy(fruit);
  // The lines are children of this object and go with it. The name must match the one given in
  // CreateWorldBoundaries.
  if (GameObject* borders = GameObject::Find("WorldBoundaries")) Destroy(borders);
  // The destroyed creatures unregister when the frame ends; they are no longer
  // listed by then, so only the game-over check runs for each.
  for (const Ref<Creature>& ref : all_.refs)
    if (Creature* c = ref.Get()) c->registeredWith_ = {};
  // Emptied only after the loop above, which needs the entries to reach the creatures.
  all_.Clear();
  for (List& list : byType_) list.Clear();
}

void CreatureManager::CreateWorldBoundaries() {
  auto* world = Service<CurrentWorldSource>::Get();
  std::optional<Vector2> size = world ? world->CurrentWorldSize() : std::nullopt;
  if (!size) {
    Log::Warning("无法获取当前世界信息，使用默认边界");
    return;
  }
  // For a width of 100 the top line is 100.1 long and reaches x = 50.05, the outer edge of the
  // right line, which is centred on 50 and 0.1 thick.
  const float w = size->x, h = size->y;
  GameObject* parent = GameObject::Create("WorldBoundaries");
  struct Line {
    const char* name;
    Vector3 position;
    Vector3 scale;
  };
  const float t = kBorderThickness;
  const std::array<Line, 4> lines = {{
      {"TopBoundary", {0, h / 2, 0}, {w + t, t, 1}},
      {"BottomBoundary", {0, -h / 2, 0}, {w + t, t, 1}},
      {"LeftBoundary", {-w / 2, 0, 0}, {t, h + t, 1}},
      {"RightBoundary", {w / 2, 0, 0}, {t, h + t, 1}},
  }};
  std::shared_ptr<Sprite> pixel = GeometryCreator::SharedPixelSprite(kBorderColor);
  for (const Line& line : lines) {
    GameObject* go = GameObject::Create(line.name);
    go->transform().SetParent(&parent->transform(), false);
    go->transform().SetLocalPosition(line.position);
    go->transform().SetLocalScale(line.scale);
    auto* renderer = go->AddComponent<SpriteRenderer>();
    renderer->sprite = pixel;
    renderer->sortingOrder = kBorderSorting;
    // At the farthest zooms the lines would fall between pixels.
    renderer->minScreenThickness = 1;
  }
  Log::Info("世界边界已创建: {0} x {1}", w, h);
}

// Eggs are tallied in one pass over the cache's snapshot, leaving out those of no species.
// Creature numbers come from the registry instead, so they need no search.
std::string CreatureManager::GetStatsText() const {
  std::array<int, kSpecies.size()> eggs{};
  ObjectCache* cache = ObjectCache::GetOrCreate();
  for (const Ref<GameObject>& ref : cache->GetEggs()) {
    GameObject* go = ref.Get();
    if (!go) continue;
    if (Egg* egg = go->GetComponent<Egg>(); egg && IsSpecies(egg->eggType))
      ++eggs[static_cast<size_t>(SpeciesIndex(egg->eggType))];
  }
  std::string text;
  auto out = std::back_inserter(text);
  for (const SpeciesTraits& s : kSpecies)
    fmt::format_to(out, "{0}生物: {1}\n", s.displayName, GetCreatureCount(s.type));
  fmt::format_to(out, "树木: {0}\n", TreeCount());
  for (const SpeciesTraits& s : kSpecies)
    fmt::format_to(out, "{0}蛋: {1}\n", s.displayName,
                   eggs[static_cast<size_t>(SpeciesIndex(s.type))]);
  fmt::format_to(out, "果实: {0}", FruitCount());
  return text;
}

}  // namespace vd
