// TutorialManager: the first-visit guide, seven text cards over a running
// world.
//
// The world's delayed start asks it a second (scaled) after the world
// starts; unless it was completed or skipped before on this device (the
// stored setting "TutorialCompleted" = 1) or the run skips it, it builds its
// overlay "TutorialPanel" on the HUD canvas "GameCanvas" and, one frame
// later, shows the first card. Six cards advance on "下一步"; the controls
// card hides that button and waits until the interaction manager has a
// selected creature, then moves on a second later. "跳过引导" ends the guide
// on any card. Ending it (skip, or "下一步" on the last card) stores the
// setting and saves the settings at once, removes the overlay and asks the
// mission system, when the world has one, for a new mission (it announces
// the first open one).
//
// Only the content panel and its buttons catch presses: the rest of the
// overlay lets taps through to the world, which is how a creature can be
// tapped while the controls card waits.
//
// One per running world, on "TutorialManager"; it goes with the other world
// systems when the player leaves, taking its overlay and its waits with it
// and storing nothing, so an unfinished guide starts again from the first
// card on the next world start. A run nobody sits at (start numbers on the
// command line) counts the guide as done for itself only: SkipForThisRun.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/singleton.h"
#include "worlds/world_services.h"

namespace vd {

class Button;
class GameObject;
class RectTransform;
class Text;

enum class TutorialStep {
  Welcome = 0,
  IntroduceCreatures = 1,
  FoodChain = 2,
  DNASystem = 3,
  WorldManagement = 4,
  Controls = 5,
  FirstMission = 6,
  Complete = 7,  // the finished state; no card carries it
};

// The enumeration's own name ("Controls").
const char* TutorialStepName(TutorialStep step);

struct TutorialStepData {
  TutorialStep step = TutorialStep::Welcome;
  std::string title;    // the card's name; the title bar always reads "新手引导"
  std::string content;  // the text shown
  std::optional<std::string> targetUIPath;  // an element to highlight, by name or path
  bool requiresAction = false;              // waits for the player instead of showing "下一步"
  float delay = 0;                          // seconds before an action card starts checking
};

class TutorialManager : public Manager<TutorialManager>, public TutorialStarter {
 public:
  static constexpr const char* kCompletedKey = "TutorialCompleted";
  static constexpr float kActionFollowUp = 1;  // seconds from the action to the next card

  bool skipTutorial = false;
  bool tutorialCompleted = false;
  int currentStep = 0;
  Ref<GameObject> tutorialPanel;
  Ref<Text> tutorialText;
  Ref<Button> nextButton;
  Ref<Button> skipButton;
  Ref<GameObject> highlightMask;
  Ref<RectTransform> highlightArea;
  std::vector<TutorialStepData> tutorialSteps;

  // The seven cards, in order.
  static std::vector<TutorialStepData> DefaultSteps();

  // Every manager made from now on starts with skipTutorial set (or not);
  // nothing is stored. Reset with the game's state.
  static void SkipForThisRun(bool skip);

  bool ShouldShowTutorial() const { return !skipTutorial && !tutorialCompleted; }
  void StartTutorial();
  void StartTutorialIfDue() override;
  // Clears the stored completion: the next world start shows the guide again.
  void ResetTutorial();

  void ShowNextStep();
  void NextStep();      // "下一步"
  void SkipTutorial();  // "跳过引导"
  void CompleteTutorial();
  bool running() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void BuildOverlay(GameObject* canvas);
  void Highlight(const std::string& path);
  void StopWaiting();
  Routine FirstCard();
  Routine WaitForAction(TutorialStepData card);

  std::optional<RoutineId> routine_;
};

}  // namespace vd
