// GroupBehaviorCoordinator: a creature's part in group behaviour. It keeps
// the list of creatures near it, weighs the named group behaviours into one
// total group influence (which the creature's movement blends into its
// direction), runs its species' tactic and carries group signals to the
// creatures of its species nearby.
//
// Every updateInterval it lists afresh the creatures of the creature
// snapshot within detectionRadius: every one of every species, the creature
// itself and the dead left out, in snapshot order; the creatures of its own
// species among them join its group (the state manager's members), which
// otherwise only loses its dead. At each turn (below) it looks at the living
// ones once, into the view that the species tactic and every behaviour read;
// who lives comes from the roster (group_roster.h), which every death
// updates at once, so no rule reads a dead creature, whatever the time since
// the refresh. The neighbourhood queries go through the snapshot's grid, or
// through the plain scans in the reference search mode; both give the same
// lists.
//
// Signals: a Hunt signal makes red receivers hunt, Food gives yellow ones
// a food memory, Danger sets green herds running (a stampede, see
// species_group_behaviors.h). A signal reaches the living creatures of the
// sender's species within the radius of the sender that carry a
// coordinator, never the sender itself, in snapshot order, within the
// sender's call; relays sent while a signal is being delivered are delivered
// after it, within the same call. A signal has an identity: one sent by a
// creature that is not being told of another is new, a relay carries the
// identity of what its sender was told. A creature is told of one signal
// once: the relays of one danger pass by everyone it has reached, so one
// alarm costs a telling per green of the herd, not one per pair. (Within
// the call a second telling would change nothing but the count.) A signal
// that no receiver of the species could act on is not sent.
//
// Level of detail. With up to kEveryFrameUpTo coordinators at work every
// coordinator has its turn every frame and signals are delivered at once, as
// above: that is ten times what the first world as the game makes it holds
// (at most 38 in groups over half an hour: the scale report measures it). A
// larger crowd changes three things. It takes turns: each coordinator has
// one on one frame in every ceil(coordinators / kGroupUpdatesPerFrame), in
// the order they came to work, and its creature moves with its latest
// influence meanwhile. Hunt and Danger signals are heard instead of
// delivered: kept as calls for the frames a turn can take (a caller's
// further calls within one turn count as its first), each red (Hunt) or
// green (Danger) coordinator hears at its next turn whether a call was made
// since its last by another of its species that stood within the call's
// radius, and acts on the latest such call of a signal newer than the last
// it was told of (one is as good as many: a call only makes a red hunt or a
// green run; signals are numbered as they first go out, so a relay of an
// old danger passes by a green told of a newer one). And a coordinator attends to its
// kCrowdNearby nearest neighbours within reach (ties to snapshot order),
// not all of them: at ten thousand in a 60 by 60 world nearly nine hundred
// stand within 10 of each. A bite comes several times a second from every
// hunter and a frightened herd calls every frame; handing each call at once
// to every receiver within reach, or weighing hundreds of neighbours at each
// turn, would cost a crowd many times the rest of its frame.
//
// The coordinator stands still while the game is paused.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "groups/group_behavior.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/object.h"
#include "simulation/simulation_services.h"

