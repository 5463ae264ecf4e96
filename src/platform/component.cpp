// Component: the enable switch and routine ownership; the engine delivers
// the hooks (engine.cpp).
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace vd {

void Component::SetEnabled(bool enabled) {
  // Setting the current value again stops here, so no hook is delivered twice. On a real change
  // the flag is updated first, and hooks that read enabled() see the new state.
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled)
    Engine::DeliverEnable(this);
  else
    Engine::DeliverDisable(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_->activeInHierarchy() && !handle().isNull();
}

RoutineId Component::StartCoroutine(Routine routine) {
  // Nothing starts on an inactive object, and the caller gets id 0.
  if (!gameObject_->activeInHierarchy()) {
    Log::Warning("无法在未激活的对象 \"{0}\" 上启动协程", gameObject_->name());
    return 0;
  }
  return RoutineScheduler::Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { RoutineScheduler::Stop(id); }
void Component::StopAllCoroutines() { RoutineScheduler::StopOwner(this); }

}  // namespace vd
