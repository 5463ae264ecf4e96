/*
 * Builds a developer's overlay window in code, once in Awake, and drives it from Update. The
 * shortcuts, the quick buttons and the typed amounts end in AddDiamonds and AddDNA, which change
 * the live account record and save it at once; MaxAllCreatures and ResetData write to the same
 * record directly. showCheatMenu and windowRect hold the window's state: toggling and dragging
 * change these, and ShowWindow copies them onto the UI objects. Handlers on those objects hold a
 * Ref to the manager and test it at each event, because the canvas is a root object of its own.
 */
#include "devtools/cheat_manager.h"

#include <fmt/format.h>

#include <algorithm>

#include "devtools/debug_commands.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/text.h"
#include "ui_common/ui_common.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

// Above every screen of the game, the consent dialog's included: a
// developer's window must stay reachable.
constexpr int kSortingOrder = 20000;
// Shared by the title bar, the first row's offset and the drag limit in DragWindow, so the three
// stay in step.
constexpr float kTitleHeight = 20;
// One row takes kRow + kGap = 22 pixels; kInset is the margin left and right of the rows.
constexpr float kRow = 20, kGap = 2, kInset = 8;
constexpr int kFontSize = 13;
constexpr Color kWindowColor{0.12f, 0.12f, 0.12f, 1};
constexpr Color kTitleColor{0.22f, 0.22f, 0.22f, 1};
constexpr Color kButtonColor{0.36f, 0.36f, 0.36f, 1};
constexpr Color kFieldColor{0.05f, 0.05f, 0.05f, 1};
constexpr Color kLabelColor{0.9f, 0.9f, 0.9f, 1};
constexpr Color kStatusColor{1, 0.85f, 0.4f, 1};
constexpr const char* kSeparator = "━━━━━━━━━━━━━━━━━━━";
// The shortcut labels in BuildWindow spell these two amounts out as text, so a change here needs
// one there.
constexpr int kShortcutAmount = 1000;
constexpr int kBigShortcutAmount = 10000;
constexpr int kResetDiamonds = 200;

// The window's title bar: dragging it moves the window.
class CheatWindowTitle : public Component, public IBeginDragHandler, public IDragHandler {
 public:
  Ref<CheatManager> owner;
  // Nothing to remember at the start of a drag: each OnDrag event brings its own delta.
  void OnBeginDrag(PointerEventData&) override {}
  void OnDrag(PointerEventData& e) override {
    if (CheatManager* m = owner.Get()) m->DragWindow(e.delta);
  }
};

// Rows are laid out from the top of the window's content, left to right.
struct Rows {
  GameObject* window;
  // The top edge of the current row, counted downwards from the window's top: 24 for the first
  // row, then 46, 68 and so on.
  float y = kTitleHeight + kGap + kGap;

  // An element `width` wide at `x` (from the content's left) on the current row.
  GameObject* Place(const char* name, float x, float width) {
    // Anchor and pivot both sit at the parent's top-left corner, where y grows upwards, hence the
    // minus sign. The first row's label at x = 0 lands at (8, -24).
    GameObject* go = UI::CreateObject(name, window);
    RectTransform* rt = RectTransform::Of(go);
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {kInset + x, -y};
    rt->sizeDelta = {width, kRow};
    return go;
  }
  // Read from the window's sizeDelta, so that must be set before any row is placed. A 300 pixel
  // window leaves 300 - 16 = 284.
  float width() const { return RectTransform::Of(window)->sizeDelta.x - 2 * kInset; }
  void Next() { y += kRow + kGap; }

  // A negative `w` means the rest of the row from `x`.
  Text* Label(const char* name, std::string_view text, float x = 0, float w = -1,
              Color color = kLabelColor) {
    GameObject* go = Place(name, x, w < 0 ? width() - x : w);
    return UI::CreateSafeTextComponent(go, text, kFontSize, color, TextAnchor::MiddleLeft);
  }
  Button* ButtonAt(const char* name, std::string_view label, float x, float w) {
    GameObject* go = Place(name, x, w);
    UI::AddImage(go, kButtonColor);
    auto* b = go->AddComponent<Button>();
    UI::CreateLabel(go, "Text", label, kFontSize, Color::white());
    return b;
  }
  InputField* Field(const char* name, std::string_view text, float x, float w) {
    GameObject* go = Place(name, x, w);
    UI::AddImage(go, kFieldColor);
    GameObject* textGo = UI::CreateObject("Text", go);
    UI::SetStretched(textGo, 4, 4);
    Text* shown =
        UI::CreateSafeTextComponent(textGo, "", kFontSize, Color::white(), TextAnchor::MiddleLeft);
    // Typed text is shown literally, so tags in it are not taken as formatting.
    shown->supportRichText = false;
    auto* field = go->AddComponent<InputField>();
    field->textComponent = shown;
    field->caretColor = Color::white();
    field->SetTextWithoutNotify(text);
    return field;
  }
};

