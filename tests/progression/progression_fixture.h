// Shared pieces of the event and mission tests: a small world whose
// population stays exactly as the test sets it, the two systems made as a
// world visit makes them, and a HUD canvas for their screens.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/game_object.h"
#include "platform/ui/canvas.h"
#include "progression/dna_manager.h"
#include "progression/game_event_system.h"
#include "progression/mission_system.h"
#include "simulation/creature.h"
#include "simulation/food_fixture.h"
#include "simulation/geometry_creator.h"
#include "simulation/species.h"
#include "ui_common/ui_common.h"

namespace vd::test {

class ProgressionTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    MakeWorld(60, 60);
    registry_ = MakeRegistry();
  }

  // Real creatures, registered and counted, that neither move, eat, breed
  // nor die: the counts are the test's alone.
  void SetCounts(int red, int green, int yellow) {
    const int want[] = {red, green, yellow};
    for (size_t s = 0; s < 3; ++s) {
      std::vector<Creature*>& list = frozen_[s];
      while (static_cast<int>(list.size()) > want[s]) {
        list.back()->Die();
        list.pop_back();
      }
      while (static_cast<int>(list.size()) < want[s]) {
        const float x = -25 + 2.5f * static_cast<float>(list.size() % 20);
        const float y = -20 + 10 * static_cast<float>(s) + static_cast<float>(list.size() / 20);
        Creature* c = GeometryCreator::CreateCreature(kSpecies[s].type, {x, y, 0})
                          ->GetComponent<Creature>();
        c->SetEnabled(false);
        list.push_back(c);
      }
    }
  }

  // The DNA manager holding the world's balance, as after the restore on
  // entry, with its income switched off: DNA moves only by what the test
  // and the missions do.
  static DNAManager* QuietDna(float dna) {
    DNAManager* m = DNAManager::GetOrCreate();
    m->dnaPerSecondPerCreature = 0;
    m->SetDNAData(dna, {});
    return m;
  }

  static GameObject* MakeHudCanvas() {
    return UI::CreateCanvas("GameCanvas", 100, 0)->gameObject();
  }

  // A system on its own object named after it, as a visit makes it, with
  // its screen beside it when one is given.
  template <typename System, typename View = void>
  static System* Make(const char* name) {
    GameObject* go = GameObject::Create(name);
    auto* system = go->AddComponent<System>();
    if constexpr (!std::is_void_v<View>) go->AddComponent<View>();
    return system;
  }
  template <typename View = void>
  static MissionSystem* MakeMissions() {
    return Make<MissionSystem, View>("MissionSystem");
  }
  template <typename View = void>
  static GameEventSystem* MakeEvents() {
    return Make<GameEventSystem, View>("GameEventSystem");
  }

  static const GameEventSystem::GameEvent& EventOf(const GameEventSystem& events,
                                                   EcoEventType type) {
    for (const auto& e : events.possibleEvents)
      if (e.type == type) return e;
    ADD_FAILURE() << "no event of type " << static_cast<int>(type);
    return events.possibleEvents.front();
  }

  static const MissionSystem::Mission& MissionOf(const MissionSystem& m, const char* id) {
    for (const auto& x : m.activeMissions)
      if (x.id == id) return x;
    ADD_FAILURE() << "no mission " << id;
    return m.activeMissions.front();
  }

  CreatureManager* registry_ = nullptr;
  std::vector<Creature*> frozen_[3];
};

}  // namespace vd::test
