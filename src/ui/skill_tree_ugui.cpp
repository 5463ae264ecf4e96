// The skill tree screen: layout, the node rows, the detail column and the
// purchases.
#include "ui/skill_tree_ugui.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "progression/population_skill_manager.h"
#include "ui_common/ui_common.h"

namespace vd {
namespace {

constexpr int kSortingOrder = 1000;
constexpr Color kMask{0, 0, 0, 0.8f};
constexpr Color kContent{0.95f, 0.95f, 0.95f, 1};
constexpr Color kHeader{0.2f, 0.6f, 0.9f, 1};
constexpr Color kDnaBox{0.1f, 0.1f, 0.1f, 0.8f};
constexpr Color kDnaText{0.4f, 0.8f, 1, 1};
constexpr Color kTabIdle{0.7f, 0.7f, 0.7f, 1};
constexpr Color kNodesArea{0.98f, 0.98f, 0.98f, 1};
constexpr Color kDetail{0.94f, 0.94f, 0.94f, 1};
constexpr Color kDark{0.2f, 0.2f, 0.2f, 1};
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kUpgrade{0.2f, 0.6f, 0.2f, 1};
constexpr Color kClose{0.8f, 0.2f, 0.2f, 1};
constexpr Color kNodeUnlocked{1, 1, 1, 1};
constexpr Color kNodeLocked{0.8f, 0.8f, 0.8f, 1};
constexpr Vector2 kNodeSize{150, 80};
constexpr float kCloseSize = 60;
constexpr float kDnaBoxGap = 30;
constexpr float kLayerRise = 60;  // the bottom row's centre above the area's bottom edge
constexpr std::string_view kNodePrefix = "SkillNode_";

struct Tab {
  CreatureType type;
  float x;  // of the centre, as a fraction of the strip's width
  const char* label;
  Color selected;
};
// Positions are fractions of the strip: at a width of 1600 the centres fall at 320, 640 and 960,
// leaving 120 between tabs that are 200 wide.
constexpr Tab kTabs[] = {
    {CreatureType::Red, 0.2f, "红色生物", {0.8f, 0.2f, 0.2f, 1}},
    {CreatureType::Green, 0.4f, "绿色生物", {0.2f, 0.8f, 0.2f, 1}},
    {CreatureType::Yellow, 0.6f, "黄色生物", {0.8f, 0.8f, 0.2f, 1}},
};

// A detail text over a band of the column's height, inset 20 at both sides.
struct DetailText {
  const char* name;
  float bottom, top;
  int size;
  FontStyle style;
  Color color;
  // Shown when the column is built and put back by ShowNoSelection.
  const char* initial;
};
// The order is fixed by position: BuildUI's slots and ShowNoSelection's texts are indexed in
// parallel with this table, so a row added or moved here must be added or moved in both.
constexpr DetailText kDetailTexts[] = {
    {"SkillTitle", 0.85f, 0.95f, 24, FontStyle::Bold, kDark, "选择一个技能"},
    {"SkillDescription", 0.60f, 0.80f, 16, FontStyle::Normal, kDark, "点击左侧技能查看详情"},
    {"SkillLevel", 0.50f, 0.55f, 18, FontStyle::Normal, kDark, ""},
    {"SkillCost", 0.40f, 0.45f, 16, FontStyle::Normal, kGrey, ""},
};

// Accepts a null text, so callers can pass a Ref's Get() straight in, and leaves a text that
// already matches untouched.
void SetIfChanged(Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

Text* BandText(GameObject* column, const DetailText& d) {
  GameObject* go = UI::CreateObject(d.name, column);
  UI::SetStretched(go, 20, 20, 0, 0, {0, d.bottom}, {1, d.top});
  return UI::CreateSafeTextComponent(go, d.initial, d.size, d.color, TextAnchor::UpperLeft,
                                     d.style);
}

}  // namespace

Vector2 SkillTreeUGUI::NodeCentre(float width, float height, int layer, int index, int count) {
  float x = count == 1   ? 0.5f * width
            : count == 2 ? (index == 0 ? 0.3f : 0.7f) * width
                         : width / static_cast<float>(count + 1) * static_cast<float>(index + 1);
  // Each layer is a sixth of the height above the one before. At a height of 630 layer 1 lies at
  // 570 and layer 5 at 150; rows are 105 apart, so nodes 80 high leave a gap of 25.
  float y = height - height / 6 * static_cast<float>(layer - 1) - kLayerRise;
  return {x, y};
}

void SkillTreeUGUI::Awake() {
  Log::Info("初始化UGUI技能树");
  // A failed build is logged and goes no further. The methods that run later test their Refs for
  // null, since whatever was not reached stays empty.
  try {
    skillManager = PopulationSkillManager::Instance();
    dnaManager = DNAManager::Instance();
    BuildUI();
    Log::Info("UGUI技能树初始化完成");
  } catch (const std::exception& e) {
    Log::Error("初始化UGUI技能树时发生异常: {0}", e.what());
    Log::Error("异常堆栈: {0}", "(C++ 异常不带调用栈)");
  }
}

void SkillTreeUGUI::OnDestroy() {
  // The canvas is a root of its own; it goes with the screen.
  if (Canvas* c = skillTreeCanvas.Get()) Destroy(c->gameObject());
}

// Builds the whole screen once. The nodes are not made here but by UpdateSkillNodes, because they
// depend on the species and on what is unlocked.
void SkillTreeUGUI::BuildUI() {
  UI::EnsureEventSystem();
  // Matched halfway between width and height: the 1600 x 900 box then fits
  // wide phones (where matching the width pushes it past the top and bottom)
  // as well as squarer screens.
  Canvas* canvas = UI::CreateCanvas("SkillTreeCanvas", kSortingOrder, 0.5f);
  // Stored before anything else is built, so that OnDestroy can still remove the canvas if a later
  // step throws and Awake catches it.
  skillTreeCanvas = canvas;
  GameObject* root = canvas->gameObject();

  GameObject* panel = UI::CreateObject("SkillTreePanel", root);
  UI::SetStretched(panel);
  UI::AddImage(panel, kMask);  // catches the clicks meant for the world below
  skillTreePanel = panel;

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, {1600, 900});
  UI::AddImage(content, kContent);
  UI::AddShadow(content, {0, 0, 0, 0.3f}, {5, -5});