// Looked up afresh at each use and never kept, so callers must test for null each time.
SaveManager* Account() { return SaveManager::Instance(); }

}  // namespace

CheatManager* CheatManager::CreateAtStartup() {
  CheatManager* cheats = GetOrCreate();
  DontDestroyOnLoad(cheats->gameObject());
  return cheats;
}

// Returns silently when there is no account, so a caller that reports success has to check
// Account() itself, as AddTyped and the quick buttons do. The total is logged after the change and
// shows what the record really holds.
void CheatManager::AddDiamonds(int amount) {
  SaveManager* save = Account();
  if (!save) return;
  save->gameData.AddDiamonds(amount);
  save->SaveGame(save->gameData, SaveManager::kCurrentSlot);
  Log::Info("添加了 {0} 个钻石！当前钻石: {1}", amount, save->gameData.diamondCount);
  Log::Info("UI将在下一帧自动更新");
}

void CheatManager::AddDNA(int amount) {
  SaveManager* save = Account();
  if (!save) return;
  save->gameData.AddDna(amount);
  save->SaveGame(save->gameData, SaveManager::kCurrentSlot);
  Log::Info("添加了 {0} 个DNA！当前DNA: {1}", amount, save->gameData.dnaCount);
  Log::Info("UI将在下一帧自动更新");
}

// Each creature type has its own set of upgrades: six for red, three each for green and yellow.
// The loops write through pointers into the account's record, so a single save at the end covers
// all twelve levels.
void CheatManager::MaxAllCreatures() {
  SaveManager* save = Account();
  if (!save) return;
  GameData& d = save->gameData;
  CreatureAttributes& red = d.Attributes(CreatureType::Red);
  for (int32_t* level : {&red.hungerResistanceLevel, &red.maxHealthLevel, &red.maxStaminaLevel,
                         &red.attackLevel, &red.defenseLevel, &red.movementLevel})
    *level = kMaxLevel;
  CreatureAttributes& green = d.Attributes(CreatureType::Green);
  for (int32_t* level : {&green.hungerResistanceLevel, &green.maxHealthLevel,
                         &green.maxStaminaLevel})
    *level = kMaxLevel;
  CreatureAttributes& yellow = d.Attributes(CreatureType::Yellow);
  for (int32_t* level : {&yellow.matingTimeReductionLevel, &yellow.eggLayingIncreaseLevel,
                         &yellow.eggHatchingTimeReductionLevel})
    *level = kMaxLevel;
  save->SaveGame(d, SaveManager::kCurrentSlot);
  Log::Info("所有生物属性已升至满级！");
}

// Resets only the two currencies, diamonds to 200 and DNA to 0; creature levels stay as they are.
void CheatManager::ResetData() {
  SaveManager* save = Account();
  if (!save) return;
  save->gameData.diamondCount = kResetDiamonds;
  save->gameData.dnaCount = 0;
  save->SaveGame(save->gameData, SaveManager::kCurrentSlot);
  Log::Info("数据已重置！");
  Log::Info("UI将在下一帧自动更新");
}

// The text is kept in status_ as well, so status() answers even when the label is gone.
void CheatManager::SetStatus(std::string text) {
  status_ = std::move(text);
  if (Text* t = statusText_.Get()) t->text = status_;
}

