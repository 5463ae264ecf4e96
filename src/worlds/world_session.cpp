// WorldSession: the visit's running flag, play time, captures into the
// record, autosave clock and delayed steps.
#include "worlds/world_session.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/species.h"
#include "simulation/tree.h"
#include "simulation/world_camera.h"
#include "worlds/world_registry.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

// Keeps the sex stream's sequence apart from the main stream's for the same seed.
constexpr uint64_t kSaveDrawSalt = 0x5EC5D1A7C0FFEE01ull;

// A saved creature's sex is a coin toss (its stamina is the record's full
// default).
constexpr float kMaleChance = 0.5f;
// A saved tree drops its next fruit this long after the save.
constexpr float kSavedTreeFruitDelay = 5;

// Framing the creatures on entering: the view reaches a fifth beyond the
// farthest one, a small group gets the close view, and the view stays
// between the near and far limits.
constexpr float kFramingMargin = 1.2f;
constexpr size_t kSmallGroup = 3;
constexpr float kSmallGroupView = 10;
constexpr float kNearestView = 8;
constexpr float kFarthestView = 25;

// The delayed steps of a visit: the DNA manager is handed the world's values
// once it has started, the tutorial is asked a second after entering.
constexpr float kDnaRestoreDelay = 0.2f;
constexpr float kTutorialDelay = 1.0f;

Vector2 Flat(GameObject* go) {
  Vector3 p = go->transform().position();
  return {p.x, p.y};
}

}  // namespace

WorldSaveData* WorldSession::world() const {
  return currentWorldId_ ? registry_.Find(*currentWorldId_) : nullptr;
}

void WorldSession::Enter(const std::string& worldId) {
  Stop();
  currentWorldId_ = worldId;
}

void WorldSession::Leave() {
  Stop();
  currentWorldId_.reset();
}

void WorldSession::Begin() {
  Stop();
  running_ = true;
  uncountedPlay_ = 0;
  saveDraws_ = RandomStream(Random::seed() ^ kSaveDrawSalt);
  WorldSaveData* w = world();
  if (w) registry_.LoadHistory(*w);
  ecosystem_.Begin(w ? w->ecosystem : std::nullopt);
}

void WorldSession::StartDelayedSteps(Component& owner) {
  owner_ = &owner;
  routines_.push_back(owner.StartCoroutine(CameraPositioning()));
  routines_.push_back(owner.StartCoroutine(DnaRestoration()));
  routines_.push_back(owner.StartCoroutine(TutorialTrigger()));
}

void WorldSession::Stop() {
  if (running_)
    if (WorldSaveData* w = world()) {
      CapturePlayTime(*w);
      ecosystem_.WriteTo(w->ecosystem.emplace());
    }
  ecosystem_.Stop();
  running_ = false;
  dnaRestored_ = false;
  if (Component* owner = owner_.Get())
    for (RoutineId r : routines_) owner->StopCoroutine(r);
  routines_.clear();
}

bool WorldSession::AutosaveDue() const {
  return running_ && world() && Time::timeAsDouble() - lastSaveTime > autoSaveInterval;
}

void WorldSession::MarkAutosaved() {
  lastSaveTime = Time::timeAsDouble();
}

bool WorldSession::MarkExtinct() {
  WorldSaveData* w = world();
  if (!w || !running_) return false;
  w->isExtinct = true;
  return true;
}

// ---------------------------------------------------------------- captures

bool WorldSession::Capture() {
  WorldSaveData* w = world();
  if (!w || !running_) return false;
  w->hasBeenInitialized = true;
  WorldRegistry::MarkPlayedNow(*w);
  CapturePlayTime(*w);
  CapturePopulation(*w);
  CaptureDna(*w);
  ecosystem_.WriteTo(w->ecosystem.emplace());
  LoadIssues outside;
  KeepWithinBounds(*w, outside);
  if (!outside.warnings.empty())
    Log::Warning("保存世界时有 {0} 处超出范围的值已修正，例如 {1}", outside.warnings.size(),
                 outside.warnings.front());
  return true;
}

void WorldSession::Tick() {
  // The frame's scaled step is 0 exactly when its clock was stopped.
  if (running_ && Time::deltaTime() > 0) uncountedPlay_ += Time::unscaledDeltaTime();
  if (running_) ecosystem_.Tick(Time::deltaTime());
}

void WorldSession::CapturePlayTime(WorldSaveData& world) {
  // The stored total is a float: past about 194 days of play it cannot take
  // a two-second step exactly. What it could not take is carried to the next
  // capture instead of dropped, so the total keeps growing with real time.
  // Its upper bound (the time since the creation) is applied with the other
  // bounds of a save.
  const double total = static_cast<double>(world.totalPlayTime) + uncountedPlay_;
  world.totalPlayTime = static_cast<float>(total);
  uncountedPlay_ = total - static_cast<double>(world.totalPlayTime);
}

