// SaveFailureNotice: tells the player on screen when the game cannot write
// its saves, and when it can again.
//
// It watches the files whose last write failed (Storage::failingFiles); the
// saves themselves keep retrying on their own. While any file fails:
//   - on the main screens, the message line "SaveStatusLine" on the main
//     canvas is shown (above every panel, letting taps through), and hidden
//     again once every file is written;
//   - inside a world, an error toast says so when the failure begins (or the
//     world is entered while it lasts) and again every kReminderSeconds of
//     real time while it lasts; once the files are written again, a success
//     toast says that too.
// It also tells the player, once, what the loaders had to do about a damaged
// file (Storage::TakePlayerNotices: a previous generation used, records
// salvaged): inside a world as a warning toast each, on the main screens as
// the line "SaveRecoveryLine" for kRecoverySeconds of real time.
// It sits on the main canvas's object, which stays on while a world runs,
// and decides in LateUpdate, after whatever showed or hid the main screens
// in that frame.
#pragma once

#include "platform/component.h"
#include "platform/object.h"

#include <string>
#include <vector>

namespace vd {

class GameObject;
class MessageDisplay;

class SaveFailureNotice : public Component {
 public:
  static constexpr const char* kLineName = "SaveStatusLine";
  static constexpr const char* kLineText =
      "存档失败：进度暂时无法保存，游戏会继续重试\n请检查存档文件夹是否可写";
  static constexpr const char* kFailedToast =
      "存档失败：进度暂时无法保存\n请检查存档文件夹是否可写，游戏会继续重试";
  static constexpr const char* kRecoveredToast = "存档已恢复正常";
  static constexpr float kFailedToastSeconds = 5;
  static constexpr double kReminderSeconds = 30;
  static constexpr const char* kRecoveryLineName = "SaveRecoveryLine";
  static constexpr float kRecoveryToastSeconds = 6;
  static constexpr double kRecoverySeconds = 10;

  // The line on the main screens; hidden until a save fails.
  Ref<GameObject> line;
  // The line telling what became of a damaged file; hidden until one is.
  Ref<GameObject> recoveryLine;

  // Builds the hidden line as the last child of the main canvas and the
  // notice on the canvas's object.
  static SaveFailureNotice* CreateOn(GameObject& mainCanvas);

  void LateUpdate() override;

 private:
  void TellRecoveries(bool mainScreensShown);

  Ref<MessageDisplay> toldIn_;  // the world's toasts that were told of the failure
  double toldAt_ = 0;           // real time of the last failure toast
  std::vector<std::string> untold_;  // recoveries not yet shown
  double recoveryShownUntil_ = 0;
};

}  // namespace vd