namespace vd {

class Creature;
class GroupRoster;
class GroupStateManager;
class SpeciesGroupBehavior;

class GroupBehaviorCoordinator final : public Component,
                                       public GroupSteering,
                                       public GroupSignalSender,
                                       public GroupTuning {
 public:
  // Coordinators at work up to which every one has its turn every frame.
  static constexpr int64_t kEveryFrameUpTo = 400;
  // The most coordinators that take their turn in one frame of a crowd.
  static constexpr int64_t kGroupUpdatesPerFrame = 100;
  // The neighbours a coordinator of a crowd attends to: its nearest.
  static constexpr size_t kCrowdNearby = 16;

  float detectionRadius = 10;
  float updateInterval = 0.5f;
  double lastUpdateTime = 0;
  Vector3 totalGroupInfluence;

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  // Runs the turns of this frame, in the order the coordinators came to work
  // (the group layer calls it first thing in each frame); nothing while the
  // game is paused.
  static void RunTurns();
  // How many coordinators are at work (on living creatures in the world).
  static int64_t Working();
  // Whether the coordinators at work are a crowd (more than kEveryFrameUpTo).
  static bool Crowded();
  // The frames between two turns, for the coordinators at work now.
  static int64_t TurnLength();
  // One turn: hears the hunt calls, looks around (listing its neighbours
  // afresh when due), runs the species tactic, weighs the influence, and
  // lets the state manager and the memory do their part.
  void Turn();
  // Asks the memory ahead of a turn for what it will read: stage 0 this
  // object, 1 what it points to, 2 what that points to (only prefetches).
  void AnticipateTurn(int stage) const;

  // Behaviours by name, in the order they were first added; adding a name
  // again replaces that behaviour in place.
  void AddBehavior(const std::string& name, std::unique_ptr<IGroupBehavior> behavior);
  void RemoveBehavior(std::string_view name);
  IGroupBehavior* GetBehavior(std::string_view name) const;
  template <typename B>
  B* GetBehaviorAs(std::string_view name) const {
    return dynamic_cast<B*>(GetBehavior(name));
  }

  // A creature's coordinator, when it is one of these.
  static GroupBehaviorCoordinator* Of(const Creature& creature);

  Vector3 GetTotalGroupInfluence() const { return totalGroupInfluence; }
  // The living creatures of the nearby list.
  std::vector<Creature*> GetNearbyCreatures() const;
  GroupStateManager* GetStateManager() const;
  Creature* creature() const;
  SpeciesGroupBehavior* speciesBehavior() const;
  void SetSpeciesBehavior(SpeciesGroupBehavior* behavior);

  void SendGroupSignal(GroupSignalType signalType, Vector3 signalSource, float radius) override;
  void ReceiveGroupSignal(GroupSignalType signalType, Vector3 signalSource);

  // GroupSteering.
  Vector3 TotalGroupInfluence() const override { return totalGroupInfluence; }
  SteeringState SteeringNow() const override;
  // Where SteeringNow's answer is kept, for the creature to read directly.
  const SteeringState* steeringNow() const { return &steeringNow_; }
  GroupState CurrentGroupState() const override;
  void SetGroupState(GroupState state) override;
  int GroupSize() const override;
  // GroupTuning.
  std::optional<float> BehaviorWeight(std::string_view name) const override;
  bool SetBehaviorWeight(std::string_view name, float weight) override;
  void SetDetectionRadius(float radius) override { detectionRadius = radius; }

  // Steps of a turn, public for the tests.
  void HearCalls();
  void RefreshNearby();
  // Looks at the listed neighbours now; the dead leave.
  void LookAround();
  NearbyView nearby() const { return view_; }
  void CalculateTotalInfluence(float deltaTime);
  // Where the creature stands in the creature snapshot (-1: not listed yet).
  int snapshotOrder() const { return order_; }

 private:
  // What the group state adjusts in a behaviour's weight.
  enum class Role { Other, Separation, Cohesion, Alignment, Hunting, Vigilance };
  struct Named {
    std::string name;
    Role role;
    std::unique_ptr<IGroupBehavior> behavior;
  };
  static Role RoleOf(std::string_view name);
  static float StateFactor(GroupState state, Role role);
  // `relay`: not the signal's first delivery.
  void DeliverNow(uint64_t signal, bool relay, GroupSignalType signalType, Vector3 signalSource,
                  float radius);
  // Receives `signal`, anything it sends on meanwhile carrying its identity.
  void Tell(uint64_t signal, GroupSignalType signalType, Vector3 signalSource);
  // The latest signal each entry of the roster's snapshot was told of.
  static std::vector<uint64_t>& ToldIn(const GroupRoster& roster, size_t entries);

  friend class GroupStateManager;
  Ref<Creature> creature_;
  // Its state manager on the same object, which tells it when it goes.
  GroupStateManager* state_ = nullptr;
  // What movement reads every frame, in one place: the influence (set by
  // each turn), and the state and group size (set by the state manager
  // whenever they change).
  SteeringState steeringNow_;
  Ref<SpeciesGroupBehavior> species_;
  std::vector<Named> behaviors_;
  struct Listed {
    Ref<Creature> creature;
    int entry;  // in the snapshot of version listedIn_
  };
  // Finds the listed creatures (and this one) in a snapshot rebuilt since.
  void Relist(uint64_t version);
  std::vector<Listed> nearby_;
  uint64_t listedIn_ = 0;
  std::vector<GroupNeighbor> view_;
  int order_ = -1;
  uint64_t turn_ = 0;       // its place in the turns
  uint64_t heardUpTo_ = 0;  // the calls before this are heard
  int64_t lastCallFrame_ = -1;  // its last call in a crowd
  uint64_t toldOf_ = 0;         // the latest signal it was told of
  double lastTurn_ = -1;
  bool working_ = false;
};

}  // namespace vd
