// The cheat window and its shortcuts: what each press does to the account,
// typed amounts that do not parse, and typing that must not fire a shortcut.
#include "devtools/cheat_manager.h"

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "platform/ui/input_field.h"
#include "screen_taps.h"
#include "simulation/time_speed_controller.h"
#include "test_support.h"
#include "worlds/save_manager.h"

namespace vd {
namespace {

// Works the cheat window through fed keys, taps and text, and judges it by the account in the
// SaveManager, the texts on the window and the slot loaded back. The fixture fills the account
// with 500 diamonds and 20 DNA before it creates the CheatManager, and the expected counts start
// from those figures. Fed input takes effect only when the engine steps, so the helpers step
// between feeding and reading. Most controls are reached by a path that starts with this constant.
constexpr const char* kWindow = "CheatCanvas/CheatWindow";

class CheatManagerTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Runs ahead of each frame, so that keys and touches fed between two steps become that frame's
    // input.
    Engine::AddPreFrameHook(Input::BeginFrame);
    save = SaveManager::GetOrCreate();
    save->gameData.diamondCount = 500;
    save->gameData.dnaCount = 20;
    cheats = CheatManager::CreateAtStartup();
    // The cheat canvas has to exist when a test body begins, so one frame runs after the manager
    // is created.
    Frames(1);
  }
  // Keys pressed together and let go the next frame.
  static void Press(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) Input::FeedKey(k, true);
    Engine::Step();
    for (KeyCode k : keys) Input::FeedKey(k, false);
    // The release gets a step of its own. Without it the same key pressed again would look held
    // down instead of newly pressed.
    Engine::Step();
  }
  // F1 toggles, so it is pressed only while the window is closed; on an open window it would hide
  // it. A failed assertion here leaves this helper, not the test that called it.
  void Open() {
    if (!cheats->showCheatMenu) Press({KeyCode::F1});
    ASSERT_TRUE(GameObject::Find(kWindow)->activeInHierarchy());
  }
  static void TypeInto(const std::string& field, const std::string& text) {
    // The tap gives the field the focus, without which neither the select-all nor the text would
    // reach it.
    test::TapObject(std::string(kWindow) + "/" + field);
    Input::FeedKey(KeyCode::LeftControl, true);
    Engine::Step();
    Input::FeedKey(KeyCode::A, true);  // select what is there
    Engine::Step();
    Input::FeedKey(KeyCode::A, false);
    Input::FeedKey(KeyCode::LeftControl, false);
    Engine::Step();
    // The text replaces the selection. Without selecting first, it would join what the previous
    // case left in the field.
    Input::FeedText(text);
    Engine::Step();
  }
  int diamonds() const { return save->gameData.diamondCount; }
  int dna() const { return save->gameData.dnaCount; }

  // Neither pointer owns its object. Once a test has destroyed the save manager, save, diamonds()
  // and dna() must not be used.
  SaveManager* save = nullptr;
  CheatManager* cheats = nullptr;
};

TEST_F(CheatManagerTest, F1ShowsAndHidesTheWindowWithEverythingOnIt) {
  // Find names active objects only: the hidden window is reached from its canvas.
  GameObject* window = GameObject::Find("CheatCanvas")->transform().Find("CheatWindow")->gameObject();
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->activeInHierarchy()) << "hidden until F1";
  Press({KeyCode::F1});
  EXPECT_TRUE(window->activeInHierarchy());
  EXPECT_EQ(test::TextOf(std::string(kWindow) + "/Title/Text"), "作弊菜单 (F1切换)");
  EXPECT_EQ(test::TextOf(std::string(kWindow) + "/Counts"), "当前钻石: 500 | DNA: 20");
  // At windowRect: 20 pixels in from the top-left corner, 300 by 400.
  Canvas::ForceUpdateCanvases();
  const Rect r = RectTransform::Of(window)->screenRect();
  EXPECT_FLOAT_EQ(r.x, 20);
  // Screen rectangles count y from the bottom while windowRect counts from the top. On a screen
  // 1080 high the window's top edge is at 1060 and its bottom edge at 660.
  EXPECT_FLOAT_EQ(r.yMax(), static_cast<float>(Screen::height()) - 20);
  EXPECT_FLOAT_EQ(r.width, 300);
  EXPECT_FLOAT_EQ(r.height, 400);
  for (const char* name : {"DiamondAmountField", "AddDiamondsButton", "DnaAmountField",
                           "AddDnaButton", "Add100Button", "Add1000Button", "Add10000Button",
                           "MaxAllButton", "ResetButton", "Status"}) {
    GameObject* go = GameObject::Find(std::string(kWindow) + "/" + name);
    ASSERT_TRUE(go) << name;
    const Rect e = RectTransform::Of(go)->screenRect();
    EXPECT_TRUE(e.x >= r.x && e.xMax() <= r.xMax() && e.y >= r.y && e.yMax() <= r.yMax()) << name;
  }
  Press({KeyCode::F1});
  EXPECT_FALSE(window->activeInHierarchy());
}

