// Component: behaviour attached to a GameObject.
//
// Hooks, in the order the engine calls them:
//   Awake      once, when the component exists on an object that is active
//              in the hierarchy (at AddComponent, or at the first activation)
//   OnEnable   each time it becomes enabled and active
//   Start      once, before its first Update, at the start of the frame after
//              it was created (components made during frame N start in N+1)
//   FixedUpdate once per physics step of scaled time (time.h), zero or more
//              times a frame, before the frame's Updates
//   Update     every logic frame while enabled and active, in creation order
//   LateUpdate every logic frame after all Updates and routines
//   OnDisable  each time it stops being enabled and active (also before
//              destruction)
//   OnDestroy  last, at the end-of-frame flush after Destroy()
// plus the application notifications OnApplicationPause / Focus / Quit.
//
// Overrides of the hooks should be public: the engine then skips components
// that do not override Update, LateUpdate or FixedUpdate at no cost.
#pragma once

#include "platform/object.h"
#include "platform/routine.h"

namespace vd {

class GameObject;
class Transform;

class Component : public Object {
 public:
  static constexpr uint32_t kNotInPass = ~0u;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <typename T>
  T* GetComponent() const;

  // Starts a routine owned by this component (see routine.h).
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Hooks (called by the engine, not by game code).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }
  virtual void OnApplicationQuit() {}
  // Called a couple of components ahead of this one's Update, to ask the
  // memory for what Update will read elsewhere (only prefetches: nothing may
  // change). Only components that override it are asked.
  virtual void AnticipateUpdate() const {}

  // Called before Awake; returning false means "I am a duplicate": the
  // engine destroys this component's object and skips its hooks.
  virtual bool ClaimInstance() { return true; }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledNotified_ = false;  // OnEnable delivered, OnDisable owed
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
  bool wantsAnticipate_ = false;
  bool wantsFixedUpdate_ = false;
  bool inTypeIndex_ = false;
  uint16_t footprint_ = 0;  // bytes of the whole component, up to 512
  uint32_t typeIndexPos_ = 0;
  // Places in the engine's Update and LateUpdate passes (kNotInPass: none).
  uint32_t updatePos_ = kNotInPass;
  uint32_t lateUpdatePos_ = kNotInPass;
  uint32_t fixedUpdatePos_ = kNotInPass;
  uint32_t routineCount_ = 0;
  const std::type_info* type_ = nullptr;
  friend class RoutineScheduler;
};

}  // namespace vd
