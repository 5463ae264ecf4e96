// WorldManager: the registry of the player's worlds ("worlds.json") and the
// life of the one world being played, as the rest of the game calls them.
//
// A facade over three parts: the registry (WorldRegistry, the records and
// their file), the session (WorldSession, the world being visited: current
// and running, play time, captures, autosave clock, delayed steps) and the
// main screens (MainScreens, switched off for a world and back on after
// it). The manager runs the entry into a world in its fixed order (every
// start of a world's game first seeds the random stream from the world's
// seed, so the same seed and the same choices play the same), writes
// the simulation's start settings, and writes the registry after every
// change: once when the manager is created, and the current world every 2 s
// of scaled game time while it runs and when the app is paused, loses focus
// or the manager goes. A write that failed is tried again 2 s of real time
// later, even while the game clock is stopped. The autosave writes the
// worlds' histories (their own files) at most every kHistoryInterval of
// real time; every other save, leaving the world, pausing and quitting
// among them, writes each one that grew.
//
// The living simulation (creature registry, creatures, trees, start
// settings) is used directly; the parts of a visit that belong to higher
// layers are services (world_services.h), and a step whose provider is
// absent is skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/singleton.h"
#include "simulation/simulation_services.h"
#include "worlds/world_registry.h"
#include "worlds/world_session.h"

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

class WorldManager : public Manager<WorldManager>, public CurrentWorldSource {
 public:
  static constexpr const char* kSaveFileName = WorldRegistry::kFileName;
  static constexpr const char* kDefaultWorldName = WorldRegistry::kDefaultWorldName;
  // Real seconds between the autosave's writes of a history: a crash costs
  // at most this much of the chart, and a long history is not rewritten
  // every two seconds of game time.
  static constexpr double kHistoryInterval = 30;

  StartOverrides startOverrides;
  // False for a run nobody sits at: a new world starts at once with its
  // numbers instead of asking for them in the start-world dialog.
  bool askStartNumbers = true;
  // A seed given from outside the game (the command line): every world
  // this run starts is played from it instead of from its own seed.
  std::optional<uint64_t> seedOverride;

  WorldRegistry& registry() { return registry_; }
  WorldSession& session() { return session_; }
  // The loaded registry; the current world points into its list.
  WorldManagerData& managerData() { return registry_.data; }
  const std::string& saveFilePath() const { return registry_.path(); }

  // The id of the new world, or none when the player cannot pay or the
  // registry could not be written; then nothing is created or paid. A world
  // made without a seed draws one.
  std::optional<std::string> CreateWorld(const std::string& worldName, const WorldSize& size,
                                         GameMode gameMode,
                                         std::optional<uint64_t> seed = std::nullopt);
  // The seed the current world's game is played from: the override, else
  // the world's own; none when no world is current.
  std::optional<uint64_t> PlaySeed() const;
  void LoadWorld(const std::string& worldId);
  void SaveCurrentWorld();
  // Points into managerData().worlds: good until the next create or delete.
  WorldSaveData* GetCurrentWorld() { return session_.world(); }
  std::vector<WorldSaveData>& GetAllWorlds() { return registry_.data.worlds; }
  void DeleteWorld(const std::string& worldId);
  void ExitCurrentWorld();
  void HideAllMainPanels();
  // The world stops running (it stays current), the visit's own screens go
  // and the main screens come back.
  void ShowAllMainPanels();

  bool IsWorldRunning() const override { return session_.running(); }
  // The start counts in the simulation's settings (all 0: restore).
  static StartCounts startCounts();

  // What the simulation asks of the world being played.
  std::optional<Vector2> CurrentWorldSize() const override;
  bool MarkCurrentWorldExtinct() override { return session_.MarkExtinct(); }
  // False when the last write of "worlds.json" failed (a retry is due).
  bool registrySaved() const { return !registry_.writePending(); }

  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  // Takes the population while it is whole and stops the world, so the
  // teardown that follows cannot record half of it or mark it extinct.
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  bool SaveWorldManagerData(bool withHistories = true);
  void CaptureAndSave(bool withHistories);
  void StartWorldInCurrentScene(bool isNewWorld);
  void StartGameWorld();
  void RestoreWorldFromSave();
  void ResetExtinctWorld();
  void SpawnPopulation(StartCounts counts);
  static void SetStartCounts(StartCounts counts);
  static void ApplyGameMode(GameMode mode);
  static void SetUpCamera();

  WorldRegistry registry_;
  WorldSession session_{registry_};
  double lastAttempt_ = 0;  // unscaled clock of the last registry write
  double lastHistories_ = 0;  // and of the last that wrote the histories
};

}  // namespace vd