TEST_F(CheatManagerTest, ControlShortcutsAddToTheAccountAndSave) {
  // D adds 1000 diamonds, N adds 1000 DNA and M adds 10,000 of both: 500 + 1000 + 10,000 = 11,500
  // diamonds and 20 + 1000 + 10,000 = 11,020 DNA. Either Control key will do.
  Press({KeyCode::LeftControl, KeyCode::D});
  EXPECT_EQ(diamonds(), 1500);
  Press({KeyCode::RightControl, KeyCode::N});
  EXPECT_EQ(dna(), 1020);
  Press({KeyCode::LeftControl, KeyCode::M});
  EXPECT_EQ(diamonds(), 11500);
  EXPECT_EQ(dna(), 11020);
  Press({KeyCode::D});  // without Control: nothing
  EXPECT_EQ(diamonds(), 11500);
  // The test itself saves nothing, so the shortcuts must have written slot 1.
  EXPECT_EQ(save->LoadGame(1)->diamondCount, 11500);
}

TEST_F(CheatManagerTest, TypedAmountsThatAreNoWholeNumberAddNothingAndSayWhy) {
  Open();
  struct Case {
    const char* typed;
    int diamonds;
    const char* status;
  };
  // The rows share one account and their order matters, since each count is a running total: 500 +
  // 250 = 750, then 750 - 5 = 745, then a large negative amount stops at 0.
  const Case cases[] = {
      {"abc", 500, "钻石: “abc”不是整数，未添加"},
      {"1e99", 500, "钻石: “1e99”不是整数，未添加"},
      {"99999999999", 500, "钻石: “99999999999”超出整数范围，未添加"},
      {"250", 750, "已添加 250 个钻石"},
      {"-5", 745, "已添加 -5 个钻石"},
      {"-100000", 0, "已添加 -100000 个钻石"},  // no count below zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeInto("DiamondAmountField", c.typed);
    // The raw text reaches diamondAmount even when it is no number. Refusing it is left to the
    // button.
    EXPECT_EQ(cheats->diamondAmount, c.typed);
    test::TapObject(std::string(kWindow) + "/AddDiamondsButton");
    EXPECT_EQ(diamonds(), c.diamonds);
    EXPECT_EQ(test::TextOf(std::string(kWindow) + "/Status"), c.status);
  }
  TypeInto("DnaAmountField", "abc");
  test::TapObject(std::string(kWindow) + "/AddDnaButton");
  EXPECT_EQ(dna(), 20);
  EXPECT_EQ(cheats->status(), "DNA: “abc”不是整数，未添加");
  // A refused amount does not block the next one: 20 + 30 = 50.
  TypeInto("DnaAmountField", "30");
  test::TapObject(std::string(kWindow) + "/AddDnaButton");
  EXPECT_EQ(dna(), 50);
}

TEST_F(CheatManagerTest, TypingIntoAFieldFiresNoShortcut) {
  // Gives Space and Alpha2 something to act on. Without a speed controller an unchanged time scale
  // would prove nothing.
  auto* speed = GameObject::Create("TimeSpeedController")->AddComponent<TimeSpeedController>();
  Frames(1);
  Open();
  test::TapObject(std::string(kWindow) + "/DiamondAmountField");
  auto* field = GameObject::Find(std::string(kWindow) + "/DiamondAmountField")
                    ->GetComponent<InputField>();
  ASSERT_TRUE(field->isFocused());
  const float scale = Time::timeScale();
  // Outside the field each of these would act: add to the account, change the speed or close the
  // window. Only the first entry spells out its type, and the bare braces after it take theirs
  // from it.
  for (std::initializer_list<KeyCode> keys :
       {std::initializer_list<KeyCode>{KeyCode::LeftControl, KeyCode::D},
        {KeyCode::LeftControl, KeyCode::M}, {KeyCode::Space}, {KeyCode::Alpha2},
        {KeyCode::F1}}) {
    Press(keys);
  }
  EXPECT_EQ(diamonds(), 500);
  EXPECT_EQ(dna(), 20);
  EXPECT_EQ(Time::timeScale(), scale) << "no speed change";
  EXPECT_TRUE(cheats->showCheatMenu) << "F1 typed into the field does not close the window";
  // Escape ends the editing and is no shortcut either in that frame.
  Press({KeyCode::Escape});
  EXPECT_FALSE(field->isFocused());
  Press({KeyCode::LeftControl, KeyCode::D});
  EXPECT_EQ(diamonds(), 1500) << "out of the field, the shortcuts work again";
  (void)speed;
}