// The shared path of both "添加" buttons: parse, check for an account, then call the adder passed as
// `add`. Each way out leaves a status line.
void CheatManager::AddTyped(const std::string& typed, const char* what,
                            void (CheatManager::*add)(int)) {
  const ParsedAmount amount = ParseAmount(typed);
  // Tests whether a number was parsed, not whether it is zero: a typed 0 goes through and adds
  // nothing.
  if (!amount.value) {
    Log::Warning("作弊菜单: {0}数量{1}，未添加", what, amount.why);
    return SetStatus(fmt::format("{0}: {1}，未添加", what, amount.why));
  }
  // `add` returns nothing, so without this check a missing account would be reported as a success.
  if (!Account()) return SetStatus("没有存档数据，未添加");
  (this->*add)(*amount.value);
  SetStatus(fmt::format("已添加 {0} 个{1}", *amount.value, what));
}

void CheatManager::AddTypedDiamonds() {
  AddTyped(diamondAmount, "钻石", &CheatManager::AddDiamonds);
}

void CheatManager::AddTypedDNA() {
  AddTyped(dnaAmount, "DNA", &CheatManager::AddDNA);
}

void CheatManager::DragWindow(Vector2 delta) {
  windowRect.x += delta.x;
  // The delta counts y upwards while windowRect counts it downwards from the top.
  windowRect.y -= delta.y;
  // Keep a corner of the title bar on the screen to grab it again.
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // At least 40 pixels of the width stay visible: a 300 wide window on a 1280 screen may have x
  // from -260 to 1240. The max with 0 keeps the upper bound from falling below the lower one on a
  // tiny screen, given a window at least 40 wide.
  windowRect.x = std::clamp(windowRect.x, 40 - windowRect.width, std::max(0.0f, w - 40));
  windowRect.y = std::clamp(windowRect.y, 0.0f, std::max(0.0f, h - kTitleHeight));
  ShowWindow();
}

void CheatManager::Awake() {
  BuildWindow();
}

void CheatManager::OnDestroy() {
  // The canvas is not a child of the manager's object, so it has to be destroyed explicitly.
  if (Canvas* c = canvas_.Get()) Destroy(c->gameObject());
}

