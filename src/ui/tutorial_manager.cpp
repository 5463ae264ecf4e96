// TutorialManager: the cards, the overlay, the action wait and completion.
#include "ui/tutorial_manager.h"

#include "interaction/interaction_manager.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/mission_system.h"
#include "simulation/creature.h"
#include "simulation/simulation_context.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd {
namespace {

// Whether this run counts the guide as done without storing it.
struct TutorialRun {
  bool skip = false;
};

constexpr Color kMaskColor{0, 0, 0, 0.7f};
constexpr Color kPanelColor{0.1f, 0.1f, 0.1f, 0.95f};
constexpr Color kButtonColor{0.2f, 0.6f, 0.9f, 1};
constexpr Vector2 kPanelSize{800, 400};
constexpr Vector2 kButtonSize{150, 50};
constexpr Vector2 kHighlightSize{200, 100};
// Added once to the full width and height, so the frame stands out 10 on each side of the target.
constexpr float kHighlightMargin = 20;
// The card text: 18 with 1.3 line spacing. The longest cards run to eight
// lines, 272 high at that size, so the text reaches 30 from the panel's
// bottom (the buttons hang below the panel, not inside it) instead of 80,
// which left 240. Should another font still not fit, the text steps down
// rather than losing its last lines.
constexpr int kCardFontSize = 18;
constexpr int kSmallestCardFont = 12;
constexpr float kTextInsetSides = 40;
constexpr float kTextInsetTop = 80;
// With the panel 400 high, insets of 80 and 30 leave 290 for the text, enough for the 272 of the
// longest cards.
constexpr float kTextInsetBottom = 30;

// Anchored at the middle of the panel's bottom edge. A y of -25 puts the top of a button 50 high
// exactly on that edge, and x values of 100 and -100 leave 50 between two buttons 150 wide.
Button* AddCardButton(GameObject* panel, const char* name, const char* label, Vector2 position) {
  GameObject* go = UI::CreateObject(name, panel);
  UI::SetAnchored(go, {0.5f, 0}, position, kButtonSize);
  UI::AddImage(go, kButtonColor);
  auto* button = go->AddComponent<Button>();
  UI::CreateLabel(go, "Text", label, 16, Color::white());
  return button;
}

// A card without a highlight or an extra delay.
TutorialStepData Card(TutorialStep step, const char* title, const char* content,
                      bool requiresAction = false) {
  TutorialStepData card;
  card.step = step;
  card.title = title;
  card.content = content;
  card.requiresAction = requiresAction;
  return card;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a step added
// without a name; the "?" answers values outside the enum.
const char* TutorialStepName(TutorialStep step) {
  switch (step) {
    case TutorialStep::Welcome:
      return "Welcome";
    case TutorialStep::IntroduceCreatures:
      return "IntroduceCreatures";
    case TutorialStep::FoodChain:
      return "FoodChain";
    case TutorialStep::DNASystem:
      return "DNASystem";
    case TutorialStep::WorldManagement:
      return "WorldManagement";
    case TutorialStep::Controls:
      return "Controls";
    case TutorialStep::FirstMission:
      return "FirstMission";
    case TutorialStep::Complete:
      return "Complete";
  }
  return "?";
}

// The vector's order is the order of the guide, and currentStep indexes it from 0. Controls, at
// index 5, is the only card that waits for an action. Complete has no card: the guide ends when
// the index reaches 7, the number of cards.
std::vector<TutorialStepData> TutorialManager::DefaultSteps() {
  return {
      Card(TutorialStep::Welcome, "欢迎来到Verdalis",
           "在这个生态模拟游戏中，你需要维持不同生物种群之间的平衡。让我来教你基本操作。"),
      Card(TutorialStep::IntroduceCreatures, "认识三种生物",
           "游戏中有三种生物：\n\n"
           "• 红色生物 - 肉食性，会捕猎其他生物\n"
           "• 绿色生物 - 草食性，吃树上的果实\n"
           "• 黄色生物 - 卵食性，吃其他生物的蛋\n\n"
           "每种生物都有其独特的生存方式。"),
      Card(TutorialStep::FoodChain, "食物链关系",
           "生物之间形成了食物链：\n\n"
           "• 红色生物捕食绿色和黄色生物\n"
           "• 绿色生物吃果实维生\n"
           "• 黄色生物吃蛋，控制种群增长\n\n"
           "保持食物链平衡是游戏的核心！"),
      Card(TutorialStep::DNASystem, "DNA升级系统",
           "每个生物每秒产生0.1 DNA。你可以用DNA升级生物属性：\n\n"
           "• 速度 - 提高移动速度\n"
           "• 生命 - 增加最大生命值\n"
           "• 攻击 - 增强红色生物的伤害\n"
           "• 繁殖 - 提高繁殖概率\n\n"
           "稍后你可以点击左上角的'属性'按钮查看升级面板。"),
      Card(TutorialStep::WorldManagement, "世界管理",
           "你可以创建多个世界：\n\n"
           "• 每个世界有独立的生态系统\n"
           "• DNA资源各世界独立\n"
           "• 钻石是全局资源，用于创建新世界\n\n"
           "不同大小的世界需要不同数量的钻石。"),
      Card(TutorialStep::Controls, "基本操作",
           "游戏操作很简单：\n\n"
           "• 拖动屏幕 - 移动视角\n"
           "• 双指缩放 - 调整视野大小\n"
           "• 点击生物 - 查看详细信息\n"
           "• 长按生物 - 显示状态面板\n\n"
           "试着点击一个生物看看！",
           true),
      Card(TutorialStep::FirstMission, "开始你的第一个任务",
           "任务系统会引导你的游戏进程：\n\n"
           "• 完成任务获得DNA奖励\n"
           "• 任务会自动刷新\n"
           "• 注意任务目标，合理规划\n\n"
           "现在去完成你的第一个任务吧！"),
  };
}

void TutorialManager::SkipForThisRun(bool skip) {
  // Awake copies this flag once, so it must be set before a manager awakes to have an effect on
  // it.
  ContextState<TutorialRun>().skip = skip;
}

void TutorialManager::Awake() {
  skipTutorial = ContextState<TutorialRun>().skip;
  // Only a stored 1 counts as done; a missing key reads as 0.
  tutorialCompleted = Settings::GetInt(kCompletedKey, 0) == 1;
  tutorialSteps = DefaultSteps();
  // Paired with the Withdraw in OnDestroy, so the service does not keep naming a manager that is
  // gone.
  Service<TutorialStarter>::Provide(this, this);
}

void TutorialManager::OnDestroy() {
  Service<TutorialStarter>::Withdraw(this);
  // Leaving mid-guide stores nothing; the overlay goes with the manager.
  if (GameObject* panel = tutorialPanel.Get()) Destroy(panel);
}

// The overlay itself is the state: true from BuildOverlay on, including the frame before the first
// card, until CompleteTutorial clears the Ref.
bool TutorialManager::running() const {
  return tutorialPanel.Get() != nullptr;
}

void TutorialManager::StartTutorialIfDue() {
  // Checked here as well as in StartTutorial, so that a guide that is not due passes without the
  // log line about skipping.
  if (ShouldShowTutorial()) StartTutorial();
}

void TutorialManager::StartTutorial() {
  if (!ShouldShowTutorial()) {
    Log::Info("跳过新手引导");
    return;
  }
  // A wait left from an earlier run would otherwise advance currentStep in the new one.
  StopWaiting();
  if (GameObject* old = tutorialPanel.Get()) Destroy(old);
  currentStep = 0;
  GameObject* canvas = HudCanvas::Find();
  if (!canvas || !canvas->GetComponent<Canvas>()) {
    Log::Error("未找到Canvas！");
    return;
  }
  BuildOverlay(canvas);
  // Kept in routine_ like the action wait, so StopWaiting can also cancel a first card that has
  // not appeared yet.
  routine_ = StartCoroutine(FirstCard());
}

Routine TutorialManager::FirstCard() {
  co_await WaitFrame();
  // Forgotten before ShowNextStep, which may call StopWaiting; with routine_ still set, that would
  // stop the coroutine now running.
  routine_.reset();
  ShowNextStep();
}

// Everything hangs under one panel, so destroying that object removes the whole guide. The mask is
// made before the content panel, which therefore draws above it.
void TutorialManager::BuildOverlay(GameObject* canvas) {
  GameObject* panel = UI::CreateObject("TutorialPanel", canvas);
  UI::SetStretched(panel);
  tutorialPanel = panel;

  GameObject* mask = UI::CreateObject("HighlightMask", panel);
  UI::SetStretched(mask);
  UI::AddImage(mask, kMaskColor);
  GameObject* area = UI::CreateObject("HighlightArea", mask);
  // A starting size only; Highlight sets the position and size from its target.
  highlightArea = UI::SetAnchored(area, {0.5f, 0.5f}, {0, 0}, kHighlightSize);
  mask->SetActive(false);
  highlightMask = mask;

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, kPanelSize);
  UI::AddImage(content, kPanelColor);

  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 60, 30);
  UI::AddImage(bar, UIColors::TitleBar);
  UI::CreateLabel(bar, "TitleText", "新手引导", 24, Color::white(), TextAnchor::MiddleCenter,
                  FontStyle::Normal, 20, 0);

