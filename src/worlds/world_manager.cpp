// WorldManager: registry load and writes, world creation and deletion, a
// world visit from entry to exit, periodic and event saves, main panels.
#include "worlds/world_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "simulation/species.h"
#include "simulation/tree.h"
#include "worlds/save_file.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

constexpr StartCounts kNewWorldCounts{3, 20, 5, 5};
constexpr StartCounts kRestartCounts{3, 3, 3, 5};

GameObject* FindIn(GameObject* go, std::string_view name) {
  if (!go || go->destroyPending()) return nullptr;
  if (go->name() == name) return go;
  for (Transform* child : go->transform().children())
    if (GameObject* hit = FindIn(child->gameObject(), name)) return hit;
  return nullptr;
}

// The main screens hide their panels by deactivating them, so lookups here
// must see inactive objects too.
GameObject* FindAnyByName(std::string_view name) {
  for (GameObject* root : Engine::roots())
    if (GameObject* hit = FindIn(root, name)) return hit;
  return nullptr;
}

Vector2 Flat(GameObject* go) {
  Vector3 p = go->transform().position();
  return {p.x, p.y};
}

}  // namespace

WorldHooks& WorldManager::Hooks() {
  static WorldHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------- registry

void WorldManager::Awake() {
  DontDestroyOnLoad(gameObject());
  Service<CurrentWorldSource>::Provide(this, this);
  saveFilePath = Storage::PathFor(kSaveFileName);
  LoadRegistry();
  if (managerData.worlds.empty()) {
    managerData.worlds.emplace_back(NewGuid(), kDefaultWorldName, AvailableWorldSizes()[0],
                                    GameMode::Normal);
    SaveWorldManagerData();
    Log::Info("创建了默认世界：{0}", kDefaultWorldName);
  }
}

void WorldManager::LoadRegistry() {
  managerData = WorldManagerData{};
  SaveFileRead read = SaveFile::Read(saveFilePath);
  if (read.status == SaveFileStatus::Stuck) stuck_ = true;
  if (read.status != SaveFileStatus::Loaded) return;
  LoadIssues issues;
  managerData = WorldManagerDataFromJson(read.root, issues);
  for (const std::string& w : issues.warnings)
    Log::Warning("{0} 字段无效，已使用安全值: {1}", kSaveFileName, w);
}

bool WorldManager::SaveWorldManagerData() {
  lastAttempt_ = Time::unscaledTimeAsDouble();
  if (stuck_) {
    Log::Error("{0} 的损坏文件无法另存，未写入以免覆盖", kSaveFileName);
    return false;
  }
  if (!SaveFile::Write(saveFilePath, ToJson(managerData))) {
    Log::Error("保存世界数据失败，数据保留在内存中，稍后重试");
    retryPending_ = true;
    return false;
  }
  retryPending_ = false;
  return true;
}

WorldSaveData* WorldManager::GetCurrentWorld() {
  if (!currentWorldId_) return nullptr;
  for (WorldSaveData& w : managerData.worlds)
    if (w.worldId == *currentWorldId_) return &w;
  return nullptr;
}

std::optional<std::string> WorldManager::CreateWorld(const std::string& worldName,
                                                     const WorldSize& size, GameMode gameMode) {
  // Prices come from the table, never from a copy handed in.
  std::optional<int> row = FindWorldSizeRow(size);
  if (!row) {
    Log::Error("未知的世界尺寸: {0}", size.name);
    return std::nullopt;
  }
  const WorldSize& chosen = AvailableWorldSizes()[static_cast<size_t>(*row)];
  int cost = managerData.worlds.empty() && *row == 0 ? 0 : chosen.diamondCost;
  SaveManager* account = SaveManager::Instance();
  int diamonds = account ? account->gameData.diamondCount : 0;
  if (diamonds < cost) {
    Log::Info("钻石不足！需要 {0} 个钻石", cost);
    return std::nullopt;
  }
  if (account) account->gameData.diamondCount -= cost;

  std::string id;
  do id = NewGuid();
  while (std::any_of(managerData.worlds.begin(), managerData.worlds.end(),
                     [&](const WorldSaveData& w) { return w.worldId == id; }));
  managerData.worlds.emplace_back(id, worldName, chosen, gameMode);
  SaveWorldManagerData();
  // The world is on disk; record the payment now rather than up to a second
  // later, so a quit in between cannot hand the diamonds back.
  if (account && cost > 0) account->Save();
  Log::Info("成功创建世界 '{0}' (大小: {1})，花费 {2} 钻石", worldName, chosen.name, cost);
  return id;
}

void WorldManager::DeleteWorld(const std::string& worldId) {
  std::erase_if(managerData.worlds, [&](const WorldSaveData& w) { return w.worldId == worldId; });
  if (currentWorldId_ == worldId) {
    running_ = false;  // its record is gone: nothing left to count into
    for (RoutineId r : visitRoutines_) StopCoroutine(r);
    visitRoutines_.clear();
    currentWorldId_.reset();
  }
  if (managerData.currentWorldId == worldId) managerData.currentWorldId.reset();
  SaveWorldManagerData();
}

// ---------------------------------------------------------------- a visit

void WorldManager::SetStartCounts(StartCounts counts) {
  GameSettings& settings = GameSettings::Current();
  settings.redCreatureCount = counts.red;
  settings.greenCreatureCount = counts.green;
  settings.yellowCreatureCount = counts.yellow;
  settings.treeCount = counts.trees;
}

StartCounts WorldManager::startCounts() {
  const GameSettings& settings = GameSettings::Current();
  return {settings.redCreatureCount, settings.greenCreatureCount, settings.yellowCreatureCount,
          settings.treeCount};
}

void WorldManager::ApplyGameMode(GameMode mode) {
  GameSettings::Current().gameModeSettings = GameModeSettings(mode);
  const GameModeSettings& m = GameSettings::Current().gameModeSettings;
  Log::Info("应用游戏模式设置: {0}", m.name);
  Log::Info("生存难度: {0}", m.survivalDifficulty);
  Log::Info("资源倍数: {0}", m.resourceMultiplier);
  Log::Info("无限资源: {0}", m.infiniteResources ? "True" : "False");
}

std::optional<Vector2> WorldManager::CurrentWorldSize() const {
  const WorldSaveData* w = const_cast<WorldManager*>(this)->GetCurrentWorld();
  if (!w) return std::nullopt;
  return Vector2{w->worldSize.width, w->worldSize.height};
}

bool WorldManager::MarkCurrentWorldExtinct() {
  WorldSaveData* w = GetCurrentWorld();
  if (!w || !running_) return false;
  w->isExtinct = true;
  return true;
}

void WorldManager::LoadWorld(const std::string& worldId) {
  auto it = std::find_if(managerData.worlds.begin(), managerData.worlds.end(),
                         [&](const WorldSaveData& w) { return w.worldId == worldId; });
  if (it == managerData.worlds.end()) return;
  StopRunning();
  currentWorldId_ = worldId;
  managerData.currentWorldId = worldId;
  SaveWorldManagerData();
  bool initialized = it->hasBeenInitialized;
  SetStartCounts(initialized ? StartCounts{} : kNewWorldCounts);
  StartWorldInCurrentScene(!initialized);
}

void WorldManager::StartWorldInCurrentScene(bool isNewWorld) {
  HideAllMainPanels();
  if (GameObject* old = FindAnyByName("GameUI")) Destroy(old);
  if (Hooks().createHud) Hooks().createHud();
  if (!isNewWorld) {
    StartGameWorld();
    return;
  }
  std::string worldId = *currentWorldId_;
  Ref<WorldManager> self(this);
  auto onStart = [self, worldId](int red, int green, int yellow, int trees) {
    WorldManager* m = self.Get();
    // A dialog left over from an earlier visit must not start another world.
    if (!m || m->currentWorldId_ != worldId) return;
    m->SetStartCounts({red, green, yellow, trees});
    if (WorldSaveData* w = m->GetCurrentWorld()) w->hasBeenInitialized = true;
    m->SaveWorldManagerData();
    m->StartGameWorld();
  };
  if (!Hooks().showStartWorldDialog) {
    StartCounts c = startCounts();
    onStart(c.red, c.green, c.yellow, c.trees);
    return;
  }
  Hooks().showStartWorldDialog(onStart, [self]() {
    WorldManager* m = self.Get();
    if (!m) return;
    m->ShowAllMainPanels();
    if (GameObject* ui = FindAnyByName("GameUI")) Destroy(ui);
  });
}

void WorldManager::StartGameWorld() {
  WorldSaveData* world = GetCurrentWorld();
  if (world) ApplyGameMode(world->gameMode);
  SetUpCamera();
  CreatureManager::GetOrCreate();
  if (Hooks().createInWorldManagers) Hooks().createInWorldManagers();

  running_ = true;
  dnaRestored_ = false;
  playClockMark_ = Time::timeAsDouble();
  if (StartCounts c = startCounts(); c.any()) {
    SpawnPopulation(c);
  } else {
    RestoreWorldFromSave();
  }
  visitRoutines_.clear();
  visitRoutines_.push_back(StartCoroutine(CameraPositioning()));
  visitRoutines_.push_back(StartCoroutine(DnaRestoration()));
  visitRoutines_.push_back(StartCoroutine(TutorialTrigger()));
}

void WorldManager::RestoreWorldFromSave() {
  WorldSaveData* world = GetCurrentWorld();
  CreatureManager* cm = CreatureManager::Instance();
  if (!world || !cm) return;
  if (!world->isExtinct) {
    // The saved population is kept for the record only; each visit starts
    // from a fresh one.
    SpawnPopulation(kRestartCounts);
    return;
  }
  Log::Info("检测到世界已灭绝，重置世界状态");
  ResetExtinctWorld();
}

void WorldManager::ResetExtinctWorld() {
  Log::Info("重置灭绝世界：清除所有进度，重新开始");
  WorldSaveData* w = GetCurrentWorld();
  if (!w) return;
  w->hasBeenInitialized = false;
  w->isExtinct = false;
  w->creatures.clear();
  w->trees.clear();
  w->fruits.clear();
  w->eggs.clear();
  w->totalCreaturesBorn = w->totalCreaturesDied = w->maxCreaturesAlive = 0;
  w->currentDNA = 0;
  w->speciesLevels = {};
  w->lastPlayTime = LocalDateTime::Now();
  SaveWorldManagerData();
  SetStartCounts(kRestartCounts);
  SpawnPopulation(kRestartCounts);
  Log::Info("灭绝世界重置完成，世界已重新开始");
}

void WorldManager::SpawnPopulation(StartCounts counts) {
  StartCounts c = startOverrides.Apply(counts);
  if (CreatureManager* cm = CreatureManager::Instance())
    cm->SpawnInitialCreatures(c.red, c.green, c.yellow, c.trees);
}

void WorldManager::SetUpCamera() {
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Warning("主相机不存在，正在创建...");
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    cam = go->AddComponent<Camera>();
  }
  cam->transform().SetRotation(0);
  cam->orthographic = true;
  cam->orthographicSize = 15;
  cam->transform().SetPosition({0, 0, -10});
  if (Hooks().setUpCameraController) Hooks().setUpCameraController(cam->gameObject());
}

