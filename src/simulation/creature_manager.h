// CreatureManager: the registry of living creatures and the owner of the
// world area of the running world.
//
// One per running world (a later duplicate destroys its own object). The
// lists hold references only, each creature at most once, in order of
// registration; they change through RegisterCreature, UnregisterCreature and
// the clearing in SpawnInitialCreatures. Every unregistration runs the
// game-over check: an empty registry ends the game (again, each time).
//
// Deaths come by the hundred per frame in a crowded world, so removal costs
// O(1): the creature's place is blanked and the lists close their gaps the
// next time somebody reads them, in one pass that keeps the order. Counts
// never wait for that.
//
// The world is a rectangle centred on the origin, W by H, from the current
// world when the world lifecycle has one (CurrentWorldSource), else
// `worldSize` on both axes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/singleton.h"
#include "simulation/game_enums.h"

namespace vd {

class Creature;

class CreatureManager : public Manager<CreatureManager> {
 public:
  // The side of the world area while no world is current.
  static constexpr float kDefaultWorldSize = 100;

  float worldSize = kDefaultWorldSize;
  // Declared cap per species; populations are not capped.
  int32_t maxCreaturesPerType = 20;
  // Every registered creature, in order of registration.
  const std::vector<Ref<Creature>>& allCreatures() const;
  // The registered creatures of one species, in order of registration
  // (empty for anything that is no species).
  const std::vector<Ref<Creature>>& creaturesByType(CreatureType type) const;

  void Awake() override;

  void RegisterCreature(Creature* creature);
  void UnregisterCreature(Creature* creature);

  int32_t GetCreatureCount(CreatureType type) const;
  int32_t RedCount() const { return GetCreatureCount(CreatureType::Red); }
  int32_t GreenCount() const { return GetCreatureCount(CreatureType::Green); }
  int32_t YellowCount() const { return GetCreatureCount(CreatureType::Yellow); }
  int32_t GetTotalCreatureCount() const;
  // Places the list of all creatures holds, gaps left by the dead included.
  size_t registeredPlaces() const { return all_.refs.size(); }
  // Set when the last creature dies and the world is declared extinct; an
  // egg laid before that no longer hatches. A new population clears it.
  bool isGameOver() const { return gameOver_; }
  int32_t TreeCount() const;
  int32_t FruitCount() const;

  void SpawnInitialCreatures(int32_t red, int32_t green, int32_t yellow, int32_t trees);

  // Full width and height of the world area.
  Vector2 GetWorldSize() const;
  // Half extents (W/2, H/2).
  Vector2 GetWorldBounds() const;
  std::string GetStatsText() const;

 private:
  void SetUpCamera();
  void ClearWorld();
  void CreateWorldBoundaries();
  void CheckGameOver();
  bool gameOver_ = false;
  Vector3 RandomCreaturePosition() const;
  Vector3 RandomTreePosition() const;
  // Uniform in the world less `margin` on each side, at least ±minHalf.
  Vector3 RandomPositionInside(float margin, float minHalf) const;

  // A registration list with O(1) removal: removed places hold a null
  // handle until the next read closes the gaps.
  struct List {
    std::vector<Ref<Creature>> refs;
    size_t live = 0;
    // Which of the creature's two places this list keeps: its place among
    // all creatures, or among its species.
    bool species = false;
    void Add(Creature* c);
    void Remove(Creature* c);
    const std::vector<Ref<Creature>>& Compacted();
    void Clear();
  };
  mutable List all_;
  mutable std::array<List, 3> byType_{{{{}, 0, true}, {{}, 0, true}, {{}, 0, true}}};
};

}  // namespace vd
