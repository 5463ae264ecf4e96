// SpriteList: the quads the engine hands to a backend, checked against a
// plain sort of the drawn renderers while renderers are made, pooled,
// reordered and destroyed; the corners of one quad; steady builds.
#include "platform/sprite_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "allocation_counter.h"
#include "platform/camera.h"
#include "platform/sprite_renderer.h"
#include "test_support.h"

namespace vd {
namespace {

class SpriteListTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition({0, 0, -10});
    camera = go->AddComponent<Camera>();
    camera->orthographicSize = 5;  // 108 pixels per unit on the 1920x1080 list
    for (int i = 0; i < 3; ++i) {
      auto t = Texture2D::Create(4, 4 + i);
      sprites.push_back(Sprite::Create(t, {0, 0, 4, 4 + i}, {0.5f, 0.5f}, 8));
    }
  }

  const DrawList& Build() {
    list.Clear(1920, 1080, Color32{0, 0, 0, 255});
    spriteList.Build(*camera, SpriteList::Options{}, list);
    return list;
  }

  // Each renderer is told apart by its tint: the id in red and green.
  static Color Tint(int id) {
    return Color(static_cast<float>(id & 255) / 255, static_cast<float>(id >> 8) / 255, 0, 1);
  }
  static int IdOf(Color32 c) { return c.r | (c.g << 8); }

  Camera* camera = nullptr;
  std::vector<std::shared_ptr<Sprite>> sprites;
  SpriteList spriteList;
  DrawList list;
};

TEST_F(SpriteListTest, QuadsComeInSortingOrderThenCreationOrderThroughChurn) {
  struct Made {
    SpriteRenderer* renderer;
    int id;
    bool onScreen;
  };
  std::vector<Made> made;
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int nextId = 1;
  auto create = [&] {
    GameObject* go = GameObject::Create("Sprite");
    const bool onScreen = pick(5) != 0;
    go->transform().SetPosition(
        {onScreen ? pick(140) * 0.1f - 7 : 40.0f + pick(10), pick(80) * 0.1f - 4});
    if (pick(4) == 0) go->SetActive(false);
    auto* r = go->AddComponent<SpriteRenderer>();
    // As the game does: the order is set once the renderer is enabled.
    r->sortingOrder = pick(6) - 2;
    r->sprite = pick(20) == 0 ? nullptr : sprites[static_cast<size_t>(pick(3))];
    r->color = Tint(nextId);
    made.push_back({r, nextId++, onScreen});
  };
  for (int i = 0; i < 300; ++i) create();

  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    for (int op = 0; op < 6; ++op) {
      Made& m = made[static_cast<size_t>(pick(static_cast<int>(made.size())))];
      switch (pick(8)) {
        case 0: create(); break;
        case 1:
        case 2: m.renderer->SetEnabled(!m.renderer->enabled()); break;  // pooled
        case 3: m.renderer->gameObject()->SetActive(!m.renderer->gameObject()->activeSelf()); break;
        case 4: m.renderer->sortingOrder = pick(6) - 2; break;
        case 5: m.renderer->sprite = sprites[static_cast<size_t>(pick(3))]; break;
        case 6:
          if (made.size() > 50) {
            Destroy(m.renderer->gameObject());
            Engine::FlushDestroyed();
            m = made.back();
            made.pop_back();
          }
          break;
        default: break;  // a frame with no change
      }
    }
    // The plain answer: every drawn renderer on screen, stably sorted.
    std::vector<const Made*> expected;
    for (const Made& m : made)
      if (m.renderer->isActiveAndEnabled() && m.renderer->sprite && m.onScreen)
        expected.push_back(&m);
    std::stable_sort(expected.begin(), expected.end(), [](const Made* a, const Made* b) {
      if (a->renderer->sortingOrder != b->renderer->sortingOrder)
        return a->renderer->sortingOrder < b->renderer->sortingOrder;
      return a->renderer->creationSerial() < b->renderer->creationSerial();
    });

    const DrawList& l = Build();
    ASSERT_EQ(l.quadCount(), expected.size());
    for (size_t q = 0; q < expected.size(); ++q)
      ASSERT_EQ(IdOf(l.vertices[q * 4].color), expected[q]->id) << "quad " << q;
    // Runs cover the quads in order, each one texture, none mergeable.
    uint32_t next = 0;
    for (size_t k = 0; k < l.runs.size(); ++k) {
      const DrawRun& run = l.runs[k];
      ASSERT_EQ(run.firstVertex, next);
      ASSERT_EQ(run.clip, -1);
      for (uint32_t q = run.firstVertex / 4; q < (run.firstVertex + run.vertexCount) / 4; ++q) {
        ASSERT_EQ(run.texture, expected[q]->renderer->sprite->texture.get());
      }
      if (k > 0) {
        ASSERT_NE(run.texture, l.runs[k - 1].texture);
      }
      next += run.vertexCount;
    }
    ASSERT_EQ(next, l.vertices.size());
  }
}

