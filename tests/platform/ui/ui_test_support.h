// A UI fixture: a clean engine with the input snapshot hook installed, a
// 1920x1080 screen, an event system and a canvas scaled from 1920x1080,
// plus helpers that feed a finger or the mouse through Input.
#pragma once

#include <string>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "test_support.h"
#include "ui_common/ui_common.h"

namespace vd::test {

class UITest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    UI::EnsureEventSystem();
    canvas = UI::CreateCanvas("Canvas", 0, 0.5f);
  }
  GameObject* Box(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 pos,
                  Vector2 size, Color c = Color::white()) {
    GameObject* go = UI::CreateObject(name, parent);
    UI::SetAnchored(go, anchor, pos, size);
    UI::AddImage(go, c);
    return go;
  }
  Button* MakeButton(const std::string& name, GameObject* parent, Vector2 pos, int* clicks) {
    GameObject* go = Box(name, parent, {0, 0}, pos, {100, 50});
    auto* b = go->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  // A finger: down, optional moves (one frame each), up; then one frame.
  void Press(Vector2 p, int finger = 0) {
    Input::FeedTouch(finger, TouchPhase::Began, p);
    Frames(1);
  }
  void MoveTo(Vector2 p, int finger = 0) {
    Input::FeedTouch(finger, TouchPhase::Moved, p);
    Frames(1);
  }
  void Release(Vector2 p, int finger = 0) {
    Input::FeedTouch(finger, TouchPhase::Ended, p);
    Frames(1);
  }
  void Tap(Vector2 p) {
    Press(p);
    Release(p);
  }
  void Drag(Vector2 from, Vector2 to, int steps) {
    Press(from);
    for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
    Release(to);
  }

  Canvas* canvas = nullptr;
};

}  // namespace vd::test
