/*
 * Runs an object and component engine one frame at a time and compares what happened with exact
 * expectations. Where callback order matters, the fixture points a global at its own list,
 * Recorder components append "id:callback" strings to it, and the test clears it between phases so
 * that one comparison covers one step. Destruction and scene loads asked for in the middle of a
 * frame take effect when the frame ends, so a test has to run a frame before it looks at the
 * result. Refs held across that frame tell whether an object is gone, as a raw pointer could not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/singleton.h"
#include "test_support.h"

namespace vd {
namespace {

using test::EngineTest;

// Null outside an EngineHooks test, so a Recorder used under the plain EngineTest fixture, as in
// the test of refs, logs nothing.
std::vector<std::string>* g_events = nullptr;

// Writes its callbacks into one shared list, so that order across components can be compared and
// not just counts. A Recorder with id "a" logs "a:Awake". Callbacks that are not overridden here,
// such as FixedUpdate, leave no entry, which is why the expected lists hold no fixed steps.
struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string i = "r") : id(std::move(i)) {}
  void Log(const char* what) {
    if (g_events) g_events->push_back(id + ":" + what);
  }
  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }
};

class EngineHooks : public EngineTest {
 protected:
  // The list is attached after the base set-up, so nothing that happens in there can get into a
  // test's expectations.
  void SetUp() override {
    EngineTest::SetUp();
    g_events = &events;
  }
  // Detached before the base tear-down: callbacks set off from there are no longer recorded, and
  // the pointer does not outlive the events member it points to.
  void TearDown() override {
    g_events = nullptr;
    EngineTest::TearDown();
  }
  std::vector<std::string> events;
};

// Awake and OnEnable run inside AddComponent, while Start waits for the first frame and comes just
// before the first Update. A destroyed object still gets its whole last frame: Update and
// LateUpdate precede OnDisable and OnDestroy.
TEST_F(EngineHooks, LifecycleOrderFromCreationToDestruction) {
  GameObject* go = GameObject::Create("A");
  go->AddComponent<Recorder>("a");
  EXPECT_EQ(events, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  events.clear();
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Start", "a:Update", "a:LateUpdate"}));
  events.clear();
  Destroy(go);
  EXPECT_TRUE(events.empty()) << "destroy is deferred to the end of the frame";
  Frames(1);
  EXPECT_EQ(events,
            (std::vector<std::string>{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
}

// Waiting Starts run before the first Update of a frame. A component born during the update pass
// is awakened at once but gets neither Start, Update nor LateUpdate in that frame, although the
// pass has yet to reach "b". In the next frame it starts first and, being the youngest, updates
// last.
TEST_F(EngineHooks, UpdatesRunInCreationOrderAndNewComponentsWaitForNextFrame) {
  struct Spawner : Component {
    // Keeps it to one birth; a second "Late" in the next frame would add entries the second list
    // does not expect.
    bool spawned = false;
    void Update() override {
      if (g_events) g_events->push_back("spawner:Update");
      if (!spawned) {
        spawned = true;
        GameObject::Create("Late")->AddComponent<Recorder>("late");
      }
    }
  };
  GameObject::Create("A")->AddComponent<Recorder>("a");
  GameObject::Create("S")->AddComponent<Spawner>();
  GameObject::Create("B")->AddComponent<Recorder>("b");
  events.clear();
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "spawner:Update",
                                              "late:Awake", "late:OnEnable", "b:Update",
                                              "a:LateUpdate", "b:LateUpdate"}));
  events.clear();
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"late:Start", "a:Update", "spawner:Update",
                                              "b:Update", "late:Update", "a:LateUpdate",
                                              "b:LateUpdate", "late:LateUpdate"}));
}

// Deaths by whole objects and by single components, a few or most of a pass
// at once, interleaved with births: every frame the passes must call exactly
// the living components, in creation order.
TEST_F(EngineHooks, PassesKeepCreationOrderThroughDeathsAndBirths) {
  std::vector<Recorder*> alive;  // in creation order
  std::vector<Ref<Recorder>> refs;
  int made = 0;
  // Births append to alive and deaths erase in place, so the vector stays a model of the list the
  // engine should be walking.
  auto make = [&] {
    std::string id = std::to_string(made++);
    auto* r = GameObject::Create("R" + id)->AddComponent<Recorder>(id);
    alive.push_back(r);
  };
  for (int i = 0; i < 40; ++i) make();
  Frames(1);
  // Rounds: how many to kill (from the front, the middle, every third) and
  // whether to kill the object or only the component.
  struct Round {
    // An upper limit: victims are taken at places 0, stride, 2 * stride and so on until this many
    // are found or the list ends.
    int kill;
    int stride;
    // When false, the object lives on without its Recorder, so the number of objects and the
    // number of updated components drift apart.
    bool wholeObject;
    int births;
  };
  // From 40 at the start, the living number 39, 38, 31, 29, 34, 37 and 8 after the rounds. The
  // fifth round kills 25 of 29 and the last one 30 of 37, so both light and heavy thinning of the
  // list are covered.
  const Round rounds[] = {{1, 1, true, 0},  {3, 3, false, 2}, {12, 2, true, 5},
                          {2, 5, false, 0}, {25, 1, true, 30}, {0, 1, true, 3},
                          {30, 1, false, 1}};
  for (const Round& round : rounds) {
    // Chosen before anything is erased, because the stride counts places in the unchanged list.
    // Stride 5 with kill 2 takes places 0 and 5.
    std::vector<Recorder*> dying;
    for (size_t i = 0; i < alive.size() && static_cast<int>(dying.size()) < round.kill;
         i += static_cast<size_t>(round.stride))
      dying.push_back(alive[i]);
    for (Recorder* r : dying) {
      if (round.wholeObject)
        Destroy(r->gameObject());
      else
        Destroy(r);
      // Must keep the order of the rest; swapping the last element into the gap would spoil the
      // expected sequence.
      alive.erase(std::find(alive.begin(), alive.end(), r));
    }
    // Born while the dead are still listed, so that one frame has to cope with both.
    for (int b = 0; b < round.births; ++b) make();
    Frames(1);  // the dead leave at the end of this frame, the newborn start
    events.clear();
    Frames(1);
    std::vector<std::string> want;
    // All Updates come before the first LateUpdate, so the expectation is two runs over alive and
    // not pairs.
    for (Recorder* r : alive) want.push_back(r->id + ":Update");
    for (Recorder* r : alive) want.push_back(r->id + ":LateUpdate");
    ASSERT_EQ(events, want) << "after killing " << round.kill;
    // The dead must leave the list itself; a pass that merely skipped them would satisfy the
    // comparison above.
    EXPECT_EQ(Engine::updateListSize(), alive.size());
  }
}

// Destroy marks the object at once, but refs to it and to its component stay readable until the
// frame ends and then both turn false.
TEST_F(EngineTest, RefsReadMissingAfterTheFlushAndSlotsAreNotConfused) {
  GameObject* go = GameObject::Create("Target");
  auto* rec = go->AddComponent<Recorder>();
  Ref<GameObject> ref(go);
  Ref<Recorder> cref(rec);
  Destroy(go);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  EXPECT_TRUE(go->destroyPending());
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  // A new object may reuse the slot; the old handle must not see it.
  GameObject* other = GameObject::Create("Other");
  EXPECT_FALSE(ref);
  EXPECT_NE(ref.Get(), other);
}

// Only the parent is destroyed, yet the child has to vanish from the tag count, the name lookup
// and the object total as well.
TEST_F(EngineTest, DestroyingAParentDestroysChildrenAndDetachesFromIndexes) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* child = GameObject::Create("Child");
  child->SetTag("Egg");
  child->transform().SetParent(&parent->transform());
  Ref<GameObject> childRef(child);
  EXPECT_EQ(GameObject::CountWithTag("Egg"), 1u);
  Destroy(parent);
  Frames(1);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(GameObject::CountWithTag("Egg"), 0u);
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
  // Holds only because the fixture itself leaves no object behind in the engine.
  EXPECT_EQ(Engine::objectCount(), 0u);
}

TEST_F(EngineHooks, InactiveParentStopsChildrenAndReactivationResumes) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C");
  child->transform().SetParent(&parent->transform());
  child->AddComponent<Recorder>("c");
  // Uses up Awake and Start, so that their absence after the reactivation shows they are not run a
  // second time.
  Frames(1);
  events.clear();
  // OnDisable arrives during this call, without a frame. The child's own flag stays true; only its
  // state in the hierarchy changes.
  parent->SetActive(false);
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_EQ(events, (std::vector<std::string>{"c:OnDisable"}));
  events.clear();
  Frames(3);
  EXPECT_TRUE(events.empty());
  parent->SetActive(true);
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"c:OnEnable", "c:Update", "c:LateUpdate"}));
}

// A component added to an inactive object gets no callbacks, however many frames pass. Its first
// activation makes up for that in the usual order, beginning with Awake.
TEST_F(EngineHooks, AwakeWaitsForFirstActivation) {
  GameObject* go = GameObject::Create("Sleeping");
  go->SetActive(false);
  go->AddComponent<Recorder>("s");
  Frames(2);
  EXPECT_TRUE(events.empty());
  go->SetActive(true);
  Frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"s:Awake", "s:OnEnable", "s:Start", "s:Update",
                                              "s:LateUpdate"}));
}

TEST_F(EngineTest, FindsByTagNameAndTypeAmongActiveObjectsOnly) {
  struct Marker : Component {};
  GameObject* a = GameObject::Create("RedCreature");
  a->SetTag("Red");
  a->AddComponent<Marker>();
  GameObject* b = GameObject::Create("RedCreature");
  b->SetTag("Red");
  GameObject* c = GameObject::Create("Tree");
  c->SetTag("Tree");
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Red").size(), 2u);
  EXPECT_EQ(FindObjectOfType<Marker>(), a->GetComponent<Marker>());
  a->SetActive(false);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Red"), std::vector<GameObject*>{b});
  EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
  // Both creatures bear this name; with the first one inactive, the search has to go on to the
  // second.
  EXPECT_EQ(GameObject::Find("RedCreature"), b);
  a->SetActive(true);
  EXPECT_EQ(GameObject::CountWithTag("Red"), 2u);
  // A new tag moves the object from one index to the other: Red goes from 2 to 3 and Tree from 1
  // to 0. The rename below has to do the same for names.
  c->SetTag("Red");
  EXPECT_EQ(GameObject::CountWithTag("Red"), 3u);
  EXPECT_EQ(GameObject::CountWithTag("Tree"), 0u);
  c->SetName("Oak");
  EXPECT_EQ(GameObject::Find("Tree"), nullptr);
  EXPECT_EQ(GameObject::Find("Oak"), c);
}

// The global Find gives up when an object on the path is inactive. Transform's Find ignores the
// active state and starts below its own transform, so its path leaves out "Canvas".
TEST_F(EngineTest, FindResolvesPathsAndTransformFindSeesInactiveChildren) {
  GameObject* canvas = GameObject::Create("Canvas");
  GameObject* panel = GameObject::Create("StartPanel");
  GameObject* arrow = GameObject::Create("RightArrow");
  panel->transform().SetParent(&canvas->transform());
  arrow->transform().SetParent(&panel->transform());
  EXPECT_EQ(GameObject::Find("Canvas/StartPanel/RightArrow"), arrow);
  panel->SetActive(false);
  EXPECT_EQ(GameObject::Find("Canvas/StartPanel/RightArrow"), nullptr);
  EXPECT_EQ(canvas->transform().Find("StartPanel/RightArrow"), &arrow->transform());
}

TEST_F(EngineTest, TransformComposesParentPositionRotationAndScale) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalRotation(90);
  parent->transform().SetLocalScale({2, 2, 1});
  // False keeps the child's local values, so it turns with the parent. Keeping its world pose
  // instead would hold its rotation at 0, and the 90 expected at the end would not come out.
  child->transform().SetParent(&parent->transform(), false);
  child->transform().SetLocalPosition({1, 0, 0});
  // Scale, then rotation, then translation: (1, 0) doubles to (2, 0), turns by 90 degrees to (0,
  // 2) and moves by (10, 0) to (10, 2).
  Vector3 p = child->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // A world position is taken back through the parent: (-10, 0) from the parent, turned by -90
  // degrees to (0, 10) and halved, gives the local position (0, 5).
  child->transform().SetPosition({0, 0, 0});
  Vector3 back = child->transform().position();
  EXPECT_NEAR(back.x, 0, 1e-4);
  EXPECT_NEAR(back.y, 0, 1e-4);
  // Reparenting with worldPositionStays keeps the world position.
  child->transform().SetParent(nullptr);
  EXPECT_NEAR(child->transform().position().x, 0, 1e-4);
  EXPECT_NEAR(child->transform().rotation(), 90, 1e-4);
}

// Every sibling's index is its place in its parent's list, through each kind
// of reorder.
TEST_F(EngineTest, SiblingIndexIsThePlaceInTheParentsList) {
  GameObject* parent = GameObject::Create("P");
  std::vector<GameObject*> kids;
  for (const char* name : {"A", "B", "C", "D"}) {
    kids.push_back(GameObject::Create(name));
    kids.back()->transform().SetParent(&parent->transform());
  }
  // Joins the one-letter names, so that a whole order compares as one word.
  auto order = [&] {
    std::string names;
    for (Transform* t : parent->transform().children()) names += t->gameObject()->name();
    return names;
  };
  struct Move {
    // An index into kids, which stays in creation order whatever the moves do: 0 is A and 3 is D.
    int child;
    int to;  // -1: SetAsFirstSibling, -2: SetAsLastSibling
    const char* expected;
  };
  // Each move starts from the order the one before it left, beginning with ABCD. An index past the
  // end, such as 99, means the last place, and the final two moves put a child where it already
  // is.
  const Move moves[] = {
      {1, 0, "BACD"},  {0, -2, "BCDA"}, {3, -1, "DBCA"},
      {2, 99, "DBAC"}, {1, 1, "DBAC"},  {3, 0, "DBAC"},
  };
  for (const Move& m : moves) {
    Transform& t = kids[static_cast<size_t>(m.child)]->transform();
    if (m.to == -1)
      t.SetAsFirstSibling();
    else if (m.to == -2)
      t.SetAsLastSibling();
    else
      t.SetSiblingIndex(m.to);
    ASSERT_EQ(order(), m.expected);
    for (int i = 0; i < parent->transform().childCount(); ++i)
      EXPECT_EQ(parent->transform().GetChild(i)->GetSiblingIndex(), i) << m.expected;
  }
}

// A root's index counts the roots before it that are still listed, also in
// the middle of a flush that has taken some of them out.
struct SiblingProbe : Component {
  Ref<GameObject> watched;
  // A pointer to the test's variable, because the probe is gone by the time the result can be
  // read. It must be set before the object dies, since OnDestroy writes through it.
  int* seen = nullptr;
  void OnDestroy() override { *seen = watched->transform().GetSiblingIndex(); }
};

TEST_F(EngineTest, RootSiblingIndexSkipsRootsGoneInTheFlush) {
  GameObject* first = GameObject::Create("First");
  GameObject* second = GameObject::Create("Second");
  GameObject* third = GameObject::Create("Third");
  EXPECT_EQ(third->transform().GetSiblingIndex(), 2);
  // Not a possible index, so a probe that never ran fails the test.
  int seen = -1;
  auto* probe = second->AddComponent<SiblingProbe>();
  probe->watched = third;
  probe->seen = &seen;
  Destroy(first);
  Destroy(second);
  Frames(1);
  EXPECT_EQ(seen, 1) << "while Second is torn down, First is gone and Second still listed";
  EXPECT_EQ(third->transform().GetSiblingIndex(), 0);
}

// The template flag decides who survives a duplicate: by default the instance already there, with
// true the one that came last.
struct FirstWins : Manager<FirstWins> {};
struct NewestWinsManager : Manager<NewestWinsManager, true> {};

TEST_F(EngineTest, ManagersFirstWinsOrNewestWins) {
  FirstWins* first = FirstWins::GetOrCreate();
  EXPECT_EQ(first->gameObject()->name(), "FirstWins");
  EXPECT_EQ(FirstWins::GetOrCreate(), first);
  GameObject* dup = GameObject::Create("Dup");
  dup->AddComponent<FirstWins>();
  Ref<GameObject> dupRef(dup);
  Frames(1);
  EXPECT_FALSE(dupRef) << "a later duplicate destroys its own object";
  EXPECT_EQ(FirstWins::Instance(), first);

  NewestWinsManager* old = NewestWinsManager::GetOrCreate();
  Ref<GameObject> oldObj(old->gameObject());
  auto* newer = GameObject::Create("Newer")->AddComponent<NewestWinsManager>();
  Frames(1);
  EXPECT_FALSE(oldObj);
  EXPECT_EQ(NewestWinsManager::Instance(), newer);
  // With its holder destroyed the instance becomes null, and Instance, unlike GetOrCreate, makes
  // no new one.
  Destroy(newer->gameObject());
  Frames(1);
  EXPECT_EQ(NewestWinsManager::Instance(), nullptr);
}

// Loading the scene that is already active still tears it down and runs its builder again, hence
// two builds in all. The keeper survives as the same object, while the SceneObject found
// afterwards is a new one.
TEST_F(EngineTest, SceneLoadKeepsPersistentObjectsOnly) {
  int built = 0;
  SceneManager::Register("Main", [&] {
    ++built;
    GameObject::Create("SceneObject");
  });
  SceneManager::LoadSceneNow("Main");
  GameObject* keeper = GameObject::Create("Keeper");
  DontDestroyOnLoad(keeper);
  Ref<GameObject> first(GameObject::Find("SceneObject"));
  SceneManager::LoadScene("Main");
  EXPECT_TRUE(first) << "loading is deferred to the end of the frame";
  Frames(1);
  EXPECT_EQ(built, 2);
  EXPECT_FALSE(first);
  EXPECT_NE(GameObject::Find("SceneObject"), nullptr);
  EXPECT_EQ(GameObject::Find("Keeper"), keeper);
  EXPECT_EQ(SceneManager::activeScene(), "Main");
}

// Notifications arrive during the Notify call, with no frame run in between, and pass by the
// component on the inactive object.
TEST_F(EngineTest, ApplicationNotificationsReachActiveComponents) {
  struct Listener : Component {
    std::vector<std::string> got;
    void OnApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
    void OnApplicationFocus(bool f) override { got.push_back(f ? "focus" : "blur"); }
    void OnApplicationQuit() override { got.push_back("quit"); }
  };
  auto* on = GameObject::Create("On")->AddComponent<Listener>();
  GameObject* offObj = GameObject::Create("Off");
  auto* off = offObj->AddComponent<Listener>();
  offObj->SetActive(false);
  Engine::NotifyPause(true);
  Engine::NotifyFocus(false);
  Engine::NotifyQuit();
  EXPECT_EQ(on->got, (std::vector<std::string>{"pause", "blur", "quit"}));
  EXPECT_TRUE(off->got.empty());
}

// A test frame lasts 1/60 s, so 60 frames make one second. At scale 0 only the unscaled clock
// moves on, to 2. At scale 4, 15 frames add 15 / 60 * 4 = 1 scaled second. Frames count whatever
// the scale: 60 + 60 + 15 = 135.
TEST_F(EngineTest, ClockScalesAndFreezesAtTimeScaleZero) {
  Frames(60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-6);
  Time::SetTimeScale(0);
  Frames(60);
  EXPECT_NEAR(Time::time(), 1.0, 1e-6);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
  EXPECT_NEAR(Time::unscaledTime(), 2.0, 1e-6);
  Time::SetTimeScale(4);
  Frames(15);
  EXPECT_NEAR(Time::time(), 2.0, 1e-6);
  EXPECT_EQ(Time::frameCount(), 135);
}

}  // namespace
}  // namespace vd