void CheatManager::BuildWindow() {
  GameObject* root = GameObject::Create("CheatCanvas");
  // The canvas is a separate root, so keeping the manager's object across scenes would not keep
  // this one.
  DontDestroyOnLoad(root);
  root->AddComponent<RectTransform>();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  // Screen pixels, as the window's rectangle is given.
  root->AddComponent<CanvasScaler>()->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  root->AddComponent<GraphicRaycaster>();
  UI::EnsureEventSystem();
  canvas_ = canvas;

  GameObject* window = UI::CreateObject("CheatWindow", root);
  UI::AddImage(window, kWindowColor);
  window_ = window;
  RectTransform* rt = RectTransform::Of(window);
  rt->anchorMin = rt->anchorMax = {0, 1};
  rt->pivot = {0, 1};
  // ShowWindow sets this again later, but the rows below already need it for their widths. They
  // are laid out once and do not follow a later change of windowRect.width.
  rt->sizeDelta = {windowRect.width, windowRect.height};

  GameObject* title = UI::CreateObject("Title", window);
  UI::SetTopBar(title, kTitleHeight, kTitleHeight / 2);
  UI::AddImage(title, kTitleColor);
  title->AddComponent<CheatWindowTitle>()->owner = this;
  UI::CreateLabel(title, "Text", "作弊菜单 (F1切换)", kFontSize, Color::white());

  Ref<CheatManager> self(this);
  Rows rows{window};
  for (const char* line : {"快捷键:", "Ctrl+D: 添加1000钻石", "Ctrl+N: 添加1000 DNA",
                           "Ctrl+M: 添加10000钻石和DNA", kSeparator}) {
    rows.Label("Label", line);
    rows.Next();
  }
  const float labelW = 70, buttonW = 60;
  // With the default window this is 284 - 70 - 60 - 4 = 150, so the field spans 70 to 220 and the
  // button starts at 222.
  const float fieldW = rows.width() - labelW - buttonW - 2 * kGap;
  auto amountRow = [&](const char* label, const char* fieldName, const char* buttonName,
                       std::string& bound, void (CheatManager::*add)()) {
    rows.Label("Label", label, 0, labelW);
    InputField* field = rows.Field(fieldName, bound, labelW, fieldW);
    // `bound` refers to a string member of the manager, not to a local, so it outlives this
    // lambda's call but not the manager. The `self` test must therefore come before the write.
    field->onValueChanged.AddListener([self, &bound](const std::string& text) {
      if (self.Get()) bound = text;
    });
    rows.ButtonAt(buttonName, "添加", labelW + fieldW + kGap, buttonW)
        ->onClick.AddListener([self, add] {
          if (CheatManager* m = self.Get()) (m->*add)();
        });
    rows.Next();
  };
  amountRow("钻石数量:", "DiamondAmountField", "AddDiamondsButton", diamondAmount,
            &CheatManager::AddTypedDiamonds);
  amountRow("DNA数量:", "DnaAmountField", "AddDnaButton", dnaAmount, &CheatManager::AddTypedDNA);
  rows.Label("Label", kSeparator);
  rows.Next();
  rows.Label("Label", "快速添加:");
  rows.Next();
  // Three buttons and two gaps fill the row: (284 - 4) / 3 is about 93.3, which puts them at 0,
  // 95.3 and 190.7.
  const float third = (rows.width() - 2 * kGap) / 3;
  const int quick[] = {100, 1000, 10000};
  const char* quickNames[] = {"Add100Button", "Add1000Button", "Add10000Button"};
  for (int i = 0; i < 3; ++i) {
    const int amount = quick[i];
    rows.ButtonAt(quickNames[i], fmt::format("+{0}", amount), static_cast<float>(i) * (third + kGap),
                  third)
        ->onClick.AddListener([self, amount] {
          CheatManager* m = self.Get();
          if (!m) return;
          m->AddDiamonds(amount);
          m->AddDNA(amount);
          m->SetStatus(Account() ? fmt::format("已添加 {0} 个钻石和DNA", amount)
                                 : "没有存档数据，未添加");
        });
  }
  rows.Next();
  rows.Label("Label", kSeparator);
  rows.Next();
  rows.ButtonAt("MaxAllButton", "满级所有生物", 0, rows.width())->onClick.AddListener([self] {
    if (CheatManager* m = self.Get()) m->MaxAllCreatures();
  });
  rows.Next();
  rows.ButtonAt("ResetButton", "重置数据", 0, rows.width())->onClick.AddListener([self] {
    if (CheatManager* m = self.Get()) m->ResetData();
  });
  rows.Next();
  rows.Label("Label", kSeparator);
  rows.Next();
  counts_ = rows.Label("Counts", "");
  rows.Next();
  statusText_ = rows.Label("Status", "", 0, -1, kStatusColor);
  ShowWindow();
}

// Safe to call at any time: it does nothing once the window is gone, and calls SetActive only when
// the visibility differs.
void CheatManager::ShowWindow() {
  GameObject* window = window_.Get();
  if (!window) return;
  if (window->activeSelf() != showCheatMenu) window->SetActive(showCheatMenu);
  RectTransform* rt = RectTransform::Of(window);
  rt->anchoredPosition = {windowRect.x, -windowRect.y};
  rt->sizeDelta = {windowRect.width, windowRect.height};
}

// Shortcuts are handled before the visibility check, so they work with the window hidden, and
// before the counts are built, so a shortcut's result shows in the same frame.
void CheatManager::Update() {
  if (Input::GetKeyDown(toggleKey)) showCheatMenu = !showCheatMenu;
  if (Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl)) {
    if (Input::GetKeyDown(KeyCode::D)) AddDiamonds(kShortcutAmount);
    if (Input::GetKeyDown(KeyCode::N)) AddDNA(kShortcutAmount);
    if (Input::GetKeyDown(KeyCode::M)) {
      AddDiamonds(kBigShortcutAmount);
      AddDNA(kBigShortcutAmount);
    }
  }
  // Runs each frame, so values written to showCheatMenu or windowRect from outside also take
  // effect.
  ShowWindow();
  if (!showCheatMenu) return;
  std::string counts;
  if (SaveManager* save = Account())
    counts = fmt::format("当前钻石: {0} | DNA: {1}", save->gameData.diamondCount,
                         save->gameData.dnaCount);
  // The label is touched only when the text differs from what was last shown. Without an account
  // `counts` is empty, which clears the line.
  if (counts != shownCounts_) {
    shownCounts_ = counts;
    if (Text* t = counts_.Get()) t->text = counts;
  }
}

}  // namespace vd
