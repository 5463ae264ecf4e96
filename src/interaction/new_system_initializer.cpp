/*
 * Runs once at Start and adds a UnifiedCameraController to the main camera unless it already has
 * one, after switching off the creature registries it finds.
 */
#include "interaction/new_system_initializer.h"

#include "interaction/unified_camera_controller.h"
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "simulation/creature_manager.h"
#include "worlds/world_manager.h"

namespace vd {

NewSystemInitializer* NewSystemInitializer::CreateInScene() {
  return GameObject::Create("NewSystemInitializer")->AddComponent<NewSystemInitializer>();
}

void NewSystemInitializer::Start() {
  if (!useNewSystems) return;
  Log::Info("开始初始化新系统...");
  if (disableOldSystems) {
    // Done before the camera checks, so the registries are disabled even when the method then
    // returns early.
    for (CreatureManager* registry : FindObjectsOfType<CreatureManager>()) {
      registry->SetEnabled(false);
      Log::Info("旧的CreatureManager已禁用");
    }
    if (WorldManager::Instance()) Log::Info("WorldManager保持启用，但使用新的世界生成逻辑");
  }
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Error("找不到主相机！无法初始化新系统");
    return;
  }
  if (cam->GetComponent<UnifiedCameraController>()) {
    Log::Info("统一相机控制器已存在");
    return;
  }
  // The controller's Awake adds the zoom and movement components where they are missing, so none
  // are added here. The control list below is logged only on this path, not when a controller was
  // already there.
  cam->gameObject()->AddComponent<UnifiedCameraController>();
  Log::Info("新的统一相机控制系统初始化完成");
  if (!showDebugInfo) return;
  for (const char* line :
       {"=== 新系统使用说明 ===", "滚轮: 对数缩放 (从0.001到1000)", "拖拽/WASD: 移动视角",
        "1-4键: 快速缩放到预设级别", "R键: 重置相机", "F键: 聚焦到最近对象", "Tab键: 切换UI显示",
        "双击: 聚焦到点击位置", "中键: 回到世界中心", "空格: 暂停/继续", "======================"})
    Log::Info("{0}", line);
}

}  // namespace vd