CameraFraming WorldManager::FrameCreatures(const std::vector<Vector2>& positions) {
  CameraFraming f;
  if (positions.empty()) return f;
  Vector2 sum;
  for (Vector2 p : positions) sum += p;
  f.centre = sum / static_cast<float>(positions.size());
  for (Vector2 p : positions) f.farthest = std::max(f.farthest, Vector2::Distance(p, f.centre));
  float d = 1.2f * f.farthest;
  if (positions.size() <= 3 && d <= 10)
    f.orthographicSize = 10;
  else if (d < 8)
    f.orthographicSize = 8;
  else
    f.orthographicSize = std::min(d, 25.0f);
  return f;
}

void WorldManager::PositionCamera() {
  std::vector<Vector2> positions;
  for (Creature* c : FindObjectsOfType<Creature>()) positions.push_back(Flat(c->gameObject()));
  if (positions.empty()) {
    Log::Info("没有找到生物，保持相机默认位置");
    return;
  }
  CameraFraming f = FrameCreatures(positions);
  Camera* cam = Camera::main();
  if (!cam) return;
  cam->transform().SetPosition({f.centre.x, f.centre.y, -10});
  cam->orthographicSize = f.orthographicSize;
  Log::Info(
      "相机定位完成: 位置=({0:.2f}, {1:.2f}, -10.00), 生物数={2}, 最远距离={3:.1f}, "
      "视野大小={4:.1f}",
      f.centre.x, f.centre.y, positions.size(), f.farthest, f.orthographicSize);
}

