// The life-event channel: every moment reaches each listener once, inside
// the call that caused it, in the channel's one order.
#include "simulation/life_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "food_fixture.h"
#include "platform/engine.h"
#include "simulation/creature_manager.h"
#include "simulation/egg.h"
#include "simulation/object_pool.h"

namespace vd {
namespace {

using test::FoodTest;
using test::Spawn;

// What the listeners heard, with the tally and the registry as they stood
// when each heard it.
struct Heard {
  std::string line;
  int64_t eggsLaid;
  int64_t kills;
  // Holds -1 when no registry existed at the time, so that case can't be mistaken for a registry
  // holding zero creatures.
  int32_t registered;
  // Compares all four fields, so matching two lists of Heard checks the tallies at each moment as
  // well as the order.
  bool operator==(const Heard&) const = default;
  // GoogleTest finds this friend through argument-dependent lookup and uses it to print readable
  // entries when a comparison fails.
  friend void PrintTo(const Heard& h, std::ostream* os) {
    *os << h.line << " (laid " << h.eggsLaid << ", kills " << h.kills << ", registered "
        << h.registered << ")";
  }
};
// Points at the running fixture's list. Note writes through it unchecked, so it must be set before
// a listener can hear anything.
std::vector<Heard>* g_heard = nullptr;

// Reads the counts during the callback itself, which lets a test tell whether a tally or the
// registry changed before or after the listeners were told.
void Note(const char* who, const char* what) {
  const CreatureManager* registry = CreatureManager::Instance();
  g_heard->push_back({std::string(who) + ":" + what, FoodChainStats::Counts().eggsLaid,
                      FoodChainStats::Counts().kills,
                      registry ? registry->GetTotalCreatureCount() : -1});
}

// Hears every moment, under the name of its place in the channel.
template <typename Slot>
class Recorder : public Component, public Slot {
 public:
  // Read at each event rather than at registration, so the fixture can assign it after
  // AddComponent returns.
  const char* name = "";
  // Registers under the Slot type, so the three recorders fill three separate places in the
  // channel while sharing this code.
  void Awake() override { Service<Slot>::Provide(this, this); }
  void OnBorn(const Creature&) override { Note(name, "born"); }
  void OnEggHatched(const GameObject&, const Creature&) override { Note(name, "hatched"); }
  void OnBite(const Creature&, const Creature&) override { Note(name, "bite"); }
  void OnKill(const Creature&, const Creature&) override { Note(name, "kill"); }
  void OnEscaped(const Creature&, const Creature&) override { Note(name, "escaped"); }
  void OnFruitEaten(const Creature&) override { Note(name, "fruit"); }
  void OnEggEaten(const Creature&, const GameObject&) override { Note(name, "egg eaten"); }
  void OnCreatureDied(const Creature&, DeathCause, const Creature*) override { Note(name, "died"); }
};

class Groups : public Recorder<CreatureGoneListener> {
 public:
  void OnCreatureGone(Creature&) override { Note(name, "gone"); }
  void OnEggLaid(const Creature&, const GameObject&) override { Note(name, "laid"); }
};

class Missions : public Recorder<BreedingListener> {
 public:
  void OnCreatureGone(Creature&) override { Note(name, "gone"); }
  // This slot hears of a laid egg through a callback without arguments. Noting it as "laid" lets
  // InOrder("laid") cover all three listeners.
  void OnCreatureBred() override { Note(name, "laid"); }
};

class Chronicle : public Recorder<ChronicleListener> {
 public:
  void OnCreatureGone(Creature&) override { Note(name, "gone"); }
  void OnEggLaid(const Creature&, const GameObject&) override { Note(name, "laid"); }
};

class LifeEventChannel : public FoodTest {
 protected:
  void SetUp() override {
    FoodTest::SetUp();
    g_heard = &heard;
    registry = CreatureManager::GetOrCreate();
    GameObject* go = GameObject::Create("Listeners");
    // Added in the reverse of the order the tests expect, so a channel that merely followed
    // creation order would fail them.
    go->AddComponent<Chronicle>()->name = "chronicle";
    go->AddComponent<Missions>()->name = "missions";
    go->AddComponent<Groups>()->name = "groups";
    Frames(30);  // past a new hunter's first cooldown
  }
  void TearDown() override {
    g_heard = nullptr;
    FoodTest::TearDown();
  }
  // Each listener's line for `what`, in the channel's order.
  static std::vector<std::string> InOrder(const char* what) {
    // For "born" this gives groups:born, missions:born, chronicle:born.
    std::vector<std::string> lines;
    for (const char* who : {"groups", "missions", "chronicle"})
      lines.push_back(std::string(who) + ":" + what);
    return lines;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Heard& h : heard) lines.push_back(h.line);
    return lines;
  }
  std::vector<Heard> heard;
  CreatureManager* registry = nullptr;
};

TEST_F(LifeEventChannel, EachMomentReachesEveryListenerOnceInTheChannelsOrder) {
  Creature* parent = Spawn(CreatureType::Green);
  EXPECT_EQ(Lines(), InOrder("born"));
  // Only the last listener's entry is checked; a count of 1 means the newborn itself was already
  // registered.
  EXPECT_EQ(heard.back().registered, 1) << "born once registered";

  heard.clear();
  parent->LayEgg();
  EXPECT_EQ(Lines(), InOrder("laid"));
  for (const Heard& h : heard)
    EXPECT_EQ(h.eggsLaid, 1) << h.line << ": counted before anyone hears";

  heard.clear();
  GameObject* egg = GameObject::FindGameObjectsWithTag("Egg").at(0);
  egg->GetComponent<Egg>()->Hatch();
  // Six lines are expected: all three listeners hear "born" before the first hears "hatched".
  std::vector<std::string> hatched = InOrder("born");
  for (const std::string& line : InOrder("hatched")) hatched.push_back(line);
  EXPECT_EQ(Lines(), hatched) << "the hatchling is born inside the hatching";
}

TEST_F(LifeEventChannel, AKillIsToldAsBiteKillThenTheTwoMomentsOfTheDeath) {
  Creature* red = Spawn(CreatureType::Red);
  Creature* prey = Spawn(CreatureType::Yellow, {1, 0, 0});
  prey->moveSpeed = 0;
  // Low enough for one bite to kill, since the single Hunt call below must produce the whole
  // sequence.
  prey->health = 10;
  red->SetCurrentTarget(prey);
  // Drops the lines from the two spawns, leaving only what Hunt causes.
  heard.clear();
  red->Hunt();
  // The tally counts the kill before anyone hears it; the creature is gone
  // while still registered, and dies once it has left the registry.
  struct Moment {
    const char* what;
    int64_t kills;
    int32_t registered;
  };
  std::vector<Heard> expected;
  // Four moments times three listeners make twelve entries. Naming Moment in the first element
  // gives the braced list its type; the bare braces after it could not.
  for (const Moment& m : {Moment{"bite", 0, 2}, {"kill", 1, 2}, {"gone", 1, 2}, {"died", 1, 1}})
    for (const std::string& line : InOrder(m.what))
      expected.push_back({line, 0, m.kills, m.registered});
  EXPECT_EQ(heard, expected);
}

TEST_F(LifeEventChannel, AListenerThatIsGoneHearsNothingAndTheOthersKeepTheirOrder) {
  Creature* parent = Spawn(CreatureType::Green);
  Destroy(GameObject::Find("Listeners")->GetComponent<Missions>());
  // Lets the destruction take effect before the egg is laid; clearing afterwards discards anything
  // heard during that frame.
  Frames(1);
  heard.clear();
  parent->LayEgg();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"groups:laid", "chronicle:laid"}));
  // A living creature destroyed outright leaves the world without dying.
  heard.clear();
  Destroy(parent->gameObject());
  Frames(1);
  // Comparing the whole list also proves that no "died" line was heard.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"groups:gone", "chronicle:gone"}));
}

}  // namespace
}  // namespace vd
