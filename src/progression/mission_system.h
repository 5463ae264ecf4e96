// MissionSystem: the eight goals of a world visit, on the visit's object
// "MissionSystem".
//
// Every entry into a world starts the same eight missions from zero (nothing
// of them is saved). Each frame in which the game clock runs, progress is
// read from the world as it is (population, DNA held, eggs laid, time in the
// world, peak population, species balance) and every open mission that has
// reached its target is completed, once: its DNA reward goes to the DNA
// manager and it joins `completedMissions`. A paused world advances no
// mission; at 4x a timed mission runs four times as fast. Nothing completes
// (and the DNA mission reads nothing) until the DNA manager holds this
// world's balance, a moment after entry, so that no reward is paid into the
// last world's balance and then overwritten.
//
// The two balance missions share one count of balanced seconds
// (`balancedTime`) and one clock of its last tick (`lastBalanceCheckTime`):
// a balance mission whose limit holds (the spread, largest species count
// minus the smallest, within 5 for "m004" and 3 for "m007") adds a second
// once more than a second has passed since the last tick, and one whose
// limit is broken sets the shared count back to 0. So while both are open
// only "m004" ticks (the second finds the tick just taken), a spread of 4
// or 5 keeps "m004" at 1 ("m007" resets the count every frame), and once
// "m004" is done "m007" goes on from the shared count.
//
// The system holds no screen: the HUD's mission panel reads the list, and
// watches `completedMissions` for the completion pop-up and
// `announcements()` for the new-mission toast. A second system made while
// one lives removes itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/singleton.h"
#include "simulation/simulation_services.h"

namespace vd {

class DNAManager;

class MissionSystem : public Manager<MissionSystem>, public BreedingListener {
 public:
  enum class MissionType : int32_t {
    KeepCreaturesAlive = 0,
    ReachPopulation = 1,
    BalanceEcosystem = 2,
    CollectDNA = 3,
    PreventExtinction = 4,
    BreedCreatures = 5,
    FeedCreatures = 6,
    UpgradeAttributes = 7,
    SurviveTime = 8,
    MaxPopulation = 9
  };

  struct Mission {
    std::string id;
    std::string name;
    std::string description;
    MissionType type = MissionType::KeepCreaturesAlive;
    int targetValue = 0;
    int currentValue = 0;
    int reward = 0;  // DNA
    bool isCompleted = false;
  };

  static constexpr float REFRESH_INTERVAL = 0.5f;

  std::vector<Mission> activeMissions;     // the table, in order; completed ones stay, flagged
  std::vector<Mission> completedMissions;  // in completion order
  double worldStartTime = 0;
  int totalBredCreatures = 0;
  int totalFeedCount = 0;
  int totalUpgrades = 0;
  int maxPopulationReached = 0;
  // Shared by both balance missions: the last tick's game time and the
  // seconds of balance counted.
  double lastBalanceCheckTime = 0;
  float balancedTime = 0;

  static std::vector<Mission> MissionTable();
  // "[生存]", "[数量]" ... by type; "[任务]" for any other value.
  static std::string_view TypeTag(MissionType type);
  // The spread a balance mission allows (5 for "m004", 3 for "m007"); -1,
  // never in balance, for any other id.
  static int BalanceLimit(std::string_view missionId);

  void OnCreatureBred() override { ++totalBredCreatures; }
  void OnCreatureFed() { ++totalFeedCount; }
  void OnAttributeUpgraded() { ++totalUpgrades; }

  // Called when the tutorial is done: builds the table when it is still
  // empty, then announces the first mission of the list (log and a yellow
  // toast), done or not; it adds no mission.
  void GenerateNewMission();
  const std::vector<Mission>& GetActiveMissions() const { return activeMissions; }

  // The announcement texts made so far; a toast is due whenever the count grows.
  uint64_t announcements() const { return announcements_; }
  const std::string& lastAnnouncement() const { return lastAnnouncement_; }

  void UpdateMissionProgress();
  void CheckMissionCompletion();

  bool ClaimInstance() override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void CompleteMission(Mission& m);
  void UpdateBalance(Mission& m, int spread, double now);
  // The DNA manager once it holds this visit's world's balance; null before.
  DNAManager* WorldDna() const;

  uint64_t announcements_ = 0;
  std::string lastAnnouncement_;
};

}  // namespace vd