Routine WorldManager::CameraPositioning() {
  co_await WaitFrame();
  PositionCamera();
}

Routine WorldManager::DnaRestoration() {
  co_await WaitSeconds(0.2f);
  WorldSaveData* w = GetCurrentWorld();
  if (!w || !Hooks().restoreDna) co_return;
  Hooks().restoreDna(w->currentDNA, w->speciesLevels);
  dnaRestored_ = true;
  Log::Info("恢复DNA数据: DNA={0}, 红攻击={1}, 绿攻击={2}, 黄攻击={3}", w->currentDNA,
            w->Levels(CreatureType::Red).attackLevel, w->Levels(CreatureType::Green).attackLevel,
            w->Levels(CreatureType::Yellow).attackLevel);
}

Routine WorldManager::TutorialTrigger() {
  co_await WaitSeconds(1.0f);
  if (Hooks().triggerTutorial) Hooks().triggerTutorial();
}

void WorldManager::CapturePlayTime(WorldSaveData& world) {
  double now = Time::timeAsDouble();
  if (now > playClockMark_) world.totalPlayTime += static_cast<float>(now - playClockMark_);
  playClockMark_ = now;
}

void WorldManager::StopRunning() {
  if (!running_) return;
  if (WorldSaveData* w = GetCurrentWorld()) CapturePlayTime(*w);
  running_ = false;
  dnaRestored_ = false;
  for (RoutineId r : visitRoutines_) StopCoroutine(r);
  visitRoutines_.clear();
}

