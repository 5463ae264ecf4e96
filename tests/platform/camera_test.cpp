// Camera: world <-> screen conversions at several screen sizes and aspects.
#include "platform/camera.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "test_support.h"

namespace vd {
namespace {

using CameraTest = test::EngineTest;

// The expected rectangle is worked out from the camera's own numbers, with orthographicSize as
// half the visible height, and each point is then converted both ways. At 1920x1080 and size 5 the
// aspect is 1.778 and halfW 8.889, so screen (0, 0) is world (-8.889, -5).
TEST_F(CameraTest, ScreenEdgesMapToTheVisibleWorldRectangle) {
  struct Case {
    int w, h;
    float size;
    Vector3 camPos;
  };
  const Case cases[] = {
      {1920, 1080, 5, {0, 0, -10}},  {1280, 720, 5, {3, -2, -10}},
      {1080, 1920, 8, {-4, 7, -10}}, {2400, 1080, 12.5f, {1, 1, -10}},
      {800, 600, 2, {100, 50, -10}}, {1, 1, 5, {0, 0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " size " << c.size);
    Screen::SetSize(c.w, c.h);
    GameObject* go = GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->transform().SetPosition(c.camPos);
    auto* cam = go->AddComponent<Camera>();
    cam->orthographicSize = c.size;
    ASSERT_EQ(Camera::main(), cam);

    const float aspect = static_cast<float>(c.w) / c.h;
    EXPECT_FLOAT_EQ(cam->aspect(), aspect);
    EXPECT_FLOAT_EQ(cam->UnitsPerPixel(), 2 * c.size / c.h);
    const float halfW = c.size * aspect;
    // Float error grows with the coordinates, so the tolerance scales with the farthest x: about
    // 0.103 for the camera at x = 100, and never below 0.001.
    const float tol = 1e-3f * std::max(1.0f, std::abs(c.camPos.x) + halfW);
    struct Corner {
      Vector2 screen;
      Vector2 world;
    };
    const Corner corners[] = {
        {{0, 0}, {c.camPos.x - halfW, c.camPos.y - c.size}},
        {{static_cast<float>(c.w), static_cast<float>(c.h)},
         {c.camPos.x + halfW, c.camPos.y + c.size}},
        {{c.w / 2.0f, c.h / 2.0f}, {c.camPos.x, c.camPos.y}},
        {{0, static_cast<float>(c.h)}, {c.camPos.x - halfW, c.camPos.y + c.size}},
    };
    for (const Corner& k : corners) {
      Vector3 w = cam->ScreenToWorldPoint(Vector3{k.screen.x, k.screen.y, 10});
      EXPECT_NEAR(w.x, k.world.x, tol);
      EXPECT_NEAR(w.y, k.world.y, tol);
      EXPECT_NEAR(w.z, c.camPos.z + 10, 1e-4f);  // z is the distance in front of the camera
      // The world point lies on z = 0, the plane the conversion above lands on, since every camera
      // sits at z = -10.
      Vector3 s = cam->WorldToScreenPoint(Vector3{k.world.x, k.world.y, 0});
      EXPECT_NEAR(s.x, k.screen.x, 1e-2f);
      EXPECT_NEAR(s.y, k.screen.y, 1e-2f);
      EXPECT_NEAR(s.z, -c.camPos.z, 1e-4f);
    }
    // The flush completes the destruction before the next case, whose check of Camera::main()
    // expects its own camera and not this one.
    Destroy(go);
    Engine::FlushDestroyed();
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOnATaggedActiveObject) {
  EXPECT_EQ(Camera::main(), nullptr);
  // This camera stays enabled to the end, so each null below also shows that an untagged camera is
  // no fallback.
  GameObject* untagged = GameObject::Create("Other");
  untagged->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), nullptr);
  GameObject* a = GameObject::Create("A");
  a->SetTag("MainCamera");
  auto* ca = a->AddComponent<Camera>();
  GameObject* b = GameObject::Create("B");
  b->SetTag("MainCamera");
  auto* cb = b->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), ca);
  ca->SetEnabled(false);
  EXPECT_EQ(Camera::main(), cb);
  // Here cb itself stays enabled; its inactive object alone rules it out.
  b->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace vd
