// The engine: the logic frame, deferred destruction, object lookups, scenes
// and application notifications.
//
// One logic frame (Engine::Step) runs, in order:
//   1. the clock advances by 1/60 s (scaled by the time scale);
//   2. pre-frame hooks (the platform's input snapshot);
//   3. Start of every component created before this frame and not yet started;
//   4. Update of every started, enabled and active component, in creation order;
//   5. waiting routines, in start order;
//   6. LateUpdate, in creation order;
//   7. post-frame hooks;
//   8. the destroy flush: everything Destroy()ed this frame is torn down
//      (OnDisable, OnDestroy), and its handles read as missing from now on;
//   9. a scene load requested during the frame.
// Changes during a pass are safe: components added during a pass join the
// next frame; components destroyed during a pass still run until the flush
// unless disabled.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/game_object.h"
#include "platform/scene_manager.h"
#include "platform/tag_journal.h"

namespace vd {

void Destroy(GameObject* go);
void Destroy(Component* c);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* go);

class Engine {
 public:
  static void Step();
  // Runs the opening of the next Step now: the clock's advance, the
  // pre-frame hooks and the Starts of everything made so far, exactly as
  // Step would open with them; that Step goes on from there. The app calls it
  // before its first frame, so the scene's starting is start-up work and no
  // frame's. A second call before the Step does nothing.
  static void OpenStep();
  // Destroys every object (persistent ones too), clears routines, hooks and
  // scenes' pending loads, and resets the clock: a clean slate for tests.
  static void Reset();

  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static void NotifyQuit();
  static void RequestQuit();
  static bool quitRequested();
  static void ClearQuitRequest();

  // Hooks run every frame around the component passes. Returns an id.
  static int AddPreFrameHook(std::function<void()> hook);
  static int AddPostFrameHook(std::function<void()> hook);
  static void RemoveHook(int id);

  static const std::vector<GameObject*>& roots();
  static size_t objectCount();
  static size_t updateListSize();

  // Active components of exactly type T (not subclasses), first first.
  static Component* FindByType(const std::type_info& type);
  static void FindAllByType(const std::type_info& type, std::vector<Component*>& out);

  // Starts (or keeps) recording the changes to the tag's list; the journal
  // lives as long as the process.
  static TagJournal& FollowTag(std::string_view tag);
  // The place in the tag's list of the k-th hidden object, or -1 when it is
  // no longer listed.
  static int HiddenPosition(const TagJournal& journal, size_t k);

  // Destroys the queued objects now (normally done at the end of Step).
  static void FlushDestroyed();

 private:
  friend class GameObject;
  friend class Transform;
  friend class Component;
  friend void Destroy(GameObject*);
  friend void Destroy(Component*);
  friend void DontDestroyOnLoad(GameObject*);
  static void QueueDestroy(Object* o);
  static void MarkPersistent(GameObject* go);
  static void OnComponentAdded(Component* c);
  static void SetActiveRecursive(GameObject* go, bool parentActive);
  static void Index(GameObject* go);
  static void Unindex(GameObject* go);
  static void IndexComponent(Component* c);
  static void UnindexComponent(Component* c);
  static void RenameIndexed(GameObject* go, std::string newName);
  static void RetagIndexed(GameObject* go, std::string newTag);
  static void DeliverEnable(Component* c);
  static void DeliverDisable(Component* c);
  static void AddRoot(GameObject* go);
  static void RemoveRoot(GameObject* go);
  static void DestroyNow(GameObject* go);
  static void DestroyComponentNow(Component* c);
  static void LeavePasses(Component* c);
  static void PrefetchForUpdate(const Component& c);
  static void NoteHidden(GameObject* go);
};

template <typename T>
T* FindObjectOfType() {
  return static_cast<T*>(Engine::FindByType(typeid(T)));
}

template <typename T>
std::vector<T*> FindObjectsOfType() {
  std::vector<Component*> all;
  Engine::FindAllByType(typeid(T), all);
  std::vector<T*> out;
  out.reserve(all.size());
  for (Component* c : all) out.push_back(static_cast<T*>(c));
  return out;
}

}  // namespace vd