// ---------------------------------------------------------------- saving

void WorldManager::SaveCurrentWorld() {
  WorldSaveData* w = GetCurrentWorld();
  if (!w) return;
  if (running_) {
    w->hasBeenInitialized = true;
    w->lastPlayTime = LocalDateTime::Now();
    CapturePlayTime(*w);
    w->creatures.clear();
    w->trees.clear();
    w->fruits.clear();
    w->eggs.clear();

    std::vector<GameObject*> found;
    int creaturesFound = 0;
    for (const SpeciesTraits& s : kSpecies) {
      found.clear();
      GameObject::FindGameObjectsWithTag(s.name, found);
      creaturesFound += static_cast<int>(found.size());
      for (GameObject* go : found) {
        Creature* c = go->GetComponent<Creature>();
        if (!c) continue;
        CreatureData d;
        d.type = IsSpecies(c->creatureType) ? c->creatureType : s.type;
        d.position = Flat(go);
        d.health = c->health;
        d.hunger = c->hunger;
        d.stamina = 100;
        d.isMale = Random::value() > 0.5f;
        w->creatures.push_back(d);
      }
    }
    found.clear();
    GameObject::FindGameObjectsWithTag("Tree", found);
    for (GameObject* go : found)
      if (go->GetComponent<Tree>()) w->trees.push_back({Flat(go), Time::time() + 5});
    found.clear();
    GameObject::FindGameObjectsWithTag("Fruit", found);
    for (GameObject* go : found) w->fruits.push_back(Flat(go));
    found.clear();
    GameObject::FindGameObjectsWithTag("Egg", found);
    for (GameObject* go : found) w->eggs.push_back(Flat(go));
    w->maxCreaturesAlive = std::max(w->maxCreaturesAlive, creaturesFound);

    // Until this world's values have been handed to the DNA manager it still
    // holds the previous world's; taking them would give this world the
    // wrong balance.
    float dna = 0;
    PerSpecies<SpeciesLevels> levels{};
    if (dnaRestored_ && Hooks().readDna && Hooks().readDna(dna, levels)) {
      w->currentDNA = std::isfinite(dna) && dna > 0 ? dna : 0;
      w->speciesLevels = levels;
    }
  }
  SaveWorldManagerData();
}

