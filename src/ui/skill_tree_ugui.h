// The skill tree screen "种群技能树": species tabs across the top, the nine
// skills of the species shown in five rows (layer 1 at the bottom) on the
// left, and a detail column with the purchase button on the right.
//
// Built hidden, on its own overlay canvas "SkillTreeCanvas", when the HUD's
// "技能树" first asks for it, and kept afterwards: leaving a world does not
// remove it, and the next opening takes the new world's skill manager. The
// species and the selected skill survive between openings. Purchases go
// through the skill manager (whole or not at all) and only for a selected
// skill of the species shown: the purchase button is disabled (and looks
// it) until a node is selected, and again when another species' tab is
// shown. A purchase rebuilds the nodes and refreshes every text and the
// button in the same frame. The DNA line is refreshed only when a species
// is shown or something is bought.
#pragma once

#include <map>
#include <string>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/singleton.h"
#include "simulation/game_enums.h"

namespace vd {

class Button;
class Canvas;
class DNAManager;
class GameObject;
class PopulationSkillManager;
class Text;

class SkillTreeUGUI : public Manager<SkillTreeUGUI> {
 public:
  Ref<GameObject> skillTreePanel;
  Ref<Canvas> skillTreeCanvas;
  Ref<PopulationSkillManager> skillManager;
  Ref<DNAManager> dnaManager;
  CreatureType currentCreatureType = CreatureType::Red;
  std::string selectedSkillId;
  std::map<std::string, Ref<GameObject>> skillNodeButtons;
  Ref<Text> dnaText, skillTitleText, skillDescriptionText, skillLevelText, skillCostText;
  Ref<Button> upgradeButton;
  Ref<GameObject> skillNodesContainer;

  void TogglePanel();
  void ShowSkillTree(CreatureType type);
  void UpdateSkillNodes();
  void SelectSkill(const std::string& skillId);
  void UpdateUpgradeButton();
  void OnUpgradeButtonClicked();
  void UpdateDNADisplay();

  // Where a node's centre sits, from the container's top-left corner (x to
  // the right, y downwards), for the index-th of `count` nodes in `layer`.
  static Vector2 NodeCentre(float width, float height, int layer, int index, int count);

  void Awake() override;
  void OnDestroy() override;

 private:
  void BuildUI();
  void ClearNodes();
  // The detail column as built: nothing selected, the button disabled.
  void ShowNoSelection();
  GameObject* BuildTab(GameObject* strip, CreatureType type, float x, const char* label);
  float HeldDNA() const;

  std::map<CreatureType, Ref<GameObject>> tabs_;
  Ref<Text> upgradeLabel_;
};

}  // namespace vd
