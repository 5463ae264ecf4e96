// WorldManager: the public world operations, the entry into a world in its
// fixed order, registry writes and retries, saves on app events.
#include "worlds/world_manager.h"

#include "platform/background_writer.h"
#include "platform/frame_probe.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"
#include "platform/time.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "simulation/world_camera.h"
#include "worlds/main_screens.h"
#include "worlds/save_manager.h"
#include "worlds/world_services.h"

namespace vd {
namespace {

// Creates, enters, saves and leaves worlds by driving the registry and the session in a fixed
// order. Entry runs from LoadWorld through StartWorldInCurrentScene, which may wait for a dialog,
// to StartGameWorld, which seeds the random stream and spawns the population. The start counts in
// GameSettings carry the choice between the two kinds of start: any count above zero spawns those
// numbers, all zeros restore the world. Saving captures the session into the world's record first
// and then writes the whole registry.
constexpr StartCounts kNewWorldCounts{3, 20, 5, 5};
// Used when a started world is entered again and when an extinct one is reset.
constexpr StartCounts kRestartCounts{3, 3, 3, 5};

// The visit's own screens, gone when the main screens come back.
constexpr WorldScreen kInWorldScreens[] = {WorldScreen::GameUI, WorldScreen::GameCanvas,
                                           WorldScreen::WorldSettingsPanel,
                                           WorldScreen::SettingsCanvas};

void DestroyScreen(WorldScreen screen) {
  if (GameObject* go = MainPanelsByName::Find(screen)) Destroy(go);
}

// Eggs hatched in the world, as its chronicle last recorded them.
int32_t HatchedIn(const WorldSaveData& w) {
  int32_t n = 0;
  if (w.ecosystem)
    for (const SpeciesLedger& l : w.ecosystem->ledgers) n += l.hatched;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- registry

void WorldManager::Awake() {
  DontDestroyOnLoad(gameObject());
  Service<CurrentWorldSource>::Provide(this, this);
  Service<ChronicleListener>::Provide(this, &session_.ecosystem());
  Service<EcosystemMarks>::Provide(this, &session_.ecosystem());
  registry_.Load(Storage::PathFor(kSaveFileName));
  if (registry_.AddDefaultWorldIfEmpty()) {
    SaveWorldManagerData();
    Log::Info("创建了默认世界：{0}", kDefaultWorldName);
  } else if (registry_.loadedFromOlder()) {
    // What stood in for a damaged file becomes the newest again at once.
    SaveWorldManagerData();
  }
}

bool WorldManager::SaveWorldManagerData(bool withHistories) {
  lastAttempt_ = Time::unscaledTimeAsDouble();
  if (withHistories) lastHistories_ = lastAttempt_;
  return registry_.Save(withHistories);
}

std::optional<std::string> WorldManager::CreateWorld(const std::string& worldName,
                                                     const WorldSize& size, GameMode gameMode,
                                                     std::optional<uint64_t> seed) {
  SaveManager* account = SaveManager::Instance();
  int diamonds = account ? account->gameData.diamondCount : 0;
  std::optional<WorldRegistry::Created> created =
      registry_.Create(worldName, size, gameMode, diamonds, seed);
  if (!created) return std::nullopt;
  // All or nothing: a world that did not reach the disk is taken back and
  // costs nothing. The one save the frame waits for: a tap that pays.
  lastAttempt_ = Time::unscaledTimeAsDouble();
  if (!registry_.SaveAndWait()) {
    registry_.Delete(created->worldId);
    Log::Error("创建世界 '{0}' 失败：世界数据无法保存，未扣除钻石", worldName);
    return std::nullopt;
  }
  if (account) {
    account->gameData.diamondCount = diamonds;
    ++account->gameData.playerRecords.worldsCreated;
    // The world is on disk; record the payment now rather than up to a
    // second later, so a quit in between cannot hand the diamonds back.
    account->Save();
  }
  Log::Info("成功创建世界 '{0}' (大小: {1})，花费 {2} 钻石", worldName,
            registry_.data.worlds.back().worldSize.name, created->cost);
  return created->worldId;
}

void WorldManager::DeleteWorld(const std::string& worldId) {
  registry_.Delete(worldId);
  // Its record is gone: there is nothing left to count into.
  if (session_.currentWorldId() == worldId) session_.Leave();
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
  const WorldSaveData* w = session_.world();
  if (!w) return std::nullopt;
  return Vector2{w->worldSize.width, w->worldSize.height};
}

void WorldManager::LoadWorld(const std::string& worldId) {
  const ProbeTimer probe(FrameCause::Entry);
  WorldSaveData* world = registry_.Find(worldId);
  if (!world) return;
  bool initialized = world->hasBeenInitialized;
  registry_.EnsureSeed(*world);
  session_.Enter(worldId);
  registry_.data.currentWorldId = worldId;
  SaveWorldManagerData();
  SetStartCounts(initialized ? StartCounts{} : kNewWorldCounts);
  StartWorldInCurrentScene(!initialized);
}

void WorldManager::StartWorldInCurrentScene(bool isNewWorld) {
  HideAllMainPanels();
  DestroyScreen(WorldScreen::GameUI);
  if (WorldHudFactory* hud = Service<WorldHudFactory>::Get()) hud->CreateHud();
  if (!isNewWorld) {
    StartGameWorld();
    return;
  }
  std::string worldId = *session_.currentWorldId();
  Ref<WorldManager> self(this);
  auto onStart = [self, worldId](int red, int green, int yellow, int trees) {
    WorldManager* m = self.Get();
    // A dialog left over from an earlier visit must not start another world.
    if (!m || m->session_.currentWorldId() != worldId) return;
    SetStartCounts({red, green, yellow, trees});
    if (WorldSaveData* w = m->GetCurrentWorld()) w->hasBeenInitialized = true;
    m->SaveWorldManagerData();
    m->StartGameWorld();
  };
  StartWorldDialog* dialog = askStartNumbers ? Service<StartWorldDialog>::Get() : nullptr;
  if (!dialog) {
    StartCounts c = startCounts();
    onStart(c.red, c.green, c.yellow, c.trees);
    return;
  }
  dialog->Show(onStart, [self]() {
    WorldManager* m = self.Get();
    if (!m) return;
    m->ShowAllMainPanels();
    DestroyScreen(WorldScreen::GameUI);
  });
}

std::optional<uint64_t> WorldManager::PlaySeed() const {
  if (seedOverride) return seedOverride;
  const WorldSaveData* w = session_.world();
  if (!w) return std::nullopt;
  return w->worldSeed;
}

void WorldManager::StartGameWorld() {
  const ProbeTimer probe(FrameCause::Entry);
  if (std::optional<uint64_t> seed = PlaySeed()) {
    Random::InitState(*seed);
    Log::Info("世界种子: {0}", *seed);
  }
  if (WorldSaveData* world = GetCurrentWorld()) ApplyGameMode(world->gameMode);
  SetUpCamera();
  // The in-world managers, the creature registry first; without the
  // screens layer (a world run bare), the registry alone.
  if (auto* managers = Service<InWorldManagerFactory>::Get()) managers->CreateMissingManagers();
  else CreatureManager::GetOrCreate();

  session_.Begin();
  if (StartCounts c = startCounts(); c.any()) {
    SpawnPopulation(c);
  } else {
    RestoreWorldFromSave();
  }
  session_.StartDelayedSteps(*this);
}

void WorldManager::SetUpCamera() {
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Warning("主相机不存在，正在创建...");
    cam = WorldCamera::CreateMain();
  }
  WorldCamera::SetStartView(*cam);
  if (WorldCameraRig* rig = Service<WorldCameraRig>::Get()) rig->SetUpController(*cam);
}

void WorldManager::RestoreWorldFromSave() {
  WorldSaveData* world = GetCurrentWorld();
  if (!world || !CreatureManager::Instance()) return;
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
  // This clears hasBeenInitialized as well, so the next LoadWorld treats the world as a new one.
  WorldRegistry::ResetProgress(*w);
  SaveWorldManagerData();
  // The settings still hold the zeros that led here; without this, startCounts would go on
  // reporting a restore.
  SetStartCounts(kRestartCounts);
  SpawnPopulation(kRestartCounts);
  Log::Info("灭绝世界重置完成，世界已重新开始");
}

void WorldManager::SpawnPopulation(StartCounts counts) {
  // Overrides are applied after the path is chosen, so they change the numbers but not whether a
  // world is restored. With only red set to 10, the counts 3, 3, 3, 5 become 10, 3, 3, 5. An
  // override of 0 is a set value and replaces its count too.
  StartCounts c = startOverrides.Apply(counts);
  if (CreatureManager* cm = CreatureManager::Instance())
    cm->SpawnInitialCreatures(c.red, c.green, c.yellow, c.trees);
}

// ---------------------------------------------------------------- saving

void WorldManager::SaveCurrentWorld() { CaptureAndSave(true); }

void WorldManager::CaptureAndSave(bool withHistories) {
  WorldSaveData* w = GetCurrentWorld();
  if (!w) return;
  const ProbeTimer probe(FrameCause::Save);
  const float playedBefore = w->totalPlayTime;
  const int32_t hatchedBefore = HatchedIn(*w);
  session_.Capture();
  if (PlayerRecords* r = SaveManager::Records()) {
    // What this capture added, and the bests it may have passed.
    r->totalPlayTime += std::max(0.0f, w->totalPlayTime - playedBefore);
    r->eggsHatched += std::max(0, HatchedIn(*w) - hatchedBefore);
    r->longestWorldPlayTime = std::max(r->longestWorldPlayTime, w->totalPlayTime);
    r->maxCreaturesAlive = std::max(r->maxCreaturesAlive, w->maxCreaturesAlive);
  }
  SaveWorldManagerData(withHistories);
}

void WorldManager::Update() {
  session_.Tick();
  if (session_.AutosaveDue()) {
    CaptureAndSave(Time::unscaledTimeAsDouble() - lastHistories_ >= kHistoryInterval);
    session_.MarkAutosaved();
  }
  if ((registry_.writePending() &&
       Time::unscaledTimeAsDouble() - lastAttempt_ >= session_.autoSaveInterval) ||
      registry_.folderRemade())
    SaveWorldManagerData();
}

void WorldManager::OnApplicationPause(bool paused) {
  if (!paused || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  // In the background the app may be stopped at any moment: on disk now.
  BackgroundWriter::Flush();
  Log::Info("世界数据已在应用暂停时保存");
}

void WorldManager::OnApplicationFocus(bool focused) {
  if (focused || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  Log::Info("世界数据已在应用失去焦点时保存");
}

void WorldManager::OnApplicationQuit() {
  if (!session_.running() || !GetCurrentWorld()) return;
  SaveCurrentWorld();
  session_.Stop();
}

void WorldManager::OnDestroy() {
  Service<CurrentWorldSource>::Withdraw(this);
  Service<ChronicleListener>::Withdraw(this);
  Service<EcosystemMarks>::Withdraw(this);
  if (!GetCurrentWorld()) return;
  SaveCurrentWorld();
  Log::Info("世界数据已在WorldManager销毁时保存");
}

void WorldManager::ExitCurrentWorld() {
  if (GetCurrentWorld()) {
    SaveCurrentWorld();
    session_.Leave();
    registry_.data.currentWorldId.reset();
    // A second write is needed: the first had to run while the world was still current, and the
    // cleared id must reach the file as well.
    SaveWorldManagerData();
  }
  if (WorldCameraRig* rig = Service<WorldCameraRig>::Get()) rig->ClearTrackingState();
}

// ---------------------------------------------------------------- screens

void WorldManager::HideAllMainPanels() {
  HideMainScreens();
}

void WorldManager::ShowAllMainPanels() {
  // The main screens are back: the world stops running, though it stays
  // current until another one is entered.
  session_.Stop();
  for (WorldScreen screen : kInWorldScreens) {
    if (GameObject* go = MainPanelsByName::Find(screen)) {
      Destroy(go);
      Log::Info("清理游戏UI: {0}", MainPanelsByName::NameOf(screen));
    }
  }
  ShowMainScreens();
}

}  // namespace vd