void WorldManager::Update() {
  if (running_ && currentWorldId_ && Time::time() - lastSaveTime > autoSaveInterval) {
    SaveCurrentWorld();
    lastSaveTime = Time::time();
  }
  if (retryPending_ && Time::unscaledTimeAsDouble() - lastAttempt_ >= autoSaveInterval)
    SaveWorldManagerData();
}

void WorldManager::OnApplicationPause(bool paused) {
  if (!paused || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  Log::Info("世界数据已在应用暂停时保存");
}

void WorldManager::OnApplicationFocus(bool focused) {
  if (focused || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  Log::Info("世界数据已在应用失去焦点时保存");
}

void WorldManager::OnApplicationQuit() {
  if (!running_ || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  StopRunning();
}

void WorldManager::OnDestroy() {
  Service<CurrentWorldSource>::Withdraw(this);
  if (!GetCurrentWorld()) return;
  SaveCurrentWorld();
  Log::Info("世界数据已在WorldManager销毁时保存");
}

void WorldManager::ExitCurrentWorld() {
  if (GetCurrentWorld()) {
    SaveCurrentWorld();
    StopRunning();
    currentWorldId_.reset();
    managerData.currentWorldId.reset();
    SaveWorldManagerData();
  }
  if (Hooks().clearTrackingState) Hooks().clearTrackingState();
}

// ---------------------------------------------------------------- panels

void WorldManager::HideAllMainPanels() {
  if (GameObject* canvas = FindAnyByName("Canvas"))
    for (Transform* child : canvas->transform().children()) child->gameObject()->SetActive(false);
  for (const char* name : {"WorldPanel", "ShopPanel", "SettingPanel", "BottomButtons",
                           "DiamondDisplay", "ShopButton", "SettingButton"})
    if (GameObject* go = FindAnyByName(name)) go->SetActive(false);
}

void WorldManager::ShowAllMainPanels() {
  // The main screens are back: the world stops running, though it stays
  // current until another one is entered.
  StopRunning();
  if (GameObject* canvas = FindAnyByName("Canvas")) {
    static constexpr std::string_view kClosed[] = {"WorldPanel",    "ShopPanel",    "SettingPanel",
                                                   "RecordPanel",   "RankingPanel", "HelpPanel",
                                                   "UpdateLogPanel"};
    for (Transform* child : canvas->transform().children()) {
      GameObject* go = child->gameObject();
      bool closed =
          std::find(std::begin(kClosed), std::end(kClosed), go->name()) != std::end(kClosed);
      go->SetActive(!closed);
    }
  }
  for (const char* name : {"BottomButtons", "ShopButton", "SettingButton", "DiamondDisplay"})
    if (GameObject* go = FindAnyByName(name)) go->SetActive(true);
  for (const char* name : {"GameUI", "GameCanvas", "WorldSettingsPanel", "SettingsCanvas"}) {
    if (GameObject* go = FindAnyByName(name)) {
      Destroy(go);
      Log::Info("清理游戏UI: {0}", name);
    }
  }
  if (GameObject* start = FindAnyByName("StartPanel")) {
    start->SetActive(true);
    Log::Info("显示StartPanel");
  }
}

}  // namespace vd
