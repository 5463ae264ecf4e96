// SceneManager: the registered builders and the pending load.
#include "platform/scene_manager.h"

#include <vector>

#include "platform/engine.h"
#include "platform/engine_context_internal.h"
#include "platform/frame_probe.h"
#include "platform/log.h"

namespace vd {

namespace {
engine_detail::SceneState& Sc() { return engine_detail::Ctx().scenes; }
}  // namespace

void SceneManager::Register(std::string name, Builder builder) {
  // Registering a name again replaces its earlier builder.
  Sc().builders[std::move(name)] = std::move(builder);
}

// Only the last request before the load counts: asking for A, then B, loads B alone. The name is
// not checked until then.
void SceneManager::LoadScene(std::string_view name) {
  Sc().pending = std::string(name);
  Sc().hasPending = true;
}

void SceneManager::LoadSceneNow(std::string_view name) {
  auto& sc = Sc();
  auto it = sc.builders.find(name);
  // Checked before anything is destroyed, so an unknown name leaves the current scene as it was.
  if (it == sc.builders.end()) {
    Log::Error("场景不存在: {0}", name);
    return;
  }
  const ProbeTimer probe(FrameCause::Start);
  for (GameObject* r : std::vector<GameObject*>(Engine::roots()))
    if (r && !r->persistent()) Destroy(r);
  Engine::FlushDestroyed();
  // Set before the builder runs, so code inside it already reads the new name from activeScene().
  sc.active = std::string(name);
  Builder b = it->second;  // the builder may register scenes
  b();
}

void SceneManager::ProcessPendingLoad() {
  auto& sc = Sc();
  if (!sc.hasPending) return;
  // Cleared before the load: a LoadScene() made by the builder then stays pending for the next
  // call.
  sc.hasPending = false;
  LoadSceneNow(sc.pending);
}

const std::string& SceneManager::activeScene() { return Sc().active; }
bool SceneManager::HasScene(std::string_view name) { return Sc().builders.contains(name); }
// The registered builders stay.
void SceneManager::Clear() {
  Sc().hasPending = false;
  Sc().active.clear();
}

}  // namespace vd
