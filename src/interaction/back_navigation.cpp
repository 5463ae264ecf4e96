#include "interaction/back_navigation.h"

#include "interaction/creature_selector.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/ui/modal_panel.h"
#include "worlds/save_manager.h"
#include "worlds/world_manager.h"

namespace vd::BackNavigation {

Step HandleBack() {
  if (ModalPanel* top = ModalPanel::Topmost(); top && top->PressClose()) {
    Log::Info("返回键: 关闭 {0}", top->gameObject()->name());
    return Step::ClosedPanel;
  }
  CreatureSelector* selector = CreatureSelector::Instance();
  if (selector && selector->hasSelection()) {
    selector->DeselectCreature();
    Log::Info("返回键: 取消选择");
    return Step::Deselected;
  }
  // Written before the quit is asked for: a phone may end the process as
  // soon as the activity finishes.
  if (WorldManager* worlds = WorldManager::Instance(); worlds && worlds->GetCurrentWorld())
    worlds->SaveCurrentWorld();
  if (SaveManager* saves = SaveManager::Instance()) saves->Save();
  Log::Info("返回键: 保存并退出");
  Application::Quit();
  return Step::Quit;
}

}  // namespace vd::BackNavigation
