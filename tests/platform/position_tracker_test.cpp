// A marked transform tells its tracker of every write of its position, once
// per write and from inside the write; nothing else tells it.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "test_support.h"

namespace vd {
namespace {

// Reads the position from inside the callback, so seenAt shows whether the new value was already
// in place when the tracker was told.
class Counting : public PositionTracker {
 public:
  int told = 0;
  Vector3 seenAt;
  void Moved(const Transform& t) override {
    ++told;
    seenAt = t.position();
  }
};

class PositionTracking : public test::EngineTest {};

// Each case performs its write twice, first on a marked transform and then on the same one
// unmarked. The parent is moved and rotated so that its own placement enters into the reparenting
// cases.
TEST_F(PositionTracking, EveryWriteOfAMarkedPositionIsToldOnceAndNothingElseIs) {
  struct Case {
    const char* what;
    std::function<void(Transform& t, Transform& parent)> write;
    int told;
  };
  const Case cases[] = {
      {"set position",
       [](Transform& t, Transform&) {
         t.SetPosition({1, 2, 0});
       },
       1},
      {"set local position",
       [](Transform& t, Transform&) {
         t.SetLocalPosition({-3, 1, 0});
       },
       1},
      {"new parent, world position stays",
       [](Transform& t, Transform& parent) { t.SetParent(&parent); }, 1},
      {"new parent, local values stay",
       [](Transform& t, Transform& parent) { t.SetParent(&parent, false); }, 1},
      {"back to the root",
       [](Transform& t, Transform& parent) {
         // Both calls change the parent, so each one counts as a write of its own.
         t.SetParent(&parent, false);
         t.SetParent(nullptr, false);
       },
       2},
      {"the parent it already has", [](Transform& t, Transform&) { t.SetParent(nullptr); }, 0},
      {"rotation and scale",
       [](Transform& t, Transform&) {
         t.SetRotation(30);
         t.SetLocalScale({2, 2, 1});
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* parent = GameObject::Create("Parent");
    parent->transform().SetPosition({5, 5, 0});
    parent->transform().SetRotation(90);
    GameObject* go = GameObject::Create("Marked");
    go->transform().SetPosition({0.5f, 0, 0});
    Counting tracker;
    // The 7 is only a value to find again: trackedPlace() must still return it after the writes.
    go->transform().SetTracking(&tracker, 7);
    // The counter is shared by all transforms and never reset here, so only the difference across
    // the write means anything.
    const uint64_t counted = Transform::CountedMoves();
    c.write(go->transform(), parent->transform());
    EXPECT_EQ(tracker.told, c.told);
    // With nothing told, seenAt was never filled in and there is no position to compare.
    if (c.told) {
      EXPECT_EQ(tracker.seenAt, go->transform().position()) << "told after the write";
    }
#ifndef NDEBUG
    EXPECT_EQ(Transform::CountedMoves() - counted, static_cast<uint64_t>(c.told));
#else
    EXPECT_EQ(Transform::CountedMoves(), counted) << "release builds count nothing";
#endif
    EXPECT_EQ(go->transform().trackedPlace(), 7);

    // Unmarked, the same writes tell nobody and count nothing.
    go->transform().SetTracking(nullptr, -1);
    go->transform().SetParent(nullptr, false);
    const uint64_t before = Transform::CountedMoves();
    c.write(go->transform(), parent->transform());
    EXPECT_EQ(tracker.told, c.told);
    EXPECT_EQ(Transform::CountedMoves(), before);
  }
}

}  // namespace
}  // namespace vd
