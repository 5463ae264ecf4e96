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

namespace vd {

void Destroy(GameObject* go);
void Destroy(Component* c);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject* go);

// Changes to the list of active objects with one tag, in the order the
// engine made them: an append, or a removal at `position` that moved the
// last entry into it. Replaying them onto a copy of the list taken at
// sequence number `seq` gives the list as it stands. Changes are kept only
// for tags someone asked to follow (Engine::FollowTag); when too many pile
// up they are dropped and `begin()` moves past every copy, which must then
// be taken afresh.
struct TagChange {
  bool added;
  uint32_t position;
  Ref<GameObject> object;  // the appended object (added only)
};

class TagJournal {
 public:
  uint64_t begin() const { return begin_; }
  uint64_t end() const { return begin_ + changes_.size(); }
  const TagChange& at(uint64_t seq) const { return changes_[static_cast<size_t>(seq - begin_)]; }
  // Objects marked for destruction while listed, since the last flush (the
  // tag search skips them, so while any is listed the list is not what it
  // returns), in the order they were marked; Engine::HiddenPosition says
  // where one is. The flush empties it and starts a new `hiddenEpoch`.
  size_t hidden() const { return hidden_.size(); }
  uint64_t hiddenEpoch() const { return hiddenEpoch_; }
  // Everything before `seq` has been read; its memory is reused.
  void Forget(uint64_t seq);

 private:
  friend class Engine;
  void Record(bool added, uint32_t position, GameObject* object, size_t listSize);
  void Drop();
  std::string tag_;
  std::vector<TagChange> changes_;
  uint64_t begin_ = 1;
  std::vector<Ref<GameObject>> hidden_;
  uint64_t hiddenEpoch_ = 0;
};

class Engine {
 public:
  static void Step();
  // Destroys every object (persistent ones too), clears routines, hooks and
  // scenes' pending loads, and resets the clock: a clean slate for tests.
  static void Reset();

  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static void NotifyQuit();
  static void RequestQuit() { quitRequested_ = true; }
  static bool quitRequested() { return quitRequested_; }
  static void ClearQuitRequest() { quitRequested_ = false; }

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
  static inline bool quitRequested_ = false;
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

// Named scenes built in code. Loading a scene destroys every object that is
// not persistent, then runs the scene's builder.
class SceneManager {
 public:
  using Builder = std::function<void()>;
  static void Register(std::string name, Builder builder);
  // Deferred to the end of the current frame.
  static void LoadScene(std::string_view name);
  // Immediate: for start-up and tests.
  static void LoadSceneNow(std::string_view name);
  static const std::string& activeScene();
  static bool HasScene(std::string_view name);

  // Engine use.
  static void ProcessPendingLoad();
  static void Clear();
};

}  // namespace vd
