// The save stress driver of the crash-safety test.
//
// The driver makes every frame a real change through the public operations:
// one more account DNA, then the scratch world "存档压力测试" created if it is
// missing or deleted if it is there. Each change is written at once, so a
// process killed at any moment has both files in the middle of rewriting.
#include "save_setup.h"

#include "platform/engine.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

constexpr const char* kScratchWorld = "存档压力测试";

class SaveStressDriver : public Component {
 public:
  void Update() override {
    SaveManager* account = SaveManager::Instance();
    WorldManager* worlds = WorldManager::Instance();
    if (!account || !worlds) return;
    account->gameData.AddDna(1);
    account->Save();
    for (const WorldSaveData& w : worlds->GetAllWorlds()) {
      if (w.worldName == kScratchWorld) {
        worlds->DeleteWorld(std::string(w.worldId));
        return;
      }
    }
    worlds->CreateWorld(kScratchWorld, AvailableWorldSizes()[0], GameMode::Normal);
  }
};

}  // namespace

void StartSaveStressDriver() {
  GameObject* go = GameObject::Create("SaveStressDriver");
  DontDestroyOnLoad(go);
  go->AddComponent<SaveStressDriver>();
}

}  // namespace vd
