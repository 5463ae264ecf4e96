// The skill tree screen over the real skill and DNA managers: what the
// detail column and the purchase button say in each state of a skill, a
// purchase clicked through and refused, the node layout by layer, and a new
// world's manager picked up on the next opening.
#include <gtest/gtest.h>

#include <string>

#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "progression/population_skill_manager.h"
#include "screen_taps.h"
#include "test_support.h"
#include "ui/skill_tree_ugui.h"

namespace vd {
namespace {

using test::TextOf;

// The three prefixes end in a slash so that a child's name can be appended directly. They spell
// out the object hierarchy the screen builds, so renaming or reparenting any object on the way
// breaks every lookup through them.
constexpr const char* kContent = "SkillTreeCanvas/SkillTreePanel/ContentPanel/";
constexpr const char* kDetail =
    "SkillTreeCanvas/SkillTreePanel/ContentPanel/Content/SkillDetailPanel/";
constexpr const char* kNodes =
    "SkillTreeCanvas/SkillTreePanel/ContentPanel/Content/SkillNodesArea/";

// Each test starts with the screen already open, so its first TogglePanel closes it. The three
// pointers are borrowed: the objects belong to the engine, and a test that destroys one has to
// point the member at its successor before using it again.
class SkillScreenTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Engine::AddPreFrameHook(Input::BeginFrame);
    Screen::SetSize(1920, 1080);
    // Both managers exist before the screen is created and opened, because opening is when the
    // screen looks up the skill manager; the last test depends on the same rule.
    dna = DNAManager::GetOrCreate();
    skills = PopulationSkillManager::GetOrCreate();
    Frames(1);
    screen = GameObject::Create("SkillTreeUGUI")->AddComponent<SkillTreeUGUI>();
    screen->TogglePanel();
    Frames(1);
  }
  // Raises a skill to `level` (paid for from a generous balance).
  void Raise(CreatureType type, const std::string& id, int level) {
    // The balance is overwritten and whatever the purchases leave stays behind, so a caller that
    // cares about the amount sets currentDNA afterwards. A skill already at or above `level` is
    // left as it is; nothing here lowers one.
    dna->currentDNA = 1e9f;
    if (level > 0 && !skills->IsSkillUnlocked(type, id)) {
      ASSERT_TRUE(skills->TryUnlockSkill(type, id)) << id;
    }
    // The assertion also ends the loop: a refused upgrade leaves the level where it was, and
    // without the return the loop would spin forever. It returns from this helper alone, so the
    // calling test carries on with the failure recorded.
    while (skills->GetSkillLevel(type, id) < level)
      ASSERT_TRUE(skills->TryUpgradeSkill(type, id)) << id;
  }
  static void Tap(const std::string& path) { test::TapObject(path); }
  // A missing button counts as disabled, so a false result does not by itself prove that the
  // button exists.
  static bool Enabled() {
    GameObject* go = GameObject::Find(std::string(kDetail) + "UpgradeButton");
    return go && go->GetComponent<Button>()->interactable();
  }
  // The result for a missing node is a colour with components of -1. It matches none of the
  // colours the tests expect, so an absent node shows up as a failed comparison and not as a null
  // dereference.
  static Color NodeColour(const std::string& id) {
    GameObject* go = GameObject::Find(std::string(kNodes) + "SkillNode_" + id);
    return go ? go->GetComponent<Image>()->color : Color{-1, -1, -1, -1};
  }

  DNAManager* dna = nullptr;
  PopulationSkillManager* skills = nullptr;
  SkillTreeUGUI* screen = nullptr;
};

