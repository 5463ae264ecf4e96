// WorldSession: the world being visited, from entry to the next one.
//
// Current versus running: a world becomes current when it is entered and
// stays current after the player leaves it for the main screens (until
// another world is entered, it is exited or deleted). It is *running* only
// from the start of its game world until the main screens come back. Only a
// running world has its living population, DNA and play time captured; a
// capture of a world that is current but not running leaves its record as
// it is, so objects on the main screens can never overwrite it. Play time
// counts real (unscaled) time of the frames in which the world runs and is
// not paused: an hour at 4x is an hour, a paused hour adds nothing. The
// DNA manager outlives a visit, so its balance is taken only once this
// world's own values have been handed back to it.
//
// A run of the game world also owns its delayed steps (camera framing after
// a frame, DNA restoration after 0.2 s, the tutorial after 1 s), which end
// when it stops, and the 2 s autosave clock. The sex written for each saved
// creature comes from a stream of its own, seeded from the game's seed at
// every start, so saving never moves the simulation's stream.
//
// The session's ecosystem recorder follows the run: it takes up the world's
// ecological record at Begin (its history read from its file first), counts its time with the run's frames, and
// gives the record back at every capture and when the run stops.
//
// The session reads and changes records in the registry it is given but
// never writes the file: its owner does, after every change.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/random.h"
#include "worlds/ecosystem_recorder.h"
#include "worlds/world_registry.h"

namespace vd {

// Where the camera goes once a world's creatures are placed.
struct CameraFraming {
  Vector2 centre;
  float farthest = 0;  // largest distance of a creature from the centre
  float orthographicSize = 0;
};

class WorldSession {
 public:
  explicit WorldSession(WorldRegistry& registry) : registry_(registry) {}
  WorldSession(const WorldSession&) = delete;
  WorldSession& operator=(const WorldSession&) = delete;

  float autoSaveInterval = 2;  // seconds of scaled game time
  double lastSaveTime = 0;     // scaled clock at the last periodic save

  // The current record; null when none is current. Good until the next
  // create or delete in the registry.
  WorldSaveData* world() const;
  const std::optional<std::string>& currentWorldId() const { return currentWorldId_; }
  bool running() const { return running_; }

  // Makes the world current, stopping the one that was running.
  void Enter(const std::string& worldId);
  // Stops the world and leaves none current.
  void Leave();
  // The game world has started: play time counts, and captures and the
  // autosave run.
  void Begin();
  // Once the population is placed: the delayed steps, run by `owner`.
  void StartDelayedSteps(Component& owner);
  // Counts the play time so far and stops the run and its delayed steps.
  void Stop();
  // Once per logic frame: a frame of a running, unpaused world is play time.
  void Tick();

  // Fills the running world's record from the world as it is now: started,
  // last played now, play time, the living population, and the DNA once it
  // has been restored. False, with the record untouched, when no world runs.
  bool Capture();
  bool AutosaveDue() const;
  void MarkAutosaved();
  // Only a running world can die out: creatures on the main screens never
  // mark the world that was left.
  bool MarkExtinct();

  static CameraFraming FrameCreatures(const std::vector<Vector2>& positions);

  EcosystemRecorder& ecosystem() { return ecosystem_; }
  const EcosystemRecorder& ecosystem() const { return ecosystem_; }

 private:
  void CapturePlayTime(WorldSaveData& world);
  void CapturePopulation(WorldSaveData& world);
  void CaptureDna(WorldSaveData& world) const;
  void PositionCamera();
  Routine CameraPositioning();
  Routine DnaRestoration();
  Routine TutorialTrigger();

  WorldRegistry& registry_;
  std::optional<std::string> currentWorldId_;
  bool running_ = false;
  bool dnaRestored_ = false;  // the DNA manager holds this world's values
  double uncountedPlay_ = 0;  // real seconds played since play time was last counted
  Ref<Component> owner_;
  std::vector<RoutineId> routines_;
  RandomStream saveDraws_;
  EcosystemRecorder ecosystem_;
};

}  // namespace vd
