// The world manager's fixture: a private data folder, the save managers
// launched as at start-up, and stand-ins for the parts of a visit that live
// in higher layers (HUD, start dialog, camera rig, DNA manager, tutorial),
// provided as those parts will provide them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/game_settings.h"
#include "test_support.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"
#include "worlds/world_services.h"

namespace vd::test {

class WorldManagerTest;

// One component answering for every higher part, so that a test sees what
// the visit asked of each.
class VisitStandIns : public Component,
                      public WorldHudFactory,
                      public StartWorldDialog,
                      public WorldCameraRig,
                      public WorldDnaStore,
                      public TutorialStarter {
 public:
  explicit VisitStandIns(WorldManagerTest* t) : t_(t) {}
  void Awake() override;
  void OnDestroy() override;
  void CreateHud() override { GameObject::Create("GameUI"); }
  void Show(StartCallback onStart, std::function<void()> onCancel) override;
  void SetUpController(Camera& camera) override;
  void ClearTrackingState() override;
  bool ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const override;
  void RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) override;
  void StartTutorialIfDue() override;

 private:
  WorldManagerTest* t_;
};

class WorldManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    log = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log.reset();
    EngineTest::TearDown();
  }
  // A relaunch drops every log sink of the last run; the test's capture
  // goes on listening, with what the last run said to its end.
  void StartFresh() {
    EngineTest::StartFresh();
    log->Resume();
  }

  GameObject* MakeTagged(const char* tag, Vector2 p) {
    GameObject* go = GameObject::Create(std::string(tag) + "Thing");
    go->SetTag(tag);
    go->transform().SetPosition({p.x, p.y, 0});
    return go;
  }
  // The populations the creature registry was asked to spawn, from its log.
  std::vector<StartCounts> Spawns() const {
    std::vector<StartCounts> out;
    for (auto& l : log->lines()) {
      StartCounts c;
      if (std::sscanf(l.text.c_str(), "开始生成初始生物群 - 红:%d, 绿:%d, 黄:%d, 树:%d", &c.red,
                      &c.green, &c.yellow, &c.trees) == 4)
        out.push_back(c);
    }
    return out;
  }
  static int LiveCreatures() { return static_cast<int>(FindObjectsOfType<Creature>().size()); }
  // Destroys every living thing; it goes at the end of the frame.
  void ClearPopulation() {
    for (const char* tag : {"Red", "Green", "Yellow", "Tree", "Fruit", "Egg"})
      for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) Destroy(go);
  }

  // The managers as start-up creates them, with the stand-ins (which the
  // engine's reset takes away like everything else).
  WorldManager* Launch() {
    GameObject::Create("VisitStandIns")->AddComponent<VisitStandIns>(this);
    SaveManager::GetOrCreate();
    return WorldManager::GetOrCreate();
  }
  WorldManagerData OnDisk() const {
    LoadIssues issues;
    auto text = Storage::ReadText(dir_.path() + "/worlds.json");
    EXPECT_TRUE(text);
    WorldManagerData m = WorldManagerDataFromJson(ParseJson(text.value_or("")).value(), issues);
    EXPECT_TRUE(issues.warnings.empty());
    return m;
  }
  // The world as the next run finds it: its record, and its history from
  // its own file as entering it reads it.
  WorldSaveData DiskWorld(const std::string& id) const {
    for (auto& w : OnDisk().worlds)
      if (w.worldId == id) {
        WorldRegistry disk;
        disk.Load(dir_.path() + "/worlds.json");
        if (WorldSaveData* d = disk.Find(id)) {
          disk.LoadHistory(*d);
          w.ecosystem = d->ecosystem;
        }
        return w;
      }
    ADD_FAILURE() << "no world " << id;
    return {};
  }
  // Enters a world that has been set up before, so it starts at once.
  std::string EnterPlayedWorld(WorldManager* wm) {
    std::string id = wm->GetAllWorlds()[0].worldId;
    wm->GetAllWorlds()[0].hasBeenInitialized = true;
    wm->LoadWorld(id);
    return id;
  }

  std::unique_ptr<LogCapture> log;
  // Whether Launch provides the start-world dialog.
  bool withDialog = true;
  StartWorldDialog::StartCallback onStart;
  std::function<void()> onCancel;
  // The DNA manager: none until the first restore, unless a test makes one.
  bool dnaManager = false;
  float dna = 0;
  PerSpecies<SpeciesLevels> dnaLevels{};
  int restored = 0;
  Camera* rigCamera = nullptr;
  int trackingCleared = 0;
  int tutorialsStarted = 0;

  friend class VisitStandIns;
};

inline void VisitStandIns::Awake() {
  Service<WorldHudFactory>::Provide(this, this);
  if (t_->withDialog) Service<StartWorldDialog>::Provide(this, this);
  Service<WorldCameraRig>::Provide(this, this);
  Service<WorldDnaStore>::Provide(this, this);
  Service<TutorialStarter>::Provide(this, this);
}

inline void VisitStandIns::OnDestroy() {
  Service<WorldHudFactory>::Withdraw(this);
  Service<StartWorldDialog>::Withdraw(this);
  Service<WorldCameraRig>::Withdraw(this);
  Service<WorldDnaStore>::Withdraw(this);
  Service<TutorialStarter>::Withdraw(this);
}

inline void VisitStandIns::Show(StartCallback onStart, std::function<void()> onCancel) {
  GameObject::Create("WorldSettingsPanel");
  t_->onStart = std::move(onStart);
  t_->onCancel = std::move(onCancel);
}

inline void VisitStandIns::SetUpController(Camera& camera) {
  t_->rigCamera = &camera;
}
inline void VisitStandIns::ClearTrackingState() {
  ++t_->trackingCleared;
}

inline bool VisitStandIns::ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const {
  if (!t_->dnaManager) return false;
  dna = t_->dna;
  levels = t_->dnaLevels;
  return true;
}

inline void VisitStandIns::RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) {
  t_->dnaManager = true;
  t_->dna = dna;
  t_->dnaLevels = levels;
  t_->restored++;
}

inline void VisitStandIns::StartTutorialIfDue() {
  ++t_->tutorialsStarted;
}

}  // namespace vd::test