TEST_F(CheatManagerTest, QuickButtonsMaxLevelsAndResetActOnTheAccount) {
  Open();
  test::TapObject(std::string(kWindow) + "/Add10000Button");
  EXPECT_EQ(diamonds(), 10500);
  EXPECT_EQ(dna(), 10020);
  // The counts line is refreshed by a frame, so it is read one frame after the account has
  // changed.
  Frames(1);
  EXPECT_EQ(test::TextOf(std::string(kWindow) + "/Counts"), "当前钻石: 10500 | DNA: 10020");
  test::TapObject(std::string(kWindow) + "/MaxAllButton");
  const GameData& d = save->gameData;
  EXPECT_EQ(d.Attributes(CreatureType::Red).movementLevel, 10);
  EXPECT_EQ(d.Attributes(CreatureType::Green).maxStaminaLevel, 10);
  EXPECT_EQ(d.Attributes(CreatureType::Green).attackLevel, 0) << "only the listed levels";
  EXPECT_EQ(d.Attributes(CreatureType::Yellow).eggHatchingTimeReductionLevel, 10);
  LogCapture log;
  test::TapObject(std::string(kWindow) + "/ResetButton");
  EXPECT_EQ(diamonds(), 200);
  EXPECT_EQ(dna(), 0);
  EXPECT_TRUE(log.Contains("数据已重置！"));
  EXPECT_TRUE(log.Contains("UI将在下一帧自动更新"));
  // The reset sets the counts to 200 and 0 but leaves the levels: Red's attack level is still 10
  // in the saved slot.
  EXPECT_EQ(save->LoadGame(1)->Attributes(CreatureType::Red).attackLevel, 10);
}

TEST_F(CheatManagerTest, TheTitleBarDragsTheWindow) {
  Open();
  Canvas::ForceUpdateCanvases();
  GameObject* title = GameObject::Find(std::string(kWindow) + "/Title");
  const Vector2 from = RectTransform::Of(title)->screenRect().center();
  Input::FeedTouch(0, TouchPhase::Began, from);
  // The touch has to be seen going down on the title before it moves, or there would be no drag to
  // follow.
  Engine::Step();
  for (int i = 1; i <= 10; ++i) {
    Input::FeedTouch(0, TouchPhase::Moved, from + Vector2{10.0f * i, -5.0f * i});
    Engine::Step();
  }
  Input::FeedTouch(0, TouchPhase::Ended, from + Vector2{100, -50});
  Engine::Step();
  // The finger ends 100 to the right and 50 down. Touch y falls as windowRect.y grows, so the
  // window goes from (20, 20) to (120, 70).
  EXPECT_NEAR(cheats->windowRect.x, 120, 1);
  EXPECT_NEAR(cheats->windowRect.y, 70, 1);
}

TEST_F(CheatManagerTest, WithoutASaveManagerNothingChanges) {
  Destroy(save->gameObject());
  Frames(1);
  Open();
  LogCapture log;
  // Both ways in are tried, the shortcut and the button, and each must get by without an account.
  Press({KeyCode::LeftControl, KeyCode::D});
  test::TapObject(std::string(kWindow) + "/AddDiamondsButton");
  EXPECT_EQ(cheats->status(), "没有存档数据，未添加");
  // With no account the line is empty and does not keep the last figures.
  EXPECT_EQ(test::TextOf(std::string(kWindow) + "/Counts"), "");
  EXPECT_FALSE(log.Contains("添加了"));
}

}  // namespace
}  // namespace vd
