#include "world_scene.h"

#include <fmt/format.h>

#include <cstdio>

#include "groups/group_layer.h"
#include "interaction/camera_rig.h"
#include "interaction/new_system_initializer.h"
#include "progression/population_skill_manager.h"
#include "platform/frame_probe.h"
#include "platform/game_object.h"
#include "platform/time.h"
#include "save_setup.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/time_speed_controller.h"
#include "ui/game_over_screen.h"
#include "ui/game_scene.h"
#include "ui/in_world_screens.h"
#include "ui/tutorial_manager.h"

namespace vd {

std::string StatsLine(double gameTime) {
  std::string stats = "（无生物管理器）";
  if (CreatureManager* registry = CreatureManager::Instance()) stats = registry->GetStatsText();
  std::string line = fmt::format("[{:7.1f}s] ", gameTime);
  for (char c : stats) {
    if (c == '\n')
      line += " | ";
    else
      line += c;
  }
  line += " | ";
  line += FoodChainStats::Line();
  return line;
}

namespace {
void PrintLine(double gameTime) {
  std::string line = StatsLine(gameTime);
  if (FrameProbe::enabled()) line += "\n" + FrameProbe::TakePeriodReport();
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
}  // namespace

void StatsPrinter::OnApplicationQuit() {
  if (interval > 0 && Time::timeAsDouble() > static_cast<double>(printed_) * interval + 1e-6)
    PrintLine(Time::timeAsDouble());
}

void StatsPrinter::Update() {
  if (interval <= 0) return;
  // Counted from the clock, not summed from frame times, so lines never drift.
  while (Time::timeAsDouble() + 1e-9 >= static_cast<double>(printed_ + 1) * interval) {
    ++printed_;
    PrintLine(static_cast<double>(printed_) * interval);
  }
}

bool EnterFirstWorld(WorldManager& worlds) {
  if (worlds.GetAllWorlds().empty()) return false;
  // A copy, not a reference into the registry that entering the world works on.
  std::string id = worlds.GetAllWorlds().front().worldId;
  worlds.LoadWorld(id);
  return true;
}

namespace {

// Enters the first world on the first frame, right after the scene's
// controller has made the world manager, then goes.
class FirstWorldEntry : public Component {
 public:
  StartOverrides counts;
  std::optional<int32_t> speedIndex;
  bool everySkill = false;
  void Start() override {
    WorldManager* worlds = WorldManager::Instance();
    if (worlds) {
      worlds->startOverrides = counts;
      worlds->askStartNumbers = false;
      EnterFirstWorld(*worlds);
    }
    if (everySkill)
      if (PopulationSkillManager* skills = PopulationSkillManager::Instance()) skills->RaiseEverySkill();
    // The HUD's speed controller starts next frame at its own index: set
    // the index it starts from.
    if (speedIndex)
      if (TimeSpeedController* speed = TimeSpeedController::Instance()) speed->currentSpeedIndex = *speedIndex;
    if (FrameProbe::enabled()) {
      int n = 0;
      if (CreatureManager* registry = CreatureManager::Instance()) n = registry->GetTotalCreatureCount();
      const size_t index = static_cast<size_t>(speedIndex.value_or(1));
      FrameProbe::SetLabel(fmt::format("N={} skills={} speed={}", n, everySkill ? "all" : "bought",
                                       TimeSpeedController::speedLabels[index]));
    }
    Destroy(gameObject());
  }
};

// Hands the command line's seed to the world manager on the first frame,
// before any world is entered.
class SeedOverride : public Component {
 public:
  uint64_t seed = 0;
  void Start() override {
    if (WorldManager* worlds = WorldManager::Instance()) worlds->seedOverride = seed;
    Destroy(gameObject());
  }
};

}  // namespace

void BuildWorldScene(const WorldSceneOptions& options) {
  GameScene::CreateInScene();
  if (options.saveEveryFrame) StartSaveStressDriver();
  GameObject::Create("GameOverScreen")->AddComponent<GameOverScreen>();
  if (!Service<WorldHudFactory>::Get()) InWorldScreens::CreateInScene();
  if (!Service<WorldCameraRig>::Get()) CameraRig::CreateInScene();
  if (!Service<GroupBehaviorInstaller>::Get()) GroupLayer::CreateInScene();
  // Before the first world can be entered: the camera controller on the
  // main screens, and with it the surroundings generator's own first world.
  NewSystemInitializer::CreateInScene();
  if (options.statsEvery > 0) {
    auto* printer = GameObject::Create("StatsPrinter")->AddComponent<StatsPrinter>();
    printer->interval = options.statsEvery;
  }
  if (options.seed) GameObject::Create("SeedOverride")->AddComponent<SeedOverride>()->seed = *options.seed;
  // Nobody sits at a run that enters a world by itself: its guide counts as
  // done for that run, and nothing is stored.
  TutorialManager::SkipForThisRun(options.EntersFirstWorld());
  if (options.EntersFirstWorld()) {
    auto* entry = GameObject::Create("FirstWorldEntry")->AddComponent<FirstWorldEntry>();
    entry->counts = options.counts;
    entry->speedIndex = options.speedIndex;
    entry->everySkill = options.everySkill;
  }
}

}  // namespace vd
