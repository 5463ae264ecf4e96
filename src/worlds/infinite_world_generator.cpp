/*
 * Fills the surroundings of the camera with creatures or trees and renews them as it moves or
 * zooms. Start either finds a registry and stands by, or makes one and fills the camera's level.
 * Update then drives the rest: with a registry present it at most clears the objects, otherwise it
 * compares the camera with the last state it acted on and calls UpdateWorld. That passes the
 * current level to UpdateLevel, which drops, refills and shows it. The steps share levelObjects,
 * and ownRegistry_ decides whether the objects may stay beside a registry.
 */
#include "worlds/infinite_world_generator.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/geometry_creator.h"
#include "simulation/simulation_services.h"
#include "simulation/tree.h"

namespace vd {
namespace {

constexpr float kDropBeyondRadii = 1.5f;
constexpr float kTreeMargin = 2.5f;
constexpr float kPositionMargin = 1.5f;
constexpr Vector2 kFallbackHalfExtents{50, 50};
constexpr float kZoomChange = 0.1f;
constexpr float kMoveInViews = 0.5f;
constexpr float kSmallestScale = 0.5f;
constexpr float kScaleRange = 1.5f;
constexpr int kSpeciesCount = 3;

// Nearest integer, halves to even (the default rounding mode).
int64_t RoundEven(double v) { return static_cast<int64_t>(std::nearbyint(v)); }

float ClampInside(float v, float half, float margin) {
  const float lo = margin - half, hi = half - margin;
  return lo <= hi ? Mathf::Clamp(v, lo, hi) : 0;
}

}  // namespace

// The first match wins, so size 1 gives level 1, not 2. A size outside all ranges, too small as
// well as too large, gets the last level, so the result is a valid index.
int InfiniteWorldGenerator::LevelIndexOf(float size) {
  for (size_t i = 0; i < zoomLevels.size(); ++i)
    if (zoomLevels[i].minZoom <= size && size <= zoomLevels[i].maxZoom) return static_cast<int>(i);
  return static_cast<int>(zoomLevels.size()) - 1;
}

// Rounding absorbs the float error of densities such as 0.1f: 0.1 gives 1 object, 0.5 gives 5. The
// cap applies last.
int InfiniteWorldGenerator::TargetCount(int level, int cap) {
  const int n = static_cast<int>(RoundEven(zoomLevels[static_cast<size_t>(level)].objectDensity * 10.0));
  return std::min(n, cap);
}

Vector2 InfiniteWorldGenerator::WorldHalfExtents() {
  if (CreatureManager* registry = CreatureManager::Instance())
    return {registry->worldSize / 2, registry->worldSize / 2};
  if (CurrentWorldSource* world = Service<CurrentWorldSource>::Get())
    if (std::optional<Vector2> size = world->CurrentWorldSize()) return *size * 0.5f;
  return kFallbackHalfExtents;
}

// Rounds x and y to thousandths and the size to hundredths, so jitter below that seldom changes
// the seed. Camera (1.5, -0.5) at size 5 gives 1500 - 500 + 500 = 1500.
int64_t InfiniteWorldGenerator::PositionSeed(Vector3 c, float size) {
  return RoundEven(c.x * 1000.0) + RoundEven(c.y * 1000.0) + RoundEven(size * 100.0);
}

void InfiniteWorldGenerator::Start() {
  mainCamera = Camera::main();
  worldRandom_ = RandomStream(12345);
  if (Camera* cam = mainCamera.Get()) {
    lastCameraPosition = cam->transform().position();
    lastCameraZoom = cam->orthographicSize;
  }
  // Set before the early return below, because Update must also run in standby to clear objects
  // and to take over once the registry is gone.
  started_ = true;
  if (CreatureManager::Instance()) {
    Log::Info("发现已有CreatureManager，无限世界生成器进入辅助模式");
    return;
  }
  StartFirstWorld();
}

// Integer division with a floor of one: 10 gives 3 per species, 5 gives 1, and 2 or less still
// gives 1.
int InfiniteWorldGenerator::InitialCountPerSpecies(int initialCreatureCount) {
  const int n = initialCreatureCount / kSpeciesCount;
  return n >= 2 ? n : 1;
}

CreatureManager* InfiniteWorldGenerator::ownRegistry() const { return ownRegistry_.Get(); }

void InfiniteWorldGenerator::StartFirstWorld() {
  GameObject* go = GameObject::Create("CreatureManager");
  CreatureManager* registry = go->AddComponent<CreatureManager>();
  // Must be remembered before the next Update, which would otherwise take this registry for a
  // foreign one and destroy the objects made below.
  ownRegistry_ = registry;
  if (Camera* cam = mainCamera.Get())
    UpdateLevel(LevelIndexOf(cam->orthographicSize), cam->transform().position(),
                cam->orthographicSize);
  const int n = InitialCountPerSpecies(initialCreatureCount);
  registry->SpawnInitialCreatures(n, n, n, initialTreeCount);
  Log::Info("无限世界生成器初始化完成");
}

void InfiniteWorldGenerator::Update() {
  if (!started_) return;
  if (CreatureManager* registry = CreatureManager::Instance()) {
    // A world runs: the surroundings are not part of it. Its own first
    // world keeps them.
    if (registry != ownRegistry_.Get() && ObjectCount() > 0) RemoveAll();
    return;
  }
  if (Time::timeAsDouble() - lastUpdateTime < updateInterval) return;
  // Stored before the camera is looked up, so a missing camera is tried again after a full
  // interval, not on the next frame.
  lastUpdateTime = Time::timeAsDouble();
  Camera* cam = mainCamera.Get();
  if (!cam) cam = Camera::main();
  if (!cam) return;
  mainCamera = cam;
  const Vector3 c = cam->transform().position();
  const float z = cam->orthographicSize;
  // The last state changes only when a threshold is passed, so slow drift adds up until it counts.
  // At size 5 the camera has to be more than 2.5 units from where the last update happened.
  if (Vector3::Distance(c, lastCameraPosition) > kMoveInViews * z ||
      std::fabs(z - lastCameraZoom) > kZoomChange) {
    UpdateWorld(c, z);
    lastCameraPosition = c;
    lastCameraZoom = z;
  }
}

void InfiniteWorldGenerator::UpdateWorld(Vector3 camera, float size) {
  const int current = LevelIndexOf(size);
  // The always-shown level appears with whatever it already holds; it is refilled only while it is
  // also the current level.
  for (int k = 0; k < static_cast<int>(zoomLevels.size()); ++k) {
    if (k == kAlwaysShownLevel) SetLevelActive(k, true);
    else if (k != current) SetLevelActive(k, false);
  }
  UpdateLevel(current, camera, size);
}

void InfiniteWorldGenerator::SetLevelActive(int level, bool active) {
  for (const Ref<GameObject>& ref : levelObjects[static_cast<size_t>(level)]) {
    GameObject* go = ref.Get();
    if (!go || go->activeSelf() == active) continue;
    go->SetActive(active);
    if (!active) {
      const Vector3 p = go->transform().position();
      Log::Info("停用级别 {0} 的对象: {1} 在位置 ({2:.2f}, {3:.2f}, {4:.2f})", level, go->name(), p.x,
                p.y, p.z);
    }
  }
}

// The species comes from worldRandom_, which runs on across calls, so it depends on how many
// creatures were made before and not on the camera. Trees are clamped a second time with the wider
// margin: at half 5 they stay within 2.5 of the centre.
GameObject* InfiniteWorldGenerator::MakeObject(int level, Vector3 at, Vector2 half) {
  if (level <= kAlwaysShownLevel) {
    const auto species =
        static_cast<CreatureType>(worldRandom_.NextUInt() % static_cast<uint32_t>(kSpeciesCount));
    GameObject* go = GeometryCreator::CreateCreature(species, at);
    if (auto* c = go->GetComponent<Creature>()) c->SetEnabled(false);
    return go;
  }
  const Vector3 p{ClampInside(at.x, half.x, kTreeMargin), ClampInside(at.y, half.y, kTreeMargin), 0};
  GameObject* go = GeometryCreator::CreateTree(p);
  if (auto* t = go->GetComponent<Tree>()) t->SetEnabled(false);
  return go;
}

void InfiniteWorldGenerator::UpdateLevel(int level, Vector3 camera, float size) {
  const ZoomLevel& zl = zoomLevels[static_cast<size_t>(level)];
  std::vector<Ref<GameObject>>& list = levelObjects[static_cast<size_t>(level)];
  // Runs backwards so that an erase shifts only entries already visited. References whose object
  // is gone are erased too, which frees their place for the refill.
  for (size_t i = list.size(); i-- > 0;) {
    GameObject* go = list[i].Get();
    // Measured on the world plane: the camera's depth would put every object
    // of the two close levels out of their reach.
    if (go) {
      const Vector3 at = go->transform().position();
      if (Vector2::Distance({at.x, at.y}, {camera.x, camera.y}) <= kDropBeyondRadii * zl.spawnRadius)
        continue;
    }
    if (go) Destroy(go);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const int target = TargetCount(level, maxObjectsPerLevel);
  const Vector2 half = WorldHalfExtents();
  // The same camera state draws the same places; each level its own.
  RandomStream places(static_cast<uint64_t>(PositionSeed(camera, size)) * 4 + static_cast<uint64_t>(level));
  // Maps the size to 0..1 within the level, and so to a scale of 0.5 to 2: size 5.5 on level 2
  // gives 0.5 and scale 1.25. Objects that were kept retain the scale they were made with.
  const float t = zl.maxZoom > zl.minZoom ? Mathf::Clamp01((size - zl.minZoom) / (zl.maxZoom - zl.minZoom)) : 0;
  const float scale = kSmallestScale + kScaleRange * t;
  while (static_cast<int>(list.size()) < target) {
    // Angle and distance are drawn in separate statements to fix their order in the stream. The
    // stream restarts on each call, so a level that kept 3 of 5 objects uses its first two places
    // for the new ones.
    const float angle = 2 * static_cast<float>(M_PI) * places.value();
    const float distance = places.value() * zl.spawnRadius;
    Vector3 p{camera.x + std::cos(angle) * distance, camera.y + std::sin(angle) * distance, camera.z};
    p.x = ClampInside(p.x, half.x, kPositionMargin);
    p.y = ClampInside(p.y, half.y, kPositionMargin);
    GameObject* go = MakeObject(level, p, half);
    go->transform().SetLocalScale(go->transform().localScale() * scale);
    list.emplace_back(go);
  }
  // Kept objects may still be hidden from when another level was current, so showing comes last
  // and covers old and new alike.
  SetLevelActive(level, true);
}

// Only lets go of the registry, without destroying it. Emptying the lists brings ObjectCount to 0
// at once, which stops Update from calling this again every frame.
void InfiniteWorldGenerator::RemoveAll() {
  ownRegistry_ = nullptr;
  for (auto& list : levelObjects) {
    for (const Ref<GameObject>& ref : list)
      if (GameObject* go = ref.Get()) Destroy(go);
    list.clear();
  }
}

size_t InfiniteWorldGenerator::ObjectCount() const {
  size_t n = 0;
  for (const auto& list : levelObjects) n += list.size();
  return n;
}

void InfiniteWorldGenerator::OnDestroy() { RemoveAll(); }

}  // namespace vd
