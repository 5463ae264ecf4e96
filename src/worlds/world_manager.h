// WorldManager: the registry of the player's worlds ("worlds.json") and the
// life of the one world being played.
//
// The registry is loaded once when the manager is created and written after
// every change; the current world is saved every 2 s of scaled game time
// while it runs and when the app is paused, loses focus or the manager goes.
//
// Current versus running: a world becomes current when it is entered and
// stays current after the player leaves it for the main screens (until
// another world is entered, it is exited or deleted). It is *running* only
// from the start of its game world until the main screens come back. Only a
// running world has its living population, DNA and play time captured; a
// save of a world that is current but not running leaves its record as it
// is, so objects on the main screens can never overwrite it. Play time
// counts scaled game time while running, so a paused game adds none. The
// DNA manager outlives a visit, so its balance is taken only once this
// world's own values have been handed back to it.
//
// The living simulation (creature registry, creatures, trees, start
// settings) is used directly. The parts of a visit that belong to higher
// layers (screens, camera rig, DNA, tutorial) are reached through
// WorldHooks, which those parts fill in at start-up; an empty hook skips its
// step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/singleton.h"
#include "simulation/simulation_services.h"
#include "worlds/save_data.h"

namespace vd {

struct StartCounts {
  int red = 0, green = 0, yellow = 0, trees = 0;
  bool any() const { return red > 0 || green > 0 || yellow > 0 || trees > 0; }
  bool operator==(const StartCounts&) const = default;
};

// Start numbers given from outside the game (the command line). Each one
// that is set replaces its count whenever a world's population is spawned,
// new, restarted or reset alike; unset ones keep the world's own.
struct StartOverrides {
  std::optional<int> red, green, yellow, trees;
  StartCounts Apply(StartCounts c) const {
    return {red.value_or(c.red), green.value_or(c.green), yellow.value_or(c.yellow),
            trees.value_or(c.trees)};
  }
};

struct WorldHooks {
  using StartCallback = std::function<void(int red, int green, int yellow, int trees)>;

  // Creates the in-world HUD on an object named "GameUI".
  std::function<void()> createHud;
  // Shows the start-world dialog ("WorldSettingsPanel"). Without it a new
  // world starts at once with the counts set by LoadWorld.
  std::function<void(StartCallback onStart, std::function<void()> onCancel)> showStartWorldDialog;
  // Gives the main camera its controller.
  std::function<void(GameObject* camera)> setUpCameraController;
  // Creates the missing in-world managers that follow the creature registry,
  // in their fixed order.
  std::function<void()> createInWorldManagers;
  // The DNA manager's balance and each species' levels; false when there is
  // none.
  std::function<bool(float& dna, PerSpecies<SpeciesLevels>& levels)> readDna;
  // Creates the DNA manager when missing, then hands it the world's values.
  std::function<void(float dna, const PerSpecies<SpeciesLevels>& levels)> restoreDna;
  // Starts the first-visit tutorial when it is due.
  std::function<void()> triggerTutorial;
  // Drops the camera's tracking target and the creature selection.
  std::function<void()> clearTrackingState;
};

// Where the camera goes once a world's creatures are placed.
struct CameraFraming {
  Vector2 centre;
  float farthest = 0;  // largest distance of a creature from the centre
  float orthographicSize = 0;
};

class WorldManager : public Manager<WorldManager>, public CurrentWorldSource {
 public:
  static constexpr const char* kSaveFileName = "worlds.json";
  static constexpr const char* kDefaultWorldName = "我的第一个世界";

  WorldManagerData managerData;
  std::string saveFilePath;
  float autoSaveInterval = 2;
  float lastSaveTime = 0;
  StartOverrides startOverrides;

  static WorldHooks& Hooks();

  // The id of the new world, or none when the player cannot pay.
  std::optional<std::string> CreateWorld(const std::string& worldName, const WorldSize& size,
                                         GameMode gameMode);
  void LoadWorld(const std::string& worldId);
  void SaveCurrentWorld();
  // Points into managerData.worlds: good until the next create or delete.
  WorldSaveData* GetCurrentWorld();
  std::vector<WorldSaveData>& GetAllWorlds() { return managerData.worlds; }
  void DeleteWorld(const std::string& worldId);
  void ExitCurrentWorld();
  void HideAllMainPanels();
  void ShowAllMainPanels();

  bool IsWorldRunning() const { return running_; }
  // The start counts in the simulation's settings (all 0: restore).
  static StartCounts startCounts();

  // What the simulation asks of the world being played.
  std::optional<Vector2> CurrentWorldSize() const override;
  // Only a running world can die out: creatures on the main screens never
  // mark the world that was left.
  bool MarkCurrentWorldExtinct() override;
  // False when the last write of "worlds.json" failed (a retry is due).
  bool registrySaved() const { return !retryPending_; }

  static CameraFraming FrameCreatures(const std::vector<Vector2>& positions);

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  // Takes the population while it is whole and stops the world, so the
  // teardown that follows cannot record half of it or mark it extinct.
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  bool SaveWorldManagerData();
  void LoadRegistry();
  void StartWorldInCurrentScene(bool isNewWorld);
  void StartGameWorld();
  void RestoreWorldFromSave();
  void ResetExtinctWorld();
  void SpawnPopulation(StartCounts counts);
  static void SetStartCounts(StartCounts counts);
  void ApplyGameMode(GameMode mode);
  void SetUpCamera();
  void PositionCamera();
  void StopRunning();
  void CapturePlayTime(WorldSaveData& world);
  Routine CameraPositioning();
  Routine DnaRestoration();
  Routine TutorialTrigger();

  std::optional<std::string> currentWorldId_;
  bool running_ = false;
  bool dnaRestored_ = false;  // the DNA manager holds this world's values
  double playClockMark_ = 0;  // scaled clock when play time was last counted
  bool stuck_ = false;        // a damaged registry could not be moved aside
  bool retryPending_ = false;
  double lastAttempt_ = 0;  // unscaled clock
  std::vector<RoutineId> visitRoutines_;
};

}  // namespace vd