  GameObject* textGo = UI::CreateObject("TutorialText", content);
  UI::SetStretched(textGo, kTextInsetSides, kTextInsetSides, kTextInsetBottom, kTextInsetTop);
  Text* text = UI::CreateSafeTextComponent(textGo, "", kCardFontSize, Color::white(),
                                           TextAnchor::MiddleLeft);
  if (text) text->lineSpacing = 1.3f;
  tutorialText = text;

  Ref<TutorialManager> self(this);
  nextButton = AddCardButton(content, "NextButton", "下一步", {100, -25});
  nextButton.Get()->onClick.AddListener([self] {
    if (TutorialManager* m = self.Get()) m->NextStep();
  });
  skipButton = AddCardButton(content, "SkipButton", "跳过引导", {-100, -25});
  skipButton.Get()->onClick.AddListener([self] {
    if (TutorialManager* m = self.Get()) m->SkipTutorial();
  });
}

// Shows the card at currentStep, or finishes the guide once the index is past the last one. The
// buttons, FirstCard and WaitForAction rely on it and only set the index beforehand.
void TutorialManager::ShowNextStep() {
  if (currentStep >= static_cast<int>(tutorialSteps.size())) {
    CompleteTutorial();
    return;
  }
  if (currentStep < 0) currentStep = 0;
  const TutorialStepData& card = tutorialSteps[static_cast<size_t>(currentStep)];
  if (Text* text = tutorialText.Get()) {
    text->text = card.content;
    // Set back for each card, because ShrinkToFitHeight may have reduced it for the one before.
    text->fontSize = kCardFontSize;
    UI::ShrinkToFitHeight(text, kSmallestCardFont);
  }
  if (card.targetUIPath) {
    Highlight(*card.targetUIPath);
  } else if (GameObject* mask = highlightMask.Get()) {
    mask->SetActive(false);
  }
  // On an action card the next button is hidden, leaving only the action itself or the skip button
  // to move on.
  if (Button* next = nextButton.Get()) next->gameObject()->SetActive(!card.requiresAction);
  if (card.requiresAction) {
    StopWaiting();
    routine_ = StartCoroutine(WaitForAction(card));
  }
}