TEST_F(SpriteListTest, AQuadHasTheSpriteCornersTexelsAndTintInSurfacePixels) {
  // A 4x6 rectangle of an 8x8 texture at 2 texels a unit: 2 x 3 units, its
  // pivot a quarter in from the left, on an object at (1, 1) scaled by 2 in x.
  auto t = Texture2D::Create(8, 8);
  GameObject* go = GameObject::Create("Sprite");
  go->transform().SetPosition({1, 1});
  go->transform().SetLocalScale({2, 1, 1});
  auto* r = go->AddComponent<SpriteRenderer>();
  r->sprite = Sprite::Create(t, {2, 0, 4, 6}, {0.25f, 0.5f}, 2);
  r->color = Color(1, 0.5f, 0, 1);
  const DrawList& l = Build();
  ASSERT_EQ(l.quadCount(), 1u);
  // Surface pixels from the top-left: x = 960 + 108 * wx, y = 540 - 108 * wy.
  const float left = 960 + 108 * (1 - 1.0f), right = 960 + 108 * (1 + 3.0f);
  const float bottom = 540 - 108 * (1 - 1.5f), top = 540 - 108 * (1 + 1.5f);
  struct Corner {
    float x, y, u, v;
  };
  const Corner corners[] = {
      {left, bottom, 0.25f, 0}, {right, bottom, 0.75f, 0}, {right, top, 0.75f, 0.75f},
      {left, top, 0.25f, 0.75f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const DrawVertex& v = l.vertices[static_cast<size_t>(i)];
    EXPECT_FLOAT_EQ(v.x, corners[i].x);
    EXPECT_FLOAT_EQ(v.y, corners[i].y);
    EXPECT_FLOAT_EQ(v.u, corners[i].u);
    EXPECT_FLOAT_EQ(v.v, corners[i].v);
    EXPECT_EQ(v.color, (Color32{255, 128, 0, 255}));
  }
  ASSERT_EQ(l.runs.size(), 1u);
  EXPECT_EQ(l.runs[0].texture, t.get());
}

TEST_F(SpriteListTest, ASteadyBuildAllocatesNothing) {
  std::vector<Transform*> moving;
  for (int i = 0; i < 2000; ++i) {
    GameObject* go = GameObject::Create("Sprite");
    go->transform().SetPosition({(i % 100) * 0.3f - 15, (i / 100) * 0.3f - 3});
    go->transform().SetRotation(static_cast<float>(i % 7) * 10);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sprite = sprites[static_cast<size_t>(i % 3)];
    r->sortingOrder = i % 4;
    moving.push_back(&go->transform());
  }
  Build();
  Build();
  test::AllocationCounter count;
  for (int frame = 0; frame < 30; ++frame) {
    // Sprites move, wander off screen and back, and pooled ones come and go.
    for (size_t i = 0; i < moving.size(); i += 7)
      moving[i]->SetPosition(moving[i]->position() + Vector3{frame % 2 ? 20.0f : -20.0f, 0});
    moving[static_cast<size_t>(frame / 2 % 10)]->gameObject()->SetActive(frame % 2 == 1);
    Build();
  }
  EXPECT_EQ(count.allocations(), 0) << "heap allocations in 30 steady builds";
}

}  // namespace
}  // namespace vd