TEST_F(SkillScreenTest, TheDetailColumnAndButtonInEachStateOfASkill) {
  struct Prep {
    const char* id;
    int level;
  };
  // `prep` is applied first, then `held` becomes the balance. `level`, `cost` and `label` are the
  // exact texts expected once skill `id` has been tapped.
  struct Case {
    const char* what;
    CreatureType type;
    std::vector<Prep> prep;
    const char* id;
    float held;
    const char* level;
    const char* cost;
    const char* label;
    bool enabled;
  };
  // The cases share one pair of managers, so levels carry over and the order matters. The first
  // needs pack_hunting still locked; the third raises it to 2, one short of what hunting_formation
  // needs, and the fourth adds a single upgrade to reach 3. The second efficient_grazing case
  // finds the skill at level 1 and buys nothing more.
  const Case cases[] = {
      {"locked, exactly enough",
       CreatureType::Red,
       {},
       "pack_hunting",
       10,
       "等级: 0/10",
       "消耗: 10 DNA",
       "解锁",
       true},
      {"locked, a little short",
       CreatureType::Red,
       {},
       "keen_senses",
       9.9f,
       "等级: 0/10",
       "消耗: 10 DNA",
       "解锁",
       false},
      {"locked, prerequisite too low",
       CreatureType::Red,
       {{"pack_hunting", 2}},
       "hunting_formation",
       1e6f,
       "等级: 0/10",
       "消耗: 100 DNA",
       "解锁",
       false},
      {"locked, prerequisite met",
       CreatureType::Red,
       {{"pack_hunting", 3}},
       "hunting_formation",
       100,
       "等级: 0/10",
       "消耗: 100 DNA",
       "解锁",
       true},
      {"unlocked, short of the upgrade",
       CreatureType::Green,
       {{"efficient_grazing", 1}},
       "efficient_grazing",
       149,
       "等级: 1/10",
       "消耗: 150 DNA",
       "升级",
       false},
      {"unlocked, the upgrade held",
       CreatureType::Green,
       {{"efficient_grazing", 1}},
       "efficient_grazing",
       150,
       "等级: 1/10",
       "消耗: 150 DNA",
       "升级",
       true},
      {"at the maximum",
       CreatureType::Yellow,
       {{"opportunistic_feeding", 10}},
       "opportunistic_feeding",
       1e9f,
       "等级: 10/10",
       "已满级",
       "升级",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Prep& p : c.prep) Raise(c.type, p.id, p.level);
    // This has to follow the preparation, since Raise sets the balance to 1e9, and precede showing
    // and tapping, so that the button is judged against the amount under test.
    dna->currentDNA = c.held;
    screen->ShowSkillTree(c.type);
    Tap(std::string(kNodes) + "SkillNode_" + c.id);
    // Title and description are compared with the manager's own data, so rewording a skill does
    // not break the test, while level, cost and label are fixed strings.
    const SkillNode* node = skills->GetSkillInfo(c.type, c.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TextOf(std::string(kDetail) + "SkillTitle"), node->skillName);
    EXPECT_EQ(TextOf(std::string(kDetail) + "SkillDescription"), node->description);
    EXPECT_EQ(TextOf(std::string(kDetail) + "SkillLevel"), c.level);
    EXPECT_EQ(TextOf(std::string(kDetail) + "SkillCost"), c.cost);
    EXPECT_EQ(TextOf(std::string(kDetail) + "UpgradeButton/Text"), c.label);
    EXPECT_EQ(Enabled(), c.enabled);
  }
}

