// The create-world dialog: three steps (name, mode, size), each rebuilt from
// scratch when shown, so going back forgets what a later step chose.
#include <fmt/format.h>

#include <array>
#include <charconv>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "simulation/game_settings.h"
#include "ui/game_scene_ui_creator.h"
#include "ui/main_panels.h"
#include "ui_common/main_screen_layout.h"
#include "ui_common/ui_common.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd {

using MainScreenLayout::AddText;
using MainScreenLayout::Box;

namespace {

// Four size choices reach 215 below the centre: the dialog is 660 tall and
// its buttons sit under the last choice rather than across it, with room
// under them for the line that says why a world was not made.
constexpr Vector2 kDialogSize{700, 660};
// Both buttons are 50 tall and centred at -245, so they span -220 to -270. That leaves 5 below the
// last size choice, and 60 above the dialog's bottom edge at -330.
constexpr Vector2 kLeftButton{-100, -245}, kRightButton{100, -245};
constexpr Vector2 kStepButtonSize{120, 50};
constexpr Color kNextColor{0.2f, 0.7f, 0.2f, 1}, kBackColor{0.5f, 0.5f, 0.5f, 1};

constexpr Color kHintColor{0.5f, 0.5f, 0.5f, 1};
constexpr Color kRefusalColor{0.8f, 0.2f, 0.2f, 1};
constexpr const char* kSeedHint = "世界种子（可留空，将随机生成）";
// The upper bound is the largest uint64_t, the type ParseTypedSeed reads into. The two have to
// change together.
constexpr const char* kSeedRefusal = "种子须是 0 到 18446744073709551615 之间的整数";

// A one-line input with the dialog's look: a light field, its text and a
// grey placeholder.
InputField* WizardInput(GameObject* content, const char* name, Vector2 position,
                        const char* placeholderText) {
  GameObject* fieldGo = Box(content, name, {0.5f, 0.5f}, position, {400, 50});
  UI::AddImage(fieldGo, {0.98f, 0.98f, 0.98f, 1});
  UI::AddShadow(fieldGo, {0, 0, 0, 0.08f}, {2, -2});
  UI::AddOutline(fieldGo, {0.2f, 0.6f, 0.9f, 0.3f}, {1, 1});
  GameObject* textGo = UI::CreateObject("Text", fieldGo);
  UI::SetStretched(textGo, 10, 10);
  Text* text = AddText(textGo, "", 24, UIColors::BodyText, TextAnchor::MiddleLeft);
  // Markup typed into a field is shown as typed instead of being read as formatting.
  text->supportRichText = false;
  GameObject* placeholderGo = UI::CreateObject("Placeholder", fieldGo);
  UI::SetStretched(placeholderGo, 10, 10);
  Text* placeholder = AddText(placeholderGo, placeholderText, 24, {0.5f, 0.5f, 0.5f, 0.7f},
                              TextAnchor::MiddleLeft);
  auto* field = fieldGo->AddComponent<InputField>();
  field->textComponent = text;
  field->placeholder = placeholder;
  return field;
}

// False as well when there is no world manager, so nothing is offered as free unless the world
// list could be read and is empty.
bool NoWorldsYet() {
  WorldManager* worlds = WorldManager::Instance();
  return worlds && worlds->GetAllWorlds().empty();
}

Button* StepButton(GameObject* content, const char* label, Vector2 position, Color color) {
  return UI::CreateMenuButton(content, label, {0.5f, 0.5f}, position, kStepButtonSize, color);
}

// The step's way back ("取消", "上一步") is what the back key presses.
Button* BackControl(Button* button) {
  // Climbs two levels, from the button to "DialogContent" to the dialog root, so the button has to
  // be a direct child of the content box. Nested one level deeper, the mark would land on the
  // content box instead.
  if (Transform* dialog = button->transform().parent()->parent())
    ModalPanel::Mark(dialog->gameObject(), button);
  return button;
}

// A choice of step 2 or 3: a light bar with a title, a description and a
// coloured bar on its left edge that marks the chosen one.
struct Choice {
  Button* button;
  GameObject* indicator;
};

// Builds one bar for either step; the size choices carry the object name "ModeButton" too, so a
// lookup by name can't tell the steps apart. The indicator is handed back without a chosen state:
// the caller collects all of them and calls Mark once the list is complete.
Choice ChoiceButton(GameObject* content, float y, const std::string& title,
                    const std::string& description, Color color) {
  GameObject* go = Box(content, "ModeButton", {0.5f, 0.5f}, {0, y}, {600, 70});
  UI::AddImage(go, {0.9f, 0.9f, 0.9f, 1});
  auto* button = go->AddComponent<Button>();
  GameObject* indicator = UI::CreateObject("SelectIndicator", go);
  auto* rt = RectTransform::Of(indicator);
  // Stretched over the full height of the bar and 5 wide; the 2.5 offset is half that width, which
  // puts it flush with the left edge.
  rt->anchorMin = {0, 0};
  rt->anchorMax = {0, 1};
  rt->sizeDelta = {5, 0};
  rt->anchoredPosition = {2.5f, 0};
  UI::AddImage(indicator, color);
  GameObject* titleGo = UI::CreateObject("Title", go);
  UI::SetStretched(titleGo, 20, 20, 0, 5, {0, 0.5f}, {1, 1});
  AddText(titleGo, title, 20, color, TextAnchor::MiddleLeft, FontStyle::Bold);
  GameObject* descGo = UI::CreateObject("Description", go);
  UI::SetStretched(descGo, 20, 20, 5, 0, {0, 0}, {1, 0.5f});
  AddText(descGo, description, 16, {0.5f, 0.5f, 0.5f, 1}, TextAnchor::MiddleLeft);
  return {button, indicator};
}

// Shows only the indicator of `chosen`.
template <size_t N>
void Mark(const std::array<Ref<GameObject>, N>& indicators, size_t chosen) {
  // Indicators whose dialog is already gone are skipped.
  for (size_t i = 0; i < N; ++i)
    if (GameObject* go = indicators[i].Get()) go->SetActive(i == chosen);
}

}  // namespace

