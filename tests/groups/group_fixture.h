// Shared pieces of the group tests: a world with the group layer, skills
// unlocked by name, creatures placed by hand (frozen or living), and the
// group components of a creature.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "../simulation/food_fixture.h"
#include "groups/group_coordinator.h"
#include "groups/group_layer.h"
#include "groups/group_memory.h"
#include "groups/group_state_manager.h"
#include "groups/species_group_behaviors.h"
#include "platform/game_object.h"

namespace vd::test {

// The skills named unlocked, for every species (or all of them).
class UnlockedSkills : public Component, public SkillTreeSource {
 public:
  bool all = false;
  std::set<std::string, std::less<>> ids;
  void Awake() override { Service<SkillTreeSource>::Provide(this, this); }
  bool IsSkillUnlocked(CreatureType, std::string_view id) const override {
    return all || ids.contains(id);
  }
};

class GroupTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    BuildGroupWorld();
  }
  // A 60 by 60 world with its registry, the group layer and no skill yet.
  void BuildGroupWorld() {
    MakeWorld(60, 60);
    MakeRegistry();
    GameObject::Create("GroupLayer")->AddComponent<GroupLayer>();
    skills = GameObject::Create("Skills")->AddComponent<UnlockedSkills>();
  }
  void Unlock(std::initializer_list<const char*> ids) {
    for (const char* id : ids) skills->ids.insert(id);
  }
  void UnlockAll() { skills->all = true; }

  // A creature that stands still and does nothing of its own (its group
  // components still run); fed, so nothing it might do would move it.
  static Creature* Frozen(CreatureType type, Vector3 at) {
    Creature* c = Spawn(type, at);
    c->hunger = 0;
    c->SetEnabled(false);
    return c;
  }
  static GroupBehaviorCoordinator* CoordinatorOf(const Creature* c) {
    return c->gameObject()->GetComponent<GroupBehaviorCoordinator>();
  }
  static GroupStateManager* StateOf(const Creature* c) {
    return c->gameObject()->GetComponent<GroupStateManager>();
  }
  template <typename B>
  static B* BehaviorOf(const Creature* c) {
    return c->gameObject()->GetComponent<B>();
  }
  // Lets every coordinator list its neighbours afresh in the next frame.
  static void RefreshAllNext() {
    RefreshSnapshots();
    for (GroupBehaviorCoordinator* c : FindObjectsOfType<GroupBehaviorCoordinator>())
      c->lastUpdateTime = -1;
  }

  UnlockedSkills* skills = nullptr;
};

}  // namespace vd::test