void WorldSession::CapturePopulation(WorldSaveData& w) {
  w.creatures.clear();
  w.trees.clear();
  w.fruits.clear();
  w.eggs.clear();

  // A world's record keeps its first kMaxWorldEntries entries, as its
  // loader does: the rest are not even gathered.
  auto room = [&w] {
    return w.creatures.size() + w.trees.size() + w.fruits.size() + w.eggs.size() < kMaxWorldEntries;
  };
  std::vector<GameObject*> found;
  int creaturesFound = 0;
  for (const SpeciesTraits& s : kSpecies) {
    found.clear();
    GameObject::FindGameObjectsWithTag(s.name, found);
    creaturesFound += static_cast<int>(found.size());
    for (GameObject* go : found) {
      Creature* c = go->GetComponent<Creature>();
      if (!c || !room()) continue;
      CreatureData d;
      d.type = IsSpecies(c->creatureType) ? c->creatureType : s.type;
      d.position = Flat(go);
      d.health = c->health;
      d.hunger = c->hunger;
      d.isMale = saveDraws_.value() > kMaleChance;
      w.creatures.push_back(d);
    }
  }
  found.clear();
  GameObject::FindGameObjectsWithTag("Tree", found);
  for (GameObject* go : found)
    if (room() && go->GetComponent<Tree>()) w.trees.push_back({Flat(go), Time::time() + kSavedTreeFruitDelay});
  found.clear();
  GameObject::FindGameObjectsWithTag("Fruit", found);
  for (GameObject* go : found)
    if (room()) w.fruits.push_back(Flat(go));
  found.clear();
  GameObject::FindGameObjectsWithTag("Egg", found);
  for (GameObject* go : found)
    if (room()) w.eggs.push_back(Flat(go));
  w.maxCreaturesAlive = std::max(w.maxCreaturesAlive, creaturesFound);
}

void WorldSession::CaptureDna(WorldSaveData& w) const {
  // Until this world's values have been handed to the DNA manager it still
  // holds the previous world's; taking them would give this world the
  // wrong balance.
  WorldDnaStore* store = Service<WorldDnaStore>::Get();
  float dna = 0;
  PerSpecies<SpeciesLevels> levels{};
  if (!dnaRestored_ || !store || !store->ReadDna(dna, levels)) return;
  w.currentDNA = std::isfinite(dna) && dna > 0 ? dna : 0;
  w.speciesLevels = levels;
}

// ---------------------------------------------------------------- delayed steps

CameraFraming WorldSession::FrameCreatures(const std::vector<Vector2>& positions) {
  CameraFraming f;
  if (positions.empty()) return f;
  Vector2 sum;
  for (Vector2 p : positions) sum += p;
  f.centre = sum / static_cast<float>(positions.size());
  for (Vector2 p : positions) f.farthest = std::max(f.farthest, Vector2::Distance(p, f.centre));
  float d = kFramingMargin * f.farthest;
  if (positions.size() <= kSmallGroup && d <= kSmallGroupView)
    f.orthographicSize = kSmallGroupView;
  else if (d < kNearestView)
    f.orthographicSize = kNearestView;
  else
    f.orthographicSize = std::min(d, kFarthestView);
  return f;
}

void WorldSession::PositionCamera() {
  std::vector<Vector2> positions;
  for (Creature* c : FindObjectsOfType<Creature>()) positions.push_back(Flat(c->gameObject()));
  if (positions.empty()) {
    Log::Info("没有找到生物，保持相机默认位置");
    return;
  }
  CameraFraming f = FrameCreatures(positions);
  Camera* cam = Camera::main();
  if (!cam) return;
  cam->transform().SetPosition({f.centre.x, f.centre.y, WorldCamera::kDepth});
  cam->orthographicSize = f.orthographicSize;
  Log::Info(
      "相机定位完成: 位置=({0:.2f}, {1:.2f}, {2:.2f}), 生物数={3}, 最远距离={4:.1f}, "
      "视野大小={5:.1f}",
      f.centre.x, f.centre.y, WorldCamera::kDepth, positions.size(), f.farthest,
      f.orthographicSize);
}

Routine WorldSession::CameraPositioning() {
  co_await WaitFrame();
  PositionCamera();
}

Routine WorldSession::DnaRestoration() {
  co_await WaitSeconds(kDnaRestoreDelay);
  WorldSaveData* w = world();
  WorldDnaStore* store = Service<WorldDnaStore>::Get();
  if (!w || !store) co_return;
  store->RestoreDna(w->currentDNA, w->speciesLevels);
  dnaRestored_ = true;
  Log::Info("恢复DNA数据: DNA={0}, 红攻击={1}, 绿攻击={2}, 黄攻击={3}", w->currentDNA,
            w->Levels(CreatureType::Red).attackLevel, w->Levels(CreatureType::Green).attackLevel,
            w->Levels(CreatureType::Yellow).attackLevel);
}

Routine WorldSession::TutorialTrigger() {
  co_await WaitSeconds(kTutorialDelay);
  if (TutorialStarter* tutorial = Service<TutorialStarter>::Get()) tutorial->StartTutorialIfDue();
}

}  // namespace vd