void TutorialManager::Highlight(const std::string& path) {
  GameObject* target = GameObject::Find(path);
  GameObject* mask = highlightMask.Get();
  if (!target || !mask) return;
  mask->SetActive(true);
  auto* targetRect = target->GetComponent<RectTransform>();
  auto* maskRect = mask->GetComponent<RectTransform>();
  RectTransform* area = highlightArea.Get();
  if (!targetRect || !maskRect || !area) return;
  // The target may sit on another canvas with another scale: go through the
  // screen to the mask's own units.
  const Rect r = targetRect->screenRect();
  // Two opposite corners are converted; their difference gives the size and their mean the centre.
  // Corners at -60, 100 and 60, 140 give a target of 120 x 40 centred on 0, 120, and with the
  // margin an area of 140 x 60.
  const Vector2 low = maskRect->ScreenToLocal({r.x, r.y});
  const Vector2 high = maskRect->ScreenToLocal({r.x + r.width, r.y + r.height});
  const Vector2 size = high - low;
  area->SetAnchored({0.5f, 0.5f}, (low + high) * 0.5f,
                    {size.x + kHighlightMargin, size.y + kHighlightMargin});
}

void TutorialManager::NextStep() {
  ++currentStep;
  ShowNextStep();
}

// Skipping counts as finishing: the stored flag is set and a new mission is requested, just as
// after the last card.
void TutorialManager::SkipTutorial() {
  CompleteTutorial();
}

// The card is taken by value because the coroutine outlives the call; a reference into
// tutorialSteps would dangle if the list changed during the wait.
Routine TutorialManager::WaitForAction(TutorialStepData card) {
  Log::Info("WaitForAction: 开始等待步骤 {0}", TutorialStepName(card.step));
  if (card.delay > 0) co_await WaitSeconds(card.delay);
  if (card.step == TutorialStep::Controls) {
    // The manager is looked up at each check, so the wait simply goes on while there is none. A
    // creature that is already selected satisfies it at once.
    co_await WaitUntil([] {
      InteractionManager* interaction = InteractionManager::Instance();
      return interaction && interaction->selectedCreature.Get();
    });
  }
  co_await WaitSeconds(kActionFollowUp);
  // Cleared for the same reason as in FirstCard: ShowNextStep may stop whatever routine_ names.
  routine_.reset();
  ++currentStep;
  ShowNextStep();
}

// May be called with nothing running; the handle is tested first and left empty in either case.
void TutorialManager::StopWaiting() {
  if (routine_) StopCoroutine(*routine_);
  routine_.reset();
}

void TutorialManager::CompleteTutorial() {
  // Comes first, so that no pending wait can show another card after the overlay is gone.
  StopWaiting();
  tutorialCompleted = true;
  Settings::SetInt(kCompletedKey, 1);
  // If saving fails, the guide still ends for this manager, since tutorialCompleted is already
  // set; only the stored record is in doubt.
  if (!Settings::Save()) Log::Error("无法保存新手引导完成状态");
  if (GameObject* panel = tutorialPanel.Get()) Destroy(panel);
  // Cleared at once, so running() is false from here on, whenever the panel object itself is
  // removed.
  tutorialPanel = nullptr;
  Log::Info("新手引导完成！");
  if (MissionSystem* missions = MissionSystem::Instance()) missions->GenerateNewMission();
}

// Resets only the flag and its stored value. It neither opens nor closes the overlay, and
// currentStep is set back by StartTutorial.
void TutorialManager::ResetTutorial() {
  tutorialCompleted = false;
  Settings::SetInt(kCompletedKey, 0);
  Settings::Save();
  Log::Info("引导状态已重置");
}

}  // namespace vd
