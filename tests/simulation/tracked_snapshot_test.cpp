// A tracked snapshot over plain objects: whatever writes the positions
// (steps, jumps, local writes, new parents either way) and however the list
// changes (appends, swap-removals, exclusions, destruction), nobody reports
// a move and the grid still answers as the plain scan does.
#include "simulation/tracked_snapshot.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "test_support.h"

namespace vd {
namespace {

class Seeded {
 public:
  explicit Seeded(uint32_t seed) : rng_(seed) {}
  float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  Vector3 Point(float half) { return {Range(-half, half), Range(-half, half), 0}; }

 private:
  std::mt19937 rng_;
};

// Objects carry their kind in their name ("k0".."k2"), so a search's
// accept can honour its kind mask as the game's searches do.
uint8_t KindOf(const GameObject& go) {
  return static_cast<uint8_t>(1u << (go.name()[1] - '0'));
}

GameObject* Make(Seeded& rnd, float half) {
  // Built by appending: GCC 12 at -O3 warns falsely about "k" + std::string.
  std::string name = "k";
  name += std::to_string(rnd.Below(3));
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(rnd.Point(half));
  return go;
}

class Tracked : public test::EngineTest {};

TEST_F(Tracked, AnswersAsTheScanWhateverWritesThePositions) {
  struct Case {
    int objects;
    float half;  // objects spread over [-half, half]^2
    const char* what;
  };
  const Case cases[] = {
      {1, 5, "a single object"},
      {200, 20, "a field"},
      {400, 1.5f, "a crowd, with full cells"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seeded rnd(static_cast<uint32_t>(c.objects + 5));
    // A parent that stands still, turned and scaled, so local and world
    // positions differ.
    GameObject* holder = GameObject::Create("Holder");
    holder->transform().SetPosition({2, -1, 0});
    holder->transform().SetRotation(30);
    holder->transform().SetLocalScale({2, 2, 1});
    TrackedSnapshot<GameObject> snap;
    for (int i = 0; i < c.objects; ++i) {
      GameObject* go = Make(rnd, c.half);
      if (i % 5 == 0) go->transform().SetParent(&holder->transform());
      snap.Append(*go, KindOf(*go));
    }
    int checked = 0, found = 0;
    for (int round = 0; round < 400; ++round) {
      const int places = static_cast<int>(snap.places());
      const int p = places ? rnd.Below(places) : 0;
      GameObject* go = places ? snap.stored()[static_cast<size_t>(p)].Get() : nullptr;
      Transform* t = go ? &go->transform() : nullptr;
      switch (rnd.Below(10)) {
        case 0:
        case 1:  // a step, as creatures walk
          if (t)
            t->SetPosition(t->position() +
                           Vector3{rnd.Range(-0.3f, 0.3f), rnd.Range(-0.3f, 0.3f), 0});
          break;
        case 2:  // a jump, as the pool puts objects back
          if (t) t->SetPosition(rnd.Point(c.half * 3));
          break;
        case 3:
          if (t) t->SetLocalPosition(rnd.Point(c.half));
          break;
        case 4:  // a new parent, as fruit leave their tree
          if (t) t->SetParent(t->parent() ? nullptr : &holder->transform(), rnd.Below(2) == 0);
          break;
        case 5:
          if (places) {
            snap.RemoveAt(p);
            if (t) {
              EXPECT_EQ(t->tracker(), nullptr) << "a removed object is let go of";
            }
          }
          break;
        case 6:
          if (places) snap.Exclude(p);
          break;
        case 7: {
          GameObject* added = Make(rnd, c.half * 2);
          snap.Append(*added, KindOf(*added));
          break;
        }
        case 8:
          if (go) Destroy(go);
          Frames(1);
          go = nullptr;
          t = nullptr;
          break;
        default:
          Frames(1);
          break;
      }
      for (int q = 0; q < 4; ++q) {
        const Vector3 from = q == 0 && t ? t->position() : rnd.Point(c.half * 2);
        const float radius = q % 2 ? 1e6f : rnd.Range(0.01f, c.half);
        const uint32_t kinds = q < 2 ? 7u : (1u << rnd.Below(3)) | (1u << rnd.Below(3));
        auto accept = [kinds](const GameObject& g) { return (KindOf(g) & kinds) != 0; };
        ASSERT_TRUE(snap.Validate(from, radius, accept, kinds)) << "round " << round;
        const int want = NearestByScan(snap.Entries(), from, radius, accept);
        ASSERT_EQ(snap.Nearest(from, radius, accept, kinds), want) << "round " << round;
        ++checked;
        found += want >= 0;
      }
    }
    EXPECT_GT(found, checked / 4) << "the searches must find things to compare";
  }
}

TEST_F(Tracked, SearchesByKindPassOverObjectsDestroyedWhileListed) {
  // The searches that go by the places alone never resolve a handle, so a
  // destroyed object must leave the filing when its handle stops resolving:
  // at the end-of-frame flush, not at the next listing.
  Seeded rnd(21);
  TrackedSnapshot<GameObject> snap;
  std::vector<Ref<GameObject>> listed;
  for (int i = 0; i < 300; ++i) {
    GameObject* go = Make(rnd, 15);
    snap.Append(*go, KindOf(*go));
    listed.emplace_back(go);
  }
  // Kind 2 (bit 4) is asked of: only those east of the middle are taken.
  auto accept = [](const GameObject& g) { return KindOf(g) != 4 || g.transform().position().x > 0; };
  int checked = 0, found = 0, destroyed = 0;
  auto compare = [&](const char* when) {
    for (int q = 0; q < 20; ++q) {
      const Vector3 from = rnd.Point(18);
      const float radius = q % 2 ? 1e6f : rnd.Range(0.5f, 8.0f);
      const uint32_t kinds = (1u << rnd.Below(3)) | (1u << rnd.Below(3));
      auto within = [&](const GameObject& g) { return (KindOf(g) & kinds) && accept(g); };
      const int want = NearestByScan(snap.Entries(), from, radius, within);
      ASSERT_EQ(snap.NearestOfKinds(from, radius, kinds, 4u, within), want) << when;
      ++checked;
      found += want >= 0;
    }
  };
  for (int round = 0; round < 60; ++round) {
    // Some are destroyed near where the searches look, one walks.
    for (int k = 0; k < 3; ++k) {
      GameObject* go = listed[static_cast<size_t>(rnd.Below(300))].Get();
      if (go && !go->destroyPending()) {
        Destroy(go);
        ++destroyed;
      }
    }
    if (GameObject* go = listed[static_cast<size_t>(rnd.Below(300))].Get())
      go->transform().SetPosition(go->transform().position() + Vector3{0.2f, -0.1f, 0});
    compare("marked for destruction, still there");
    Frames(1);
    compare("after the flush");
  }
  size_t gone = 0;
  for (size_t p = 0; p < snap.places(); ++p)
    if (!snap.stored()[p].Get()) {
      ++gone;
      EXPECT_EQ(snap.KindAt(p), 0) << "a gone object is filed no more";
    }
  EXPECT_EQ(snap.entries(), 300u) << "its place stays an entry, as the scan counts it";
  EXPECT_GT(gone, 100u);
  EXPECT_EQ(gone, static_cast<size_t>(destroyed));
  EXPECT_GT(found, checked / 2) << "the searches must find things to compare";
}

TEST_F(Tracked, ValidateCatchesAPositionItWasNotToldOf) {
  // A parent's moves are not told to its children's tracker (marked
  // transforms hang from parents that stand still): the one way left for a
  // listed position to change unseen, and Validate must see it.
  GameObject* holder = GameObject::Create("Holder");
  Seeded rnd(3);
  TrackedSnapshot<GameObject> snap;
  for (int i = 0; i < 50; ++i) {
    GameObject* go = Make(rnd, 10);
    if (i == 0) go->transform().SetParent(&holder->transform());
    snap.Append(*go, 1);
  }
  auto any = [](const GameObject&) { return true; };
  ASSERT_TRUE(snap.Validate({0, 0, 0}, 100, any));
  holder->transform().SetPosition({40, 0, 0});
  EXPECT_FALSE(snap.Validate({40, 0, 0}, 100, any));
}

TEST_F(Tracked, MarksGoWithTheListing) {
  GameObject* a = GameObject::Create("k0");
  GameObject* b = GameObject::Create("k0");
  GameObject* c = GameObject::Create("k0");
  {
    TrackedSnapshot<GameObject> snap;
    for (GameObject* go : {a, b, c}) snap.Append(*go, 1);
    snap.RemoveAt(0);
    EXPECT_EQ(a->transform().tracker(), nullptr);
    EXPECT_TRUE(snap.Lists(c->transform())) << "the last object takes the removed place";
    EXPECT_EQ(c->transform().trackedPlace(), 0);
    // Listing afresh lets go of what is not listed again.
    snap.Clear();
    snap.Append(*c, 1);
    EXPECT_EQ(b->transform().tracker(), nullptr);
    EXPECT_TRUE(snap.Lists(c->transform()));
    Destroy(a);
    Frames(1);
  }
  EXPECT_EQ(c->transform().tracker(), nullptr)
      << "a snapshot that goes away unmarks what it listed";
  // A write now tells nobody (a leftover mark would call the gone snapshot).
  c->transform().SetPosition({1, 1, 0});
  TrackedSnapshot<GameObject> again;
  again.Append(*c, 1);
  c->transform().SetPosition({2, 0, 0});
  EXPECT_EQ(again.Nearest({2, 0, 0}, 0.5f, [](const GameObject&) { return true; }), 0);
}

}  // namespace
}  // namespace vd