  GameObject* header = UI::CreateObject("Header", content);
  UI::SetTopBar(header, 100, 50);
  UI::AddImage(header, kHeader);
  GameObject* title = UI::CreateObject("Title", header);
  // Both vertical anchors lie at mid-height, so the insets of -30 open the box 30 up and 30 down,
  // making it 60 high. The DNA box below uses the same means.
  UI::SetStretched(title, 30, -30, -30, -30, {0, 0.5f}, {0.6f, 0.5f});
  UI::CreateSafeTextComponent(title, "种群技能树", 36, Color::white(), TextAnchor::MiddleLeft,
                              FontStyle::Bold);
  GameObject* dnaBox = UI::CreateObject("DNADisplay", header);
  // It ends 30 before the close button, which sits in the header's right end.
  UI::SetStretched(dnaBox, 0, kCloseSize + kDnaBoxGap, -30, -30, {0.6f, 0.5f}, {1, 0.5f});
  UI::AddImage(dnaBox, kDnaBox);
  dnaText = UI::CreateLabel(dnaBox, "DNAText", "DNA: 0", 24, kDnaText, TextAnchor::MiddleCenter,
                            FontStyle::Bold);

  GameObject* strip = UI::CreateObject("CreatureTabs", content);
  UI::SetTopBar(strip, 80, 130);
  // Kept by species so that ShowSkillTree can recolour the tabs when the choice changes.
  for (const Tab& t : kTabs) tabs_[t.type] = BuildTab(strip, t.type, t.x, t.label);