TEST_F(SkillScreenTest, APurchaseUpdatesEverythingAtOnceARefusalNothing) {
  // Exactly the price of the first level: the purchase must go through and leave 0, which is then
  // short of the 150 for the next level, so the button turns disabled at once.
  dna->currentDNA = 10;
  screen->ShowSkillTree(CreatureType::Red);
  EXPECT_EQ(TextOf(std::string(kContent) + "Header/DNADisplay/DNAText"), "DNA: 10");
  // Light grey marks a locked skill and white an unlocked one; the same pair is compared after the
  // purchase.
  EXPECT_EQ(NodeColour("pack_hunting"), (Color{0.8f, 0.8f, 0.8f, 1}));
  Tap(std::string(kNodes) + "SkillNode_pack_hunting");
  ASSERT_TRUE(Enabled());
  Tap(std::string(kDetail) + "UpgradeButton");
  // In the frame of the press: the node, the texts, the button, the DNA line.
  EXPECT_EQ(skills->GetSkillLevel(CreatureType::Red, "pack_hunting"), 1);
  EXPECT_FLOAT_EQ(dna->currentDNA, 0);
  EXPECT_EQ(NodeColour("pack_hunting"), (Color{1, 1, 1, 1}));
  EXPECT_EQ(TextOf(std::string(kNodes) + "SkillNode_pack_hunting/Text"), "群体狩猎");
  EXPECT_EQ(TextOf(std::string(kDetail) + "SkillLevel"), "等级: 1/10");
  EXPECT_EQ(TextOf(std::string(kDetail) + "SkillCost"), "消耗: 150 DNA");
  EXPECT_EQ(TextOf(std::string(kDetail) + "UpgradeButton/Text"), "升级");
  EXPECT_FALSE(Enabled());
  EXPECT_EQ(TextOf(std::string(kContent) + "Header/DNADisplay/DNAText"), "DNA: 0");
  // Still one button for each of the nine skills: a refresh that added new nodes beside the old
  // entries would raise the count.
  EXPECT_EQ(screen->skillNodeButtons.size(), 9u);

  // DNA arriving while the screen is open shows only with the next species
  // shown; the refused press still changes nothing.
  dna->currentDNA = 149;
  // Two frames give the screen the chance to refresh by itself; the header must still read 0
  // although the balance is 149, one short of the upgrade.
  Frames(2);
  EXPECT_EQ(TextOf(std::string(kContent) + "Header/DNADisplay/DNAText"), "DNA: 0");
  Tap(std::string(kDetail) + "UpgradeButton");
  EXPECT_EQ(skills->GetSkillLevel(CreatureType::Red, "pack_hunting"), 1);
  EXPECT_FLOAT_EQ(dna->currentDNA, 149);
  Tap(std::string(kContent) + "CreatureTabs/Tab_Green");
  EXPECT_EQ(TextOf(std::string(kContent) + "Header/DNADisplay/DNAText"), "DNA: 149");
  EXPECT_EQ(screen->currentCreatureType, CreatureType::Green);
  // The tab of the species shown carries its own colour and the others a neutral grey, so both
  // tabs are checked to see that the highlight moved.
  EXPECT_EQ(GameObject::Find(std::string(kContent) + "CreatureTabs/Tab_Green")
                ->GetComponent<Image>()
                ->color,
            (Color{0.2f, 0.8f, 0.2f, 1}));
  EXPECT_EQ(GameObject::Find(std::string(kContent) + "CreatureTabs/Tab_Red")
                ->GetComponent<Image>()
                ->color,
            (Color{0.7f, 0.7f, 0.7f, 1}));
  EXPECT_EQ(GameObject::Find(std::string(kNodes) + "SkillNode_pack_hunting"), nullptr);

  // The close button hides it; the next opening shows the same species.
  Tap(std::string(kContent) + "CloseButton");
  // Closing deactivates the panel and keeps the object, which is how the shown species survives
  // until the next opening.
  EXPECT_FALSE(screen->skillTreePanel.Get()->activeSelf());
  screen->TogglePanel();
  EXPECT_EQ(screen->currentCreatureType, CreatureType::Green);
  EXPECT_NE(GameObject::Find(std::string(kNodes) + "SkillNode_efficient_grazing"), nullptr);
}

