// CheatManager: the developer's cheat window and shortcuts. The game never
// adds it; the command line's --cheats puts one on its own object
// "CheatManager", kept across scene changes, and it works wherever it is.
//
// Every frame: F1 (toggleKey) shows or hides the window; with either Control
// key held, D adds 1000 diamonds, N 1000 DNA, M 10000 of each. Keys typed
// into a text field reach none of these (Input reads every key as up while
// a field has focus).
//
// The window "作弊菜单 (F1切换)" stands at windowRect (screen pixels from the
// top-left corner) on a canvas of its own above every screen, and moves when
// its top 20 pixels are dragged. From the top: the shortcut labels and a
// separator; "钻石数量:" with a field bound to diamondAmount and "添加"; the
// same for "DNA数量:" and dnaAmount; "快速添加:" with +100, +1000, +10000
// (diamonds and DNA); "满级所有生物" and "重置数据"; the account's current
// counts; and a line saying what the last press did, or why a typed amount
// was refused ("“abc”不是整数，未添加"). An amount must parse as a whole
// 32-bit number (ParseAmount); a negative one is applied, and no count goes
// below zero.
//
// Everything acts on the account record of the SaveManager and saves slot 1;
// without a SaveManager nothing changes.
#pragma once

#include <string>

#include "platform/input.h"
#include "platform/math.h"
#include "platform/texture.h"
#include "platform/object.h"
#include "platform/singleton.h"

namespace vd {

class Canvas;
class GameObject;
class InputField;
class Text;

class CheatManager : public Manager<CheatManager> {
 public:
  KeyCode toggleKey = KeyCode::F1;
  bool showCheatMenu = false;
  Rect windowRect{20, 20, 300, 400};  // x, y from the top-left, width, height
  std::string diamondAmount = "1000";
  std::string dnaAmount = "1000";

  // The object "CheatManager", kept across scene changes.
  static CheatManager* CreateAtStartup();

  void AddDiamonds(int amount);
  void AddDNA(int amount);
  void MaxAllCreatures();
  void ResetData();

  // The "添加" buttons: the field's text, added when it parses.
  void AddTypedDiamonds();
  void AddTypedDNA();
  // The line under the counts.
  const std::string& status() const { return status_; }

  // Moves the window by a drag of `delta` screen pixels (y up).
  void DragWindow(Vector2 delta);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void BuildWindow();
  void ShowWindow();
  void SetStatus(std::string text);
  void AddTyped(const std::string& typed, const char* what, void (CheatManager::*add)(int));
  Ref<Canvas> canvas_;
  Ref<GameObject> window_;
  Ref<Text> counts_;
  Ref<Text> statusText_;
  std::string status_;
  std::string shownCounts_;
};

}  // namespace vd