// Returns true for text that can be used, with `seed` emptied when nothing but spaces or tabs was
// typed, which means a random seed. Returns false for anything else and leaves `seed` as it was. "
// 42 " gives 42; "-1", "+5" and "1 2" are refused, and so is 18446744073709551616, one past the
// largest value.
bool GameSceneUICreator::ParseTypedSeed(std::string_view text, std::optional<uint64_t>& seed) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) {
    seed.reset();
    return true;
  }
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the first character it can't use and still reports success, so "12a" would
  // pass as 12 without the check that it reached the end.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  seed = n;
  return true;
}

// Replaces whatever step is open with an empty frame and returns the content box for the caller to
// fill. Because currentWorldCreationDialog is set here, each step closes the one before it and no
// more than one dialog is tracked. References into the previous step must not be relied on after
// this call.
GameObject* GameSceneUICreator::BeginWizardStep(GameObject* host, const char* title,
                                                const char* subtitle) {
  // Hidden before it is destroyed, so the old step is out of sight even if the destruction takes
  // effect later.
  if (GameObject* old = currentWorldCreationDialog.Get()) {
    old->SetActive(false);
    Destroy(old);
  }
  // The dialog becomes a sibling of `host`, not its child. If `host` has gone by the time a step
  // button is pressed, the dialog is made without a parent.
  Transform* parent = host ? host->transform().parent() : nullptr;
  GameObject* dialog = UI::CreateObject("CreateWorldDialog", parent);
  UI::SetStretched(dialog);
  UI::AddImage(dialog, {0, 0, 0, 0.5f});
  currentWorldCreationDialog = dialog;

  GameObject* content = Box(dialog, "DialogContent", {0.5f, 0.5f}, {0, 0}, kDialogSize);
  UI::AddImage(content, {0.95f, 0.95f, 0.95f, 1});
  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, UIColors::TitleBar);
  UI::CreateLabel(bar, "Title", title, 32, Color::white());
  if (subtitle) {
    GameObject* sub = Box(content, "Subtitle", {0.5f, 0.5f}, {0, 120}, {600, 40});
    AddText(sub, subtitle, 24, {0.3f, 0.3f, 0.3f, 1});
  }
  return content;
}