TEST_F(SkillScreenTest, ThePurchaseButtonIsDisabledUntilASkillOfTheShownSpeciesIsSelected) {
  // 1e6 is represented exactly in a float, so nothingBought can compare with ==; even the cheapest
  // purchase of 10 would leave 999990.
  dna->currentDNA = 1e6f;  // plenty: only the selection decides
  auto button = [] {
    return GameObject::Find(std::string(kDetail) + "UpgradeButton")->GetComponent<Button>();
  };
  // Looks through the trees of all species, not just the one shown, so a press that bought a skill
  // for a species out of view is caught too.
  auto nothingBought = [&] {
    for (CreatureType type : kAllCreatureTypes)
      for (const auto& [id, node] : skills->GetSkillTree(type)->GetAllSkills())
        if (skills->IsSkillUnlocked(type, id)) return false;
    return dna->currentDNA == 1e6f;
  };
  struct Step {
    const char* what;
    const char* tap;  // below the content panel; empty: none
    bool enabled;
    const char* title;
  };
  // The steps run in sequence, each from the state the last one left. The screen opens on the red
  // tree, hence no tab press before the first selection. Going to green and back shows that the
  // selection is dropped on a change of species and not restored on return.
  const Step steps[] = {
      {"as opened", "", false, "选择一个技能"},
      {"a press on it buys nothing", "Content/SkillDetailPanel/UpgradeButton", false,
       "选择一个技能"},
      {"a red skill selected", "Content/SkillNodesArea/SkillNode_pack_hunting", true, "群体狩猎"},
      {"the green tree shown", "CreatureTabs/Tab_Green", false, "选择一个技能"},
      {"a press there buys nothing", "Content/SkillDetailPanel/UpgradeButton", false,
       "选择一个技能"},
      {"back on the red tree", "CreatureTabs/Tab_Red", false, "选择一个技能"},
      {"selected again", "Content/SkillNodesArea/SkillNode_pack_hunting", true, "群体狩猎"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (*step.tap) Tap(std::string(kContent) + step.tap);
    Frames(1);
    EXPECT_EQ(button()->interactable(), step.enabled);
    // It looks it: the disabled tint, not the normal one.
    EXPECT_EQ(button()->currentSelectionState() == SelectionState::Disabled, !step.enabled);
    EXPECT_EQ(TextOf(std::string(kDetail) + "SkillTitle"), step.title);
    // The label alone cannot tell the states apart, since a selected locked skill also reads 解锁;
    // the empty cost line is what marks that nothing is selected.
    if (!step.enabled) {
      EXPECT_EQ(TextOf(std::string(kDetail) + "SkillCost"), "");
      EXPECT_EQ(TextOf(std::string(kDetail) + "UpgradeButton/Text"), "解锁");
    }
    EXPECT_TRUE(nothingBought());
  }
  // A selection of the species shown survives closing and opening.
  screen->TogglePanel();
  // The first toggle closes the screen, this one opens it again with no tap on a node in between.
  screen->TogglePanel();
  EXPECT_TRUE(button()->interactable());
  EXPECT_EQ(TextOf(std::string(kDetail) + "SkillTitle"), "群体狩猎");
}

TEST_F(SkillScreenTest, TheHeaderKeepsTheDnaBoxClearOfTheCloseButtonOnEveryShape) {
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{2400, 1080}, std::pair{1600, 1200}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Screen::SetSize(w, h);
    Frames(1);
    // Positions are read straight after a resize, so the layout is brought up to date first;
    // otherwise the rectangles could still be those of the previous shape.
    Canvas::ForceUpdateCanvases();
    // Uses EXPECT and an empty rectangle because a fatal assertion returns nothing and cannot
    // stand in a lambda that returns a value.
    auto rect = [](const std::string& path) {
      GameObject* go = GameObject::Find(path);
      EXPECT_NE(go, nullptr) << path;
      return go ? go->GetComponent<RectTransform>()->canvasRect() : Rect{};
    };
    const std::string panel = "SkillTreeCanvas/SkillTreePanel/ContentPanel";
    const Rect box = rect(panel + "/Header/DNADisplay"), close = rect(panel + "/CloseButton"),
               header = rect(panel + "/Header"), content = rect(panel);
    // canvasRect is used without any scaling, so the same 30 and 60 units are expected at all
    // three screen sizes.
    EXPECT_NEAR(close.x - (box.x + box.width), 30, 0.01f) << "30 clear of the close button";
    EXPECT_NEAR(box.x - header.x, 0.6f * header.width, 0.01f);
    EXPECT_NEAR(box.height, 60, 0.01f);
    EXPECT_NEAR(close.x + close.width, content.x + content.width, 0.01f);
  }
}

