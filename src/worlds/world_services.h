// What a world visit asks of the parts above this layer (the in-world HUD and
// its start dialog, the camera rig, the in-world managers, the DNA manager,
// the tutorial), as small interfaces this layer owns.
//
// Each part provides its own when it comes to life, the way the simulation's
// services are provided (simulation_services.h):
//   Service<WorldHudFactory>::Provide(this, this);
// A provider is tied to its component and answers null once that is gone.
// The world start skips every step whose provider is absent, so a world runs
// with whatever parts of the game exist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/camera.h"
#include "simulation/simulation_services.h"
#include "worlds/save_data.h"

namespace vd {

// Builds the in-world HUD on a new object named "GameUI".
class WorldHudFactory {
 public:
  virtual ~WorldHudFactory() = default;
  virtual void CreateHud() = 0;
};

// The start-world dialog ("WorldSettingsPanel") of a new world. Without one
// a new world starts at once with its default numbers.
class StartWorldDialog {
 public:
  using StartCallback = std::function<void(int red, int green, int yellow, int trees)>;
  virtual ~StartWorldDialog() = default;
  // Asks for the starting numbers; exactly one of the two is called, later.
  virtual void Show(StartCallback onStart, std::function<void()> onCancel) = 0;
};

// The camera controller and the creature selection that makes it follow.
class WorldCameraRig {
 public:
  virtual ~WorldCameraRig() = default;
  // Gives the main camera its controller when it has none.
  virtual void SetUpController(Camera& camera) = 0;
  // Drops the camera's tracking target and the creature selection.
  virtual void ClearTrackingState() = 0;
};

// The in-world managers of a visit, the creature registry first.
class InWorldManagerFactory {
 public:
  virtual ~InWorldManagerFactory() = default;
  // Creates the missing ones, in their fixed order.
  virtual void CreateMissingManagers() = 0;
};

// The DNA manager, which outlives a visit.
class WorldDnaStore {
 public:
  virtual ~WorldDnaStore() = default;
  // The balance and each species' levels; false when there is no DNA manager.
  virtual bool ReadDna(float& dna, PerSpecies<SpeciesLevels>& levels) const = 0;
  // Creates the DNA manager when missing, then hands it a world's values.
  virtual void RestoreDna(float dna, const PerSpecies<SpeciesLevels>& levels) = 0;
};

// The world's history: where purchases and random events are marked on it.
// Provided while a world manager exists; a mark made while no world runs is
// dropped.
class EcosystemMarks {
 public:
  virtual ~EcosystemMarks() = default;
  virtual void AddMark(HistoryMarkKind kind, std::string label) = 0;
};

// The first-visit tutorial.
class TutorialStarter {
 public:
  virtual ~TutorialStarter() = default;
  virtual void StartTutorialIfDue() = 0;
};

}  // namespace vd