// Step 1. Both fields start empty even when the player comes back from step 2. The seed is cleared
// here, while pendingWorldName keeps its last value until a valid "下一步" overwrites it.
void GameSceneUICreator::ShowWorldNameStep(GameObject* host) {
  GameObject* content = BeginWizardStep(host, "创建新世界 - 步骤 1/3", "请输入世界名称");
  InputField* field = WizardInput(content, "InputField", {0, 0}, "请输入世界名称");
  // The longest name a save keeps, in code points. Longer text pasted in is
  // cut at the limit; every name up to it is saved and shown as typed.
  field->characterLimit = static_cast<int>(kMaxWorldNameLength);

  if (NoWorldsYet()) {
    GameObject* tip = Box(content, "FreeTip", {0.5f, 0.5f}, {0, -80}, {600, 40});
    AddText(tip, "首个小型世界免费创建！", 20, {0.2f, 0.8f, 0.2f, 1});
  }

  // An optional seed under the name, with a line that says what it takes
  // and, after a refusal, why.
  GameObject* hintGo = Box(content, "SeedHint", {0.5f, 0.5f}, {0, -118}, {600, 30});
  Ref<Text> hint(AddText(hintGo, kSeedHint, 18, kHintColor));
  InputField* seedField = WizardInput(content, "SeedField", {0, -163}, "例如 20240601");
  // The longest valid seed has 20 digits; the rest leaves room for blanks around it, which
  // ParseTypedSeed strips.
  seedField->characterLimit = 32;
  pendingWorldSeed.reset();

  Ref<GameObject> hostRef(host);
  Ref<InputField> fieldRef(field);
  Ref<InputField> seedRef(seedField);
  StepButton(content, "下一步", kRightButton, kNextColor)
      ->onClick.AddListener([this, hostRef, fieldRef, seedRef, hint] {
        InputField* f = fieldRef.Get();
        // An empty name stops here, before the seed is looked at.
        if (!f || f->text().empty()) return;
        std::optional<uint64_t> seed;
        // Parsed into a local, so a refused seed leaves the pending values alone and the player
        // stays on this step with both texts intact.
        if (InputField* s = seedRef.Get(); s && !ParseTypedSeed(s->text(), seed)) {
          if (Text* h = hint.Get()) {
            h->text = kSeedRefusal;
            h->color = kRefusalColor;
          }
          return;
        }
        // Both values are stored before the next step is shown, because showing it destroys this
        // dialog and the fields they come from.
        pendingWorldName = f->text();
        pendingWorldSeed = seed;
        ShowGameModeStep(hostRef.Get());
      });
  // Cancelling leaves the pending values as they are; each one is set again on the way through the
  // three steps before a world can be created.
  BackControl(StepButton(content, "取消", kLeftButton, UIColors::CancelButton))->onClick.AddListener([this] {
    if (GameObject* dialog = currentWorldCreationDialog.Get()) {
      dialog->SetActive(false);
      Destroy(dialog);
    }
    currentWorldCreationDialog.Reset();
  });
}

void GameSceneUICreator::ShowGameModeStep(GameObject* host) {
  GameObject* content = BeginWizardStep(host, "创建新世界 - 步骤 2/3", "选择游戏模式");
  GameObject* note = Box(content, "Description", {0.5f, 0.5f}, {0, 60}, {600, 40});
  AddText(note, "游戏模式一旦选择将无法更改", 18, {0.5f, 0.5f, 0.5f, 1});

  // Has to agree with the Mark of index 0 below: Normal must stay the first entry of kGameModes,
  // or the dialog would highlight one mode and create another.
  pendingGameMode = GameMode::Normal;
  // Shared by the click handlers, which run long after this function has returned. Handlers added
  // early in the loop also see the indicators filled in later.
  auto indicators = std::make_shared<std::array<Ref<GameObject>, kGameModes.size()>>();
  for (size_t i = 0; i < kGameModes.size(); ++i) {
    const GameModeSettings settings(kGameModes[i].mode);
    // Rows start at the centre and go down by 80, which leaves 10 between bars 70 tall. Index 2
    // sits at -160 and ends at -195; index 3 would sit at -240, across the step buttons.
    Choice c = ChoiceButton(content, -80.0f * static_cast<float>(i), settings.name,
                            settings.description, kGameModes[i].choiceColor);
    (*indicators)[i] = c.indicator;
    const GameMode mode = kGameModes[i].mode;
    c.button->onClick.AddListener([this, indicators, i, mode] {
      pendingGameMode = mode;
      Mark(*indicators, i);
    });
  }
  Mark(*indicators, 0);

  Ref<GameObject> hostRef(host);
  BackControl(StepButton(content, "上一步", kLeftButton, kBackColor))->onClick.AddListener([this, hostRef] {
    ShowWorldNameStep(hostRef.Get());
  });
  StepButton(content, "下一步", kRightButton, kNextColor)->onClick.AddListener([this, hostRef] {
    ShowWorldSizeStep(hostRef.Get());
  });
}