TEST_F(SkillScreenTest, NodesSitInRowsByLayerInsideTheArea) {
  struct Case {
    float width, height;
    int layer, index, count;
    Vector2 centre;
  };
  // y counts up from the bottom: layer 1 lies 60 below the top and each further layer 100 lower,
  // so layer 3 in a height of 600 gives 600 - 60 - 200 = 340. Across, a pair stands at 0.3 and 0.7
  // of the width (300 and 700), while the last of three stands at three quarters (750).
  for (const Case& c : {Case{1000, 600, 1, 0, 1, {500, 540}}, Case{1000, 600, 3, 0, 2, {300, 340}},
                        Case{1000, 600, 3, 1, 2, {700, 340}}, Case{1000, 600, 2, 2, 3, {750, 440}},
                        Case{1000, 600, 5, 0, 1, {500, 140}}}) {
    Vector2 got = SkillTreeUGUI::NodeCentre(c.width, c.height, c.layer, c.index, c.count);
    EXPECT_FLOAT_EQ(got.x, c.centre.x);
    EXPECT_FLOAT_EQ(got.y, c.centre.y);
  }
  Canvas::ForceUpdateCanvases();
  const Rect area = GameObject::Find(kNodes)->GetComponent<RectTransform>()->canvasRect();
  auto centre = [&](const char* id) {
    GameObject* go = GameObject::Find(std::string(kNodes) + "SkillNode_" + id);
    EXPECT_NE(go, nullptr) << id;
    return go ? go->GetComponent<RectTransform>()->canvasRect().center() : Vector2{};
  };
  // These two share a layer, so they take the 0.3 and 0.7 places of a pair in the real area.
  EXPECT_NEAR(centre("coordinated_attack").x - area.x, 0.3f * area.width, 0.01f);
  EXPECT_NEAR(centre("blood_frenzy").x - area.x, 0.7f * area.width, 0.01f);
  // canvasRect counts y downwards, unlike NodeCentre, so the first layer appears as 60 from the
  // area's y, the same place as 540 in a height of 600.
  EXPECT_NEAR(centre("pack_hunting").y - area.y, 60, 0.01f);
  for (CreatureType type : kAllCreatureTypes) {
    screen->ShowSkillTree(type);
    // Showing another species replaces the nodes, so the layout is forced again before their
    // rectangles are read.
    Canvas::ForceUpdateCanvases();
    for (const auto& [id, ref] : screen->skillNodeButtons) {
      Rect r = ref.Get()->GetComponent<RectTransform>()->canvasRect();
      EXPECT_GE(r.x, area.x) << id;
      EXPECT_LE(r.x + r.width, area.x + area.width) << id;
      EXPECT_GE(r.y, area.y) << id;
      EXPECT_LE(r.y + r.height, area.y + area.height) << id;
    }
    EXPECT_EQ(screen->skillNodeButtons.size(), 9u) << ToString(type);
  }
}

TEST_F(SkillScreenTest, ANewWorldsManagerIsTakenOnTheNextOpening) {
  // The unlocked skill serves as a marker: white comes from the old manager's data, grey from a
  // fresh one where nothing has been bought.
  Raise(CreatureType::Red, "pack_hunting", 1);
  screen->ShowSkillTree(CreatureType::Red);
  EXPECT_EQ(NodeColour("pack_hunting"), (Color{1, 1, 1, 1}));
  screen->TogglePanel();
  Destroy(skills->gameObject());
  // The frame lets the destruction take effect while the screen is closed. From here `skills`
  // points at a dead object until it is assigned again below.
  Frames(1);
  screen->TogglePanel();  // no manager: the node area stays empty
  EXPECT_EQ(GameObject::Find(std::string(kNodes) + "SkillNode_pack_hunting"), nullptr);
  screen->TogglePanel();
  skills = PopulationSkillManager::GetOrCreate();
  Frames(1);
  screen->TogglePanel();
  // The colour check that follows shows that the nodes were redrawn from the new manager as well,
  // not merely that the reference was swapped.
  EXPECT_EQ(screen->skillManager.Get(), skills);
  EXPECT_EQ(NodeColour("pack_hunting"), (Color{0.8f, 0.8f, 0.8f, 1}));
}

}  // namespace
}  // namespace vd
