// A running world's camera and interaction layer without the HUD: the main
// camera with its controller, the in-world canvas, the three interaction
// managers and a seeded world of creatures.
#pragma once

#include <cmath>
#include <vector>

#include "interaction/adaptive_movement.h"
#include "interaction/camera_rig.h"
#include "interaction/creature_selector.h"
#include "interaction/interaction_manager.h"
#include "interaction/logarithmic_zoom.h"
#include "interaction/mobile_input_handler.h"
#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/sim_fixture.h"
#include "simulation/world_camera.h"
#include "ui/game_ui.h"
#include "ui_common/ui_common.h"

namespace vd::test {

// The three interaction managers, as a world start makes them.
inline void MakeInteractionManagers() {
  GameObject::Create("InteractionManager")->AddComponent<InteractionManager>();
  GameObject::Create("CreatureSelector")->AddComponent<CreatureSelector>();
  GameObject::Create("MobileInputHandler")->AddComponent<MobileInputHandler>();
}

class CameraControlTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
  }

  // The camera as a world start leaves it, after its first frame: the
  // world's registry exists (so the surroundings generator stands by).
  static Camera& MakeCamera() {
    CreatureManager::GetOrCreate();
    Camera& cam = WorldCamera::GetOrCreateMain();
    WorldCamera::SetStartView(cam);
    cam.gameObject()->AddComponent<UnifiedCameraController>();
    Frames(1);
    return cam;
  }
  // Camera, canvas, managers and `perSpecies` creatures of each species in a
  // 40 by 30 world; the creatures stand still unless `wander`.
  static Camera& MakeLiveWorld(int perSpecies, bool wander = false) {
    SimTest::MakeWorld(40, 30);
    UI::CreateCanvas(GameUI::kCanvasName, 100, 0);
    UI::EnsureEventSystem();
    CreatureManager::GetOrCreate()->SpawnInitialCreatures(perSpecies, perSpecies, perSpecies, 0);
    if (!wander)
      for (Creature* c : FindObjectsOfType<Creature>()) c->SetEnabled(false);
    Camera& cam = MakeCamera();
    MakeInteractionManagers();
    // The creature snapshot is first built after half a second.
    Seconds(0.6);
    return cam;
  }

  static UnifiedCameraController& Controller() {
    return *Camera::main()->GetComponent<UnifiedCameraController>();
  }
  static AdaptiveMovement& Movement() { return *Camera::main()->GetComponent<AdaptiveMovement>(); }
  static LogarithmicZoom& Zoom() { return *Camera::main()->GetComponent<LogarithmicZoom>(); }
  static Vector2 CameraXY() {
    Vector3 p = Camera::main()->transform().position();
    return {p.x, p.y};
  }
  static Vector2 OnScreen(const Creature& c) {
    Vector3 s = Camera::main()->WorldToScreenPoint(c.transform().position());
    return {s.x, s.y};
  }
  // One finger down, `frames` frames held (moving linearly to `to`), lifted.
  static void Finger(Vector2 from, Vector2 to, int frames) {
    Input::FeedTouch(0, TouchPhase::Began, from);
    Frames(1);
    for (int f = 1; f <= frames; ++f) {
      Vector2 p = from + (to - from) * (static_cast<float>(f) / static_cast<float>(frames));
      Input::FeedTouch(0, from == to ? TouchPhase::Stationary : TouchPhase::Moved, p);
      Frames(1);
    }
    Input::FeedTouch(0, TouchPhase::Ended, to);
    Frames(1);
  }
  static void TapAt(Vector2 p) { Finger(p, p, 0); }
  static void Key(KeyCode k) {
    Input::FeedKey(k, true);
    Frames(1);
    Input::FeedKey(k, false);
    Frames(1);
  }
};

// Camera motion sampled frame by frame. A jump is a frame whose step differs
// from the step before it by more than `limit` of the view's half height: a
// glide changes its step a little each frame, a jump all at once.
struct MotionTrace {
  std::vector<Vector2> positions;
  std::vector<float> levels;  // zoom levels
  void Sample() {
    Camera* cam = Camera::main();
    Vector3 p = cam->transform().position();
    positions.push_back({p.x, p.y});
    levels.push_back(std::log10(cam->orthographicSize));
  }
  // The largest change of the per-frame step, in half heights of the view.
  float WorstStepChange() const {
    float worst = 0;
    for (size_t i = 2; i < positions.size(); ++i) {
      Vector2 a = positions[i - 1] - positions[i - 2];
      Vector2 b = positions[i] - positions[i - 1];
      float size = std::pow(10.0f, levels[i]);
      worst = std::max(worst, (b - a).magnitude() / size);
    }
    return worst;
  }
  float WorstLevelStepChange() const {
    float worst = 0;
    for (size_t i = 2; i < levels.size(); ++i)
      worst = std::max(worst, std::fabs((levels[i] - levels[i - 1]) - (levels[i - 1] - levels[i - 2])));
    return worst;
  }
  float Travel() const {
    float t = 0;
    for (size_t i = 1; i < positions.size(); ++i) t += (positions[i] - positions[i - 1]).magnitude();
    return t;
  }
};

}  // namespace vd::test