  GameObject* area = UI::CreateObject("Content", content);
  // Leaves 1540 x 630 of the 1600 x 900 box: 30 off the left, right and bottom, and 240 off the
  // top for the header and tabs. The nodes take 70% of that width, 1078.
  UI::SetStretched(area, 30, 30, 30, 240);
  GameObject* nodes = UI::CreateObject("SkillNodesArea", area);
  UI::SetStretched(nodes, 0, 0, 0, 0, {0, 0}, {0.7f, 1});
  UI::AddImage(nodes, kNodesArea);
  skillNodesContainer = nodes;

  GameObject* column = UI::CreateObject("SkillDetailPanel", area);
  UI::SetStretched(column, 0, 0, 0, 0, {0.72f, 0}, {1, 1});
  UI::AddImage(column, kDetail);
  // Same order as kDetailTexts; a swap here would put one field's contents into another's band.
  Ref<Text>* slots[] = {&skillTitleText, &skillDescriptionText, &skillLevelText, &skillCostText};
  for (size_t i = 0; i < std::size(kDetailTexts); ++i)
    *slots[i] = BandText(column, kDetailTexts[i]);

  GameObject* buy = UI::CreateObject("UpgradeButton", column);
  UI::SetStretched(buy, 20, 20, 0, 0, {0, 0.1f}, {1, 0.2f});
  UI::AddImage(buy, kUpgrade);
  Button* buyButton = buy->AddComponent<Button>();
  // The handler holds a Ref and looks it up on each click. The canvas is a root of its own, not a
  // child of this component, so a raw pointer could outlast the screen it points to.
  buyButton->onClick.AddListener([self = Ref<SkillTreeUGUI>(this)] {
    if (SkillTreeUGUI* s = self.Get()) s->OnUpgradeButtonClicked();
  });
  upgradeButton = buyButton;
  upgradeLabel_ = UI::CreateLabel(buy, "Text", "解锁", 20, Color::white(), TextAnchor::MiddleCenter,
                                  FontStyle::Bold);
  buyButton->colors.disabledColor = UIControls::kDisabledTint;
  buyButton->SetInteractable(false);  // nothing to buy until a skill is selected

  GameObject* close = UI::CreateObject("CloseButton", content);
  // The centre lies half the button's size in from the corner, 30 left and 30 down, so its edges
  // meet the content box's top and right edges.
  UI::SetAnchored(close, {1, 1}, {-kCloseSize / 2, -kCloseSize / 2}, {kCloseSize, kCloseSize});
  UI::AddImage(close, kClose);
  Button* closeButton = close->AddComponent<Button>();
  ModalPanel::Mark(panel, closeButton);
  closeButton->onClick.AddListener([self = Ref<SkillTreeUGUI>(this)] {
    if (SkillTreeUGUI* s = self.Get()) s->TogglePanel();
  });
  UI::CreateLabel(close, "Text", "×", 36, Color::white(), TextAnchor::MiddleCenter,
                  FontStyle::Bold);

