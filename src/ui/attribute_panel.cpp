// The attribute panel: layout, purchases and the refresh.
#include "ui/attribute_panel.h"

#include <fmt/format.h>

#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/button.h"
#include "platform/ui/control_builder.h"
#include "platform/ui/text.h"
#include "progression/dna_manager.h"
#include "simulation/species.h"
#include "ui_common/ui_common.h"
#include "worlds/hud_canvas.h"

namespace vd::AttributePanel {
namespace {

constexpr Color kContent{0.96f, 0.96f, 0.96f, 1};
constexpr Color kTitleBar{0.2f, 0.6f, 0.9f, 1};
constexpr Color kDark{0.2f, 0.2f, 0.2f, 1};
constexpr Color kDnaBox{0.2f, 0.2f, 0.2f, 0.3f};
constexpr Color kRow{0.9f, 0.9f, 0.9f, 0.8f};

struct SpeciesRow {
  CreatureType type;
  const char* label;
  float height;  // of the row's centre above the area's
  Color button;
};
// Build, Refresh and Affordability all loop over this table, so a species' row, its button texts
// and its refused look come from the same entry.
constexpr SpeciesRow kRows[] = {
    {CreatureType::Red, "红色生物 (肉食)", 180, {0.9f, 0.4f, 0.4f, 1}},
    {CreatureType::Green, "绿色生物 (草食)", 0, {0.4f, 0.8f, 0.4f, 1}},
    {CreatureType::Yellow, "黄色生物 (卵食)", -180, {0.9f, 0.8f, 0.3f, 1}},
};
constexpr float kRowWidth = 820;
// Offsets from the row's left edge, where the buttons are anchored. They step by 120 while a
// button is 100 wide, which leaves 20 between neighbours.
constexpr float kButtonLeft[DNAManager::kAttributeCount] = {300, 420, 540, 660};

// The path from the panel's root down to one button. It has to match the object names given in
// Build, because Refresh and Affordability find the buttons by this path alone.
std::string ButtonPath(CreatureType type, int index) {
  return fmt::format("ContentPanel/AttributeArea/{0}AttributeArea/{1}", ToString(type),
                     ButtonName(type, index));
}

// Accepts a null text, so a failed component lookup can be passed straight in.
void SetIfChanged(Text* t, const std::string& s) {
  if (t && t->text != s) t->text = s;
}

// Only deactivates the panel. The manager keeps its reference, so the next Toggle shows the same
// object again instead of building another.
void Hide() {
  if (DNAManager* dna = DNAManager::Instance())
    if (GameObject* p = dna->attributePanel.Get()) p->SetActive(false);
}

// Looks the manager up when the press comes instead of holding on to it from Build; with no
// manager the press does nothing.
void Buy(CreatureType type, int index) {
  DNAManager* dna = DNAManager::Instance();
  if (!dna) return;
  dna->UpgradeAttribute(type, index);
  Refresh(*dna);
}

// Draws the buttons the DNA held cannot pay for as refused, as the DNA
// changes; a press on one is still answered by the manager's refusal.
class Affordability : public Component {
 public:
  // Looks each button up by its path on every frame and keeps no pointers between frames; a button
  // that is not found is passed over.
  void Update() override {
    const DNAManager* dna = DNAManager::Instance();
    if (!dna) return;
    for (const SpeciesRow& r : kRows)
      for (int i = 0; i < DNAManager::kAttributeCount; ++i) {
        Transform* t = transform().Find(ButtonPath(r.type, i));
        Button* b = t ? t->gameObject()->GetComponent<Button>() : nullptr;
        if (!b) continue;
        const int level = dna->GetLevel(r.type, i);
        // The current level is also the index of the next level's price: at level 2 the DNA is
        // compared with upgradeCosts[2]. The range test has to come first, as it keeps a negative
        // level or one at kMaxLevel from indexing the table; both count as not affordable.
        const bool affordable =
            level >= 0 && level < DNAManager::kMaxLevel &&
            dna->currentDNA >= static_cast<float>(DNAManager::upgradeCosts[static_cast<size_t>(level)]);
        UIControls::DrawRefused(*b, !affordable);
      }
  }
};

GameObject* Build(DNAManager& dna) {
  GameObject* canvas = HudCanvas::Find();
  GameObject* panel = UI::CreateObject("AttributePanel", canvas);
  UI::SetStretched(panel);

  // The dimmed backdrop is itself a button, so a press beside the content hides the panel. It is
  // made before the content so that the content lies above it.
  GameObject* mask = UI::CreateObject("Mask", panel);
  UI::SetStretched(mask);
  UI::AddImage(mask, {0, 0, 0, 0.6f});
  mask->AddComponent<Button>()->onClick.AddListener(Hide);

  GameObject* content = UI::CreateObject("ContentPanel", panel);
  UI::SetAnchored(content, {0.5f, 0.5f}, {0, 0}, {900, 750});
  UI::AddImage(content, kContent);
  UI::AddShadow(content, {0, 0, 0, 0.15f}, {4, -4});

  GameObject* bar = UI::CreateObject("TitleBar", content);
  UI::SetTopBar(bar, 80, 40);
  UI::AddImage(bar, kTitleBar);
  UI::CreateLabel(bar, "Title", "生物属性加点", 36, Color::white(), TextAnchor::MiddleCenter,
                  FontStyle::Bold);

  GameObject* dnaBox = UI::CreateObject("DNADisplay", content);
  UI::SetAnchored(dnaBox, {0.5f, 1}, {0, -110}, {300, 60});
  UI::AddImage(dnaBox, kDnaBox);
  // Starts empty and is handed to the manager, since Refresh leaves the DNA line to the manager's
  // UpdateDNAUI.
  dna.panelDNADisplayText = UI::CreateLabel(dnaBox, "DNAText", "", 24, kDark,
                                            TextAnchor::MiddleCenter, FontStyle::Bold);

  GameObject* area = UI::CreateObject("AttributeArea", content);
  UI::SetStretched(area, 40, 40, 40, 140);
  for (const SpeciesRow& r : kRows) {
    GameObject* row = UI::CreateObject(fmt::format("{0}AttributeArea", ToString(r.type)), area);
    UI::SetAnchored(row, {0.5f, 0.5f}, {0, r.height}, {kRowWidth, 160});
    UI::AddImage(row, kRow);
    GameObject* name = UI::CreateObject("NameLabel", row);
    UI::SetAnchored(name, {0, 0.5f}, {140, 0}, {240, 80});
    UI::CreateSafeTextComponent(name, r.label, 24, kDark);
    for (int i = 0; i < DNAManager::kAttributeCount; ++i) {
      // Made with the text of level 0; Toggle calls Refresh right after Build, which puts the real
      // levels in.
      Button* b = UI::CreateButton(row, ButtonName(r.type, i), ButtonText(i, 0), {0, 0.5f},
                                   {kButtonLeft[i], 0}, {100, 70}, r.button);
      if (Transform* label = b->gameObject()->transform().Find("Text"))
        if (Text* t = label->gameObject()->GetComponent<Text>()) t->fontSize = 14;
      // Copies the species and the index, because the loop variable is gone by the time a press
      // runs this.
      b->onClick.AddListener([type = r.type, i] { Buy(type, i); });
    }
  }

  Button* close = UI::CreateCloseButton(content);
  close->onClick.AddListener(Hide);
  ModalPanel::Mark(panel, close);
  // Sits on the panel's root because the paths it looks up start there.
  panel->AddComponent<Affordability>();
  return panel;
}

}  // namespace

std::string ButtonText(int attributeIndex, int level) {
  return fmt::format("{0}\nLv.{1}\n费用:{2}", DNAManager::AttributeName(attributeIndex), level,
                     DNAManager::PriceShown(level));
}

std::string ButtonName(CreatureType type, int attributeIndex) {
  return fmt::format("{0}Button_{1}_{2}", DNAManager::AttributeName(attributeIndex),
                     ToString(type), attributeIndex);
}

// Returns at once when there is no panel, so it may be called before the first Toggle. A button
// that cannot be found is logged and skipped, and the remaining ones still get their texts.
void Refresh(DNAManager& dna) {
  GameObject* panel = dna.attributePanel.Get();
  if (!panel) return;
  for (const SpeciesRow& r : kRows)
    for (int i = 0; i < DNAManager::kAttributeCount; ++i) {
      std::string path = ButtonPath(r.type, i);
      Transform* button = panel->transform().Find(path);
      Transform* label = button ? button->Find("Text") : nullptr;
      if (!label) {
        Log::Warning("DNAManager: 找不到按钮: {0}", path);
        continue;
      }
      SetIfChanged(label->gameObject()->GetComponent<Text>(),
                   ButtonText(i, dna.GetLevel(r.type, i)));
    }
  dna.UpdateDNAUI();
}

void Toggle(DNAManager& dna) {
  GameObject* panel = dna.attributePanel.Get();
  if (!panel) {
    // Stored before Refresh runs, as Refresh reads the panel from the manager and would otherwise
    // return without filling anything.
    dna.attributePanel = Build(dna);
    Refresh(dna);
    return;
  }
  panel->SetActive(!panel->activeSelf());
  // Asked after the flip, so only a panel that has just been shown is refreshed.
  if (panel->activeSelf()) Refresh(dna);
}

}  // namespace vd::AttributePanel
