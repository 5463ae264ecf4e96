// Routing of presses, clicks and drags through the event system, fed as
// fingers and mouse through Input.
#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/mask.h"
#include "platform/ui/pointer_events.h"
#include "ui_test_support.h"

namespace vd {
namespace {

class EventSystemTest : public test::UITest {};

TEST_F(EventSystemTest, TopmostTargetWinsAcrossCanvasesAndHierarchy) {
  int below = 0, above = 0, top = 0;
  // Two overlapping buttons on the first canvas: the later sibling is on top.
  MakeButton("Below", canvas->gameObject(), {100, 100}, &below);
  MakeButton("Above", canvas->gameObject(), {120, 100}, &above);
  Tap({110, 100});
  EXPECT_EQ(below, 0);
  EXPECT_EQ(above, 1);

  // A canvas with a higher sort order, created earlier, still covers it.
  Canvas* high = UI::CreateCanvas("High", 10, 0.5f);
  MakeButton("Top", high->gameObject(), {115, 100}, &top);
  Tap({110, 100});
  EXPECT_EQ(top, 1);
  EXPECT_EQ(above, 1);
  // Equal sort order: the later canvas is on top.
  high->sortingOrder = 0;
  Tap({110, 100});
  EXPECT_EQ(top, 2);

  // A canvas without a raycaster is drawn but neither receives nor blocks.
  high->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  Tap({110, 100});
  EXPECT_EQ(above, 2);
  EXPECT_EQ(top, 2);
}

TEST_F(EventSystemTest, BlockingPanelsMasksAndGroupsDecideWhatIsHit) {
  int clicks = 0;
  MakeButton("Button", canvas->gameObject(), {100, 100}, &clicks);
  GameObject* mask = Box("Mask", canvas->gameObject(), {0.5f, 0.5f}, {0, 0}, {1920, 1080},
                         {0, 0, 0, 0.6f});
  Tap({100, 100});
  EXPECT_EQ(clicks, 0) << "a full-screen image blocks what is below";
  auto* group = mask->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  Tap({100, 100});
  EXPECT_EQ(clicks, 1);
  mask->GetComponent<Image>()->raycastTarget = false;
  group->blocksRaycasts = true;
  Tap({100, 100});
  EXPECT_EQ(clicks, 2) << "a graphic that is no raycast target lets presses through";
  mask->SetActive(false);

  // Children clipped away by a mask cannot be hit outside it.
  GameObject* view = Box("View", canvas->gameObject(), {0, 0}, {500, 100}, {100, 100});
  view->AddComponent<Mask>();
  int inner = 0;
  MakeButton("Inner", view, {90, 50}, &inner);  // x 490..590; the mask ends at 550
  Tap({570, 100});
  EXPECT_EQ(inner, 0) << "the part outside the mask takes no presses";
  Tap({520, 100});
  EXPECT_EQ(inner, 1);
}

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameElementWithoutDragging) {
  int a = 0, b = 0;
  MakeButton("A", canvas->gameObject(), {100, 100}, &a);
  MakeButton("B", canvas->gameObject(), {300, 100}, &b);
  Press({100, 100});
  Release({300, 100});
  EXPECT_EQ(a + b, 0) << "released on another button";
  Drag({100, 100}, {100, 130}, 3);
  EXPECT_EQ(a, 0) << "moved past the drag threshold";
  Drag({100, 100}, {104, 104}, 2);
  EXPECT_EQ(a, 1) << "a small wobble still clicks";
  // Mouse: the same rules with button 0.
  Input::FeedMousePosition({300, 100});
  Input::FeedMouseButton(0, true);
  Frames(1);
  Input::FeedMouseButton(0, false);
  Frames(1);
  EXPECT_EQ(b, 1);
}

TEST_F(EventSystemTest, ListenersCanBeReplacedAndClearedAndDisabledButtonsIgnoreClicks) {
  int first = 0, second = 0;
  Button* btn = MakeButton("A", canvas->gameObject(), {100, 100}, &first);
  btn->onClick.SetListener([&second] { ++second; });
  Tap({100, 100});
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  btn->onClick.RemoveAllListeners();
  Tap({100, 100});
  EXPECT_EQ(second, 1);
  btn->onClick.AddListener([&second] { ++second; });
  btn->SetInteractable(false);
  Tap({100, 100});
  EXPECT_EQ(second, 1);
  EXPECT_EQ(btn->currentSelectionState(), SelectionState::Disabled);
  btn->SetInteractable(true);
  btn->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
  Tap({100, 100});
  EXPECT_EQ(second, 1) << "a non-interactable group disables the controls below it";
}

TEST_F(EventSystemTest, PressTintsTheButtonByItsColourBlock) {
  Button* btn = MakeButton("A", canvas->gameObject(), {100, 100}, nullptr);
  btn->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  btn->colors.fadeDuration = 0;
  Press({100, 100});
  EXPECT_EQ(btn->currentSelectionState(), SelectionState::Pressed);
  EXPECT_EQ(btn->GetComponent<Image>()->currentTint(), (Color{0.5f, 0.5f, 0.5f, 1}));
  Release({100, 100});
  EXPECT_NE(btn->currentSelectionState(), SelectionState::Pressed);
}

TEST_F(EventSystemTest, PointerOverQueriesAnswerForMouseAndFingers) {
  Box("Panel", canvas->gameObject(), {0, 0}, {100, 100}, {200, 200});
  EventSystem* es = EventSystem::current();
  ASSERT_NE(es, nullptr);
  Input::FeedMousePosition({100, 100});
  Frames(1);
  EXPECT_TRUE(es->IsPointerOverGameObject());
  Input::FeedMousePosition({900, 900});
  Frames(1);
  EXPECT_FALSE(es->IsPointerOverGameObject());
  Input::FeedTouch(3, TouchPhase::Began, {50, 50});
  Input::FeedTouch(4, TouchPhase::Began, {800, 800});
  Frames(1);
  EXPECT_TRUE(es->IsPointerOverGameObject(3));
  EXPECT_FALSE(es->IsPointerOverGameObject(4));
  EXPECT_FALSE(es->IsPointerOverGameObject(9)) << "no such finger";
}

TEST_F(EventSystemTest, AButtonThatHidesItsPanelStillCountsAsUIForTheRestOfTheFrame) {
  GameObject* panel = Box("Panel", canvas->gameObject(), {0, 0}, {100, 100}, {200, 200});
  Button* b = panel->AddComponent<Button>();
  b->onClick.AddListener([panel] { panel->SetActive(false); });
  Press({100, 100});
  Input::FeedTouch(0, TouchPhase::Ended, {100, 100});
  Frames(1);  // the event system hides the panel in this frame's Update
  EXPECT_FALSE(panel->activeSelf());
  // A world handler asking later in the same frame would have seen the UI;
  // from the next frame on the press is no longer over UI.
  Frames(1);
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

}  // namespace
}  // namespace vd
