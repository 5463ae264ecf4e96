// Driving screens from tests the way a finger does: a tap at a point, a tap
// on the centre of a UI object found by its path, and the text of a label.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace vd::test {

// A finger down for one frame and up the next.
inline void TapAt(Vector2 p) {
  Input::FeedTouch(0, TouchPhase::Began, p);
  Engine::Step();
  Input::FeedTouch(0, TouchPhase::Ended, p);
  Engine::Step();
}

// A tap on the centre of the object at `path`; a missing object fails the test.
inline void TapObject(const std::string& path) {
  GameObject* go = GameObject::Find(path);
  ASSERT_NE(go, nullptr) << path;
  Canvas::ForceUpdateCanvases();
  TapAt(go->GetComponent<RectTransform>()->screenRect().center());
}

// The label's text, or a marker naming what is missing.
inline std::string TextOf(const std::string& path) {
  GameObject* go = GameObject::Find(path);
  Text* t = go ? go->GetComponent<Text>() : nullptr;
  return t ? t->text : "<missing " + path + ">";
}

}  // namespace vd::test