  // Hidden last. TogglePanel reads this active state, so the first toggle after the build opens
  // the screen.
  panel->SetActive(false);
}

GameObject* SkillTreeUGUI::BuildTab(GameObject* strip, CreatureType type, float x,
                                    const char* label) {
  GameObject* go = UI::CreateObject(fmt::format("Tab_{0}", ToString(type)), strip);
  UI::SetAnchored(go, {x, 0.5f}, {0, 0}, {200, 60});
  UI::AddImage(go, kTabIdle);
  go->AddComponent<Button>()->onClick.AddListener([self = Ref<SkillTreeUGUI>(this), type] {
    SkillTreeUGUI* s = self.Get();
    // Tapping the tab already shown does nothing, which spares a rebuild of the same nodes.
    if (s && s->currentCreatureType != type) s->ShowSkillTree(type);
  });
  UI::CreateLabel(go, "Text", label, 18, Color::white(), TextAnchor::MiddleCenter, FontStyle::Bold);
  return go;
}

// Contents are refreshed on opening only, for the species last shown; closing leaves the nodes and
// the selection as they are.
void SkillTreeUGUI::TogglePanel() {
  GameObject* panel = skillTreePanel.Get();
  if (!panel) return;
  const bool show = !panel->activeSelf();
  panel->SetActive(show);
  if (show) ShowSkillTree(currentCreatureType);
  Log::Info("技能树面板: {0}", show ? "显示" : "隐藏");
}

// The one path by which a species comes on screen, used by both the tabs and TogglePanel. The
// species is stored first because UpdateSkillNodes, SelectSkill and UpdateUpgradeButton all read
// it from the member rather than from an argument.
void SkillTreeUGUI::ShowSkillTree(CreatureType type) {
  Log::Info("ShowSkillTree被调用，生物类型: {0}", ToString(type));
  currentCreatureType = type;
  // The manager belongs to a world while this screen outlives worlds, so an empty Ref is looked up
  // again here.
  if (!skillManager.Get()) {
    skillManager = PopulationSkillManager::Instance();
    Log::Info("从Instance获取skillManager: {0}", skillManager.Get() ? "成功" : "null");
  }
  if (!skillManager.Get()) {
    Log::Error("PopulationSkillManager未找到");
    ClearNodes();  // the last world's nodes would answer for a tree that is gone
    return;
  }
  // Every tab is recoloured, not just the new one, so the tab chosen before falls back to the idle
  // colour.
  for (const Tab& t : kTabs)
    if (GameObject* tab = tabs_[t.type].Get())
      tab->GetComponent<Image>()->color = t.type == type ? t.selected : kTabIdle;
  UpdateSkillNodes();
  UpdateDNADisplay();
  // A skill of this species stays selected (its texts and button current);
  // one of another species' tree cannot be bought here.
  if (skillManager.Get()->GetSkillInfo(type, selectedSkillId)) {
    // Run even though the id is unchanged: level, price and button may have changed since the
    // screen was last shown.
    SelectSkill(selectedSkillId);
  } else {
    ShowNoSelection();
  }
}

// Puts the column back to its built state. With the id empty, OnUpgradeButtonClicked returns
// before it reaches the manager.
void SkillTreeUGUI::ShowNoSelection() {
  selectedSkillId.clear();
  Text* texts[] = {skillTitleText.Get(), skillDescriptionText.Get(), skillLevelText.Get(),
                   skillCostText.Get()};
  for (size_t i = 0; i < std::size(kDetailTexts); ++i)
    SetIfChanged(texts[i], kDetailTexts[i].initial);
  SetIfChanged(upgradeLabel_.Get(), "解锁");
  if (Button* button = upgradeButton.Get()) button->SetInteractable(false);
}

void SkillTreeUGUI::ClearNodes() {
  // Emptied even when there is no container, so no entry is left pointing at a node that is going
  // away.
  skillNodeButtons.clear();
  GameObject* container = skillNodesContainer.Get();
  if (!container) return;
  // Hidden at once so that the rebuilt nodes are the only ones seen and hit
  // in this frame; the objects themselves go at the end of it.
  for (Transform* child : container->transform().children()) {
    GameObject* go = child->gameObject();
    // Only objects with the node prefix are removed. Those already waiting for destruction are
    // still children until the frame ends, so a second rebuild in the same frame meets them again
    // and must pass over them.
    if (go->name().rfind(kNodePrefix, 0) == 0 && !go->destroyPending()) {
      go->SetActive(false);
      Destroy(go);
    }
  }
}

// Rebuilds all nodes of the current species from its tree. The old ones go first, so each early
// return below leaves an empty area rather than another species' nodes.
void SkillTreeUGUI::UpdateSkillNodes() {
  ClearNodes();
  GameObject* container = skillNodesContainer.Get();
  if (!container) return;

  PopulationSkillManager* manager = skillManager.Get();
  PopulationSkillTree* tree = manager ? manager->GetSkillTree(currentCreatureType) : nullptr;
  if (!tree) {
    Log::Error("无法获取{0}的技能树", ToString(currentCreatureType));
    return;
  }
  const OrderedMap<SkillNode>& skills = tree->GetAllSkills();
  if (skills.size() == 0) {
    Log::Warning("技能树为空，没有技能可显示");
    return;
  }
  // Layers in the order they first appear, node-table order inside each.
  std::vector<std::pair<int, std::vector<const SkillNode*>>> layers;
  // Nodes are grouped before any is placed because NodeCentre needs the number of nodes in the
  // row. The groups hold pointers into the tree's own table and are used only within this call.
  for (const auto& [id, node] : skills) {
    const int layer = node.layer;  // a lambda may not capture a structured binding (clang 14)
    auto it = std::find_if(layers.begin(), layers.end(),
                           [layer](const auto& l) { return l.first == layer; });
    // The iterator is taken from insert because growing the vector may invalidate the one find_if
    // returned.
    if (it == layers.end()) it = layers.insert(layers.end(), {node.layer, {}});
    it->second.push_back(&node);
  }

  // The real size of the area is read here, so positions follow the layout instead of repeating
  // its numbers.
  const Vector2 size = container->GetComponent<RectTransform>()->size();
  for (const auto& [layer, nodes] : layers) {
    const int count = static_cast<int>(nodes.size());
    for (int i = 0; i < count; ++i) {
      const SkillNode& node = *nodes[static_cast<size_t>(i)];
      const Vector2 c = NodeCentre(size.x, size.y, layer, i, count);
      const bool unlocked = tree->IsSkillUnlocked(node.skillId);
      GameObject* go = UI::CreateObject(std::string(kNodePrefix) + node.skillId, container);
      // NodeCentre counts y downwards, while anchored positions grow upwards from the top-left
      // anchor, hence the minus sign: a centre at 539, 570 is placed at 539, -570.
      UI::SetAnchored(go, {0, 1}, {c.x, -c.y}, kNodeSize);
      UI::AddImage(go, unlocked ? kNodeUnlocked : kNodeLocked);
      // The handler keeps its own copy of the id, so a later click does not depend on the tree's
      // node still existing.
      go->AddComponent<Button>()->onClick.AddListener(
          [self = Ref<SkillTreeUGUI>(this), id = node.skillId] {
            if (SkillTreeUGUI* s = self.Get()) s->SelectSkill(id);
          });
      UI::CreateLabel(go, "Text", node.skillName, 14, unlocked ? kDark : kGrey,
                      TextAnchor::MiddleCenter, FontStyle::Bold, 10, 10);
      skillNodeButtons[node.skillId] = go;
    }
  }
}

// Fills the title, description and level; UpdateUpgradeButton then supplies the cost, the button's
// label and whether it can be pressed.
void SkillTreeUGUI::SelectSkill(const std::string& skillId) {
  // skillId may be a reference to selectedSkillId itself, as in ShowSkillTree. Assigning it to
  // itself is harmless, but clearing the member before this line would lose the id.
  selectedSkillId = skillId;
  PopulationSkillManager* manager = skillManager.Get();
  const SkillNode* skill = manager ? manager->GetSkillInfo(currentCreatureType, skillId) : nullptr;
  if (!skill) return;
  SetIfChanged(skillTitleText.Get(), skill->skillName);
  SetIfChanged(skillDescriptionText.Get(), skill->description);
  SetIfChanged(skillLevelText.Get(),
               fmt::format("等级: {0}/{1}", manager->GetSkillLevel(currentCreatureType, skillId),
                           skill->maxLevel));
  UpdateUpgradeButton();
}

// Counts as 0 without a manager, so no skill with a positive price looks affordable.
float SkillTreeUGUI::HeldDNA() const {
  const DNAManager* dna = dnaManager.Get();
  return dna ? dna->currentDNA : 0;
}

// Derives price, label and button state from the selected skill in three cases: at its top level,
// still locked, or unlocked with levels left. It changes nothing in the tree; the buying is left
// to OnUpgradeButtonClicked.
void SkillTreeUGUI::UpdateUpgradeButton() {
  PopulationSkillManager* manager = skillManager.Get();
  Button* button = upgradeButton.Get();
  if (!button) return;
  const SkillNode* skill =
      manager ? manager->GetSkillInfo(currentCreatureType, selectedSkillId) : nullptr;
  if (!skill) {
    button->SetInteractable(false);  // nothing selected that can be bought
    return;
  }
  const int level = manager->GetSkillLevel(currentCreatureType, selectedSkillId);
  const float held = HeldDNA();
  // Tested before any price is worked out, so a finished skill shows no cost.
  if (level >= skill->maxLevel) {
    SetIfChanged(skillCostText.Get(), "已满级");
    SetIfChanged(upgradeLabel_.Get(), "升级");  // unlocked, and at the top
    button->SetInteractable(false);
    return;
  }
  float price = 0;
  bool can = false;
  if (!manager->IsSkillUnlocked(currentCreatureType, selectedSkillId)) {
    price = skill->baseDNACost;
    const PopulationSkillTree* tree = manager->GetSkillTree(currentCreatureType);
    // The tree must allow the unlock and the DNA must cover it. The limit is inclusive: a price of
    // 50 can be paid with exactly 50.
    can = tree && tree->CanUnlockSkill(selectedSkillId) && price <= held;
    SetIfChanged(upgradeLabel_.Get(), "解锁");
  } else {
    price = manager->GetUpgradeCost(currentCreatureType, selectedSkillId);
    // An upgrade price of 0 or less counts as not for sale and keeps the button disabled; the
    // unlock case above has no such test.
    can = price > 0 && price <= held;
    SetIfChanged(upgradeLabel_.Get(), "升级");
  }
  // Only the display is rounded; the comparison uses the full values. A price of 12.4 against 12.3
  // held shows 12 on both sides, yet the button stays disabled.
  SetIfChanged(skillCostText.Get(), fmt::format("消耗: {0:.0f} DNA", price));
  button->SetInteractable(can);
}

void SkillTreeUGUI::OnUpgradeButtonClicked() {
  PopulationSkillManager* manager = skillManager.Get();
  if (!manager || selectedSkillId.empty()) return;
  // A copy keeps the id the same through the purchase and the refresh, even if something called on
  // the way changes the selection.
  const std::string id = selectedSkillId;
  // Makes the same locked or unlocked distinction as UpdateUpgradeButton, so the action matches
  // the label on the button.
  const bool bought = manager->IsSkillUnlocked(currentCreatureType, id)
                          ? manager->TryUpgradeSkill(currentCreatureType, id)
                          : manager->TryUnlockSkill(currentCreatureType, id);
  // A refused purchase leaves the screen as it was.
  if (!bought) return;
  // The nodes are rebuilt as a whole because their colours are set only when they are made.
  // SelectSkill comes last to show the new level and the next price.
  UpdateSkillNodes();
  UpdateDNADisplay();
  SelectSkill(id);
}

void SkillTreeUGUI::UpdateDNADisplay() {
  const DNAManager* dna = dnaManager.Get();
  // Without a manager the last text stays; it is not reset to 0.
  if (Text* t = dnaText.Get(); t && dna)
    SetIfChanged(t, fmt::format("DNA: {0:.0f}", dna->currentDNA));
}

}  // namespace vd