// Step 3. The press stores only the index of a size; CreateWorldFromDialog looks the size up again
// in the same list.
void GameSceneUICreator::ShowWorldSizeStep(GameObject* host) {
  GameObject* content = BeginWizardStep(host, "创建新世界 - 步骤 3/3", "选择世界大小");
  // Matches the Mark of index 0 below, so pressing "创建世界" without choosing takes the first size.
  pendingWorldSize = 0;
  const bool firstWorld = NoWorldsYet();
  const auto& sizes = AvailableWorldSizes();
  auto indicators = std::make_shared<std::array<Ref<GameObject>, 4>>();
  // The indicator array has a fixed length, so a fifth size fails to build here instead of writing
  // past its end. It would need a new layout too: the rows sit at 60, -20, -100 and -180, and the
  // next would be at -260, over the buttons.
  static_assert(std::tuple_size_v<std::decay_t<decltype(sizes)>> == 4);
  for (size_t i = 0; i < sizes.size(); ++i) {
    const WorldSize& s = sizes[i];
    // Only the first size can be free, and only while there are no worlds. This decides the label
    // and its colour; it is not passed on to CreateWorld.
    const bool free = i == 0 && firstWorld;
    const std::string cost = free ? std::string("免费") : fmt::format("{0} 钻石", s.diamondCost);
    const Color color = free ? Color{0.2f, 0.8f, 0.2f, 1} : Color{0.4f, 0.4f, 0.4f, 1};
    Choice c = ChoiceButton(content, 60 - 80.0f * static_cast<float>(i), s.name,
                            fmt::format("{0}x{1} 格子 - {2}", s.width, s.height, cost), color);
    (*indicators)[i] = c.indicator;
    c.button->onClick.AddListener([this, indicators, i] {
      pendingWorldSize = static_cast<int>(i);
      Mark(*indicators, i);
    });
  }
  Mark(*indicators, 0);

  // Why "创建世界" did nothing, in the dialog itself: under the size list,
  // empty until a world could not be paid for.
  GameObject* message = Box(content, "FundsMessage", {0.5f, 0}, {0, 28}, {660, 32});
  // Kept in a member because CreateWorldFromDialog writes the reason there.
  fundsMessage_ = AddText(message, "", 18, {0.8f, 0.2f, 0.2f, 1});

  Ref<GameObject> hostRef(host);
  BackControl(StepButton(content, "上一步", kLeftButton, kBackColor))->onClick.AddListener([this, hostRef] {
    ShowGameModeStep(hostRef.Get());
  });
  StepButton(content, "创建世界", kRightButton, kNextColor)->onClick.AddListener([this] {
    CreateWorldFromDialog();
  });
}

// Asks the world manager for the world, then either explains the refusal in the open dialog or
// closes it and enters the new world.
void GameSceneUICreator::CreateWorldFromDialog() {
  WorldManager* worlds = WorldManager::Instance();
  const auto& sizes = AvailableWorldSizes();
  if (!worlds || pendingWorldSize < 0 || pendingWorldSize >= static_cast<int>(sizes.size())) return;
  const WorldSize& size = sizes[static_cast<size_t>(pendingWorldSize)];
  std::optional<std::string> id =
      worlds->CreateWorld(pendingWorldName, size, pendingGameMode, pendingWorldSeed);
  if (!id) {
    Text* message = fundsMessage_.Get();
    // A full registry is reported ahead of the price, since having more diamonds would not help
    // then.
    if (message && WorldRegistry::Full(worlds->GetAllWorlds().size())) {
      message->text = WorldRegistry::FullText();
    } else if (message) {
      // Asks for the price with the same first-world condition the size list uses, and falls back
      // to the listed cost if there is no price.
      auto price = WorldRegistry::PriceOf(size, worlds->GetAllWorlds().empty());
      SaveManager* account = SaveManager::Instance();
      message->text = fmt::format("钻石不足！需要 {0} 个钻石，当前只有 {1} 个",
                                  price ? price->cost : size.diamondCost,
                                  account ? account->gameData.diamondCount : 0);
    }
    // The dialog stays open with its choices, so another size can be picked and tried at once.
    return;
  }
  if (GameObject* dialog = currentWorldCreationDialog.Get()) {
    dialog->SetActive(false);
    Destroy(dialog);
  }
  currentWorldCreationDialog.Reset();
  // Open lists are refreshed before the load starts, so they already include the new world.
  for (WorldListPanel* list : FindObjectsOfType<WorldListPanel>()) list->RefreshWorldList();
  worlds->LoadWorld(*id);
}

}  // namespace vd
