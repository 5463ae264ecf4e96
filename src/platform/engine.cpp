#include "platform/engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/log.h"
#include "platform/time.h"

namespace vd {
namespace {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using StringIndex =
    std::unordered_map<std::string, std::vector<GameObject*>, StringHash, std::equal_to<>>;

struct TagList {
  std::vector<GameObject*> objects;
  TagJournal* journal = nullptr;
};
using TagIndex = std::unordered_map<std::string, TagList, StringHash, std::equal_to<>>;

struct Hook {
  int id;
  std::function<void()> fn;
};

struct EngineState {
  std::vector<GameObject*> roots;
  bool rootsHaveHoles = false;
  // The Update and LateUpdate passes, in creation order. A destroyed
  // component leaves a null place behind, so a death costs O(1) instead of
  // a walk over every component; the gaps are closed once they are a
  // quarter of a pass.
  std::vector<Component*> updateList;
  std::vector<Component*> lateList;
  size_t updateHoles = 0, lateHoles = 0;
  std::vector<Component*> pendingAdd;
  std::vector<Component*> startQueue;
  std::vector<Component*> startScratch;
  std::vector<Object*> destroyQueue;
  std::vector<std::unique_ptr<Component>> deadComponents;
  std::vector<GameObject*> deadObjects;
  TagIndex tagIndex;
  StringIndex nameIndex;
  // Journals outlive Reset (their followers hold references); stable nodes.
  std::unordered_map<std::string, std::unique_ptr<TagJournal>, StringHash, std::equal_to<>>
      journals;
  std::unordered_map<std::type_index, std::vector<Component*>> typeIndex;
  std::vector<Hook> preHooks, postHooks;
  int nextHookId = 1;
  size_t objectCount = 0;
  bool flushing = false;
};

EngineState& E() {
  static EngineState s;
  return s;
}

// Marks the whole subtree as dying so that deactivation treats it as gone.
void MarkDying(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform().children()) MarkDying(child->gameObject(), out);
}

void JoinPass(std::vector<Component*>& pass, Component* c, uint32_t& pos) {
  pos = static_cast<uint32_t>(pass.size());
  pass.push_back(c);
}

void LeavePass(std::vector<Component*>& pass, size_t& holes, uint32_t& pos) {
  if (pos == Component::kNotInPass) return;
  pass[pos] = nullptr;
  pos = Component::kNotInPass;
  ++holes;
}

// Closes the gaps, keeping the order; this touches the survivors, which is
// why it waits until the gaps are many.
template <typename Pos>
void CompactPass(std::vector<Component*>& pass, size_t& holes, Pos pos) {
  if (holes == 0 || holes * 4 < pass.size()) return;
  size_t kept = 0;
  for (Component* c : pass) {
    if (!c) continue;
    pos(c) = static_cast<uint32_t>(kept);
    pass[kept++] = c;
  }
  pass.resize(kept);
  holes = 0;
}

template <typename Vec, typename GetPos>
void SwapRemove(Vec& v, typename Vec::value_type item, GetPos pos) {
  uint32_t i = pos(item);
  auto last = v.back();
  v[i] = last;
  pos(last) = i;
  v.pop_back();
}

}  // namespace

// ---------------------------------------------------------------- Component

void Component::SetEnabled(bool enabled) {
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
  if (!gameObject_->activeInHierarchy()) {
    Log::Warning("无法在未激活的对象 \"{0}\" 上启动协程", gameObject_->name());
    return 0;
  }
  return RoutineScheduler::Start(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) { RoutineScheduler::Stop(id); }
void Component::StopAllCoroutines() { RoutineScheduler::StopOwner(this); }

// ---------------------------------------------------------------- Engine internals

void Engine::DeliverEnable(Component* c) {
  if (c->enabledNotified_ || !c->enabled_ || !c->awoken_ || !c->gameObject_->activeInHierarchy_ ||
      c->destroyPending())
    return;
  c->enabledNotified_ = true;
  c->OnEnable();
}

void Engine::DeliverDisable(Component* c) {
  if (!c->enabledNotified_) return;
  c->enabledNotified_ = false;
  c->OnDisable();
}

void Engine::IndexComponent(Component* c) {
  if (c->inTypeIndex_) return;
  auto& v = E().typeIndex[std::type_index(*c->type_)];
  c->typeIndexPos_ = static_cast<uint32_t>(v.size());
  v.push_back(c);
  c->inTypeIndex_ = true;
}

void Engine::UnindexComponent(Component* c) {
  if (!c->inTypeIndex_) return;
  auto& v = E().typeIndex[std::type_index(*c->type_)];
  SwapRemove(v, c, [](Component* x) -> uint32_t& { return x->typeIndexPos_; });
  c->inTypeIndex_ = false;
}

void Engine::Index(GameObject* go) {
  if (go->indexed_) return;
  auto& s = E();
  if (go->tag_ != "Untagged") {
    auto [it, inserted] = s.tagIndex.try_emplace(go->tag_);
    TagList& list = it->second;
    if (inserted) {
      auto j = s.journals.find(go->tag_);
      if (j != s.journals.end()) list.journal = j->second.get();
    }
    go->tagIndexPos_ = static_cast<uint32_t>(list.objects.size());
    list.objects.push_back(go);
    if (list.journal) {
      list.journal->Record(true, go->tagIndexPos_, go, list.objects.size());
      if (go->destroyPending_) list.journal->hidden_.emplace_back(go);
    }
  }
  auto& n = s.nameIndex[go->name_];
  go->nameIndexPos_ = static_cast<uint32_t>(n.size());
  n.push_back(go);
  go->indexed_ = true;
}

void Engine::Unindex(GameObject* go) {
  if (!go->indexed_) return;
  auto& s = E();
  if (go->tag_ != "Untagged") {
    auto it = s.tagIndex.find(go->tag_);
    TagList& list = it->second;
    const uint32_t at = go->tagIndexPos_;
    SwapRemove(list.objects, go, [](GameObject* x) -> uint32_t& { return x->tagIndexPos_; });
    if (list.journal) list.journal->Record(false, at, nullptr, list.objects.size());
  }
  auto it = s.nameIndex.find(go->name_);
  SwapRemove(it->second, go, [](GameObject* x) -> uint32_t& { return x->nameIndexPos_; });
  go->indexed_ = false;
}

void Engine::RenameIndexed(GameObject* go, std::string newName) {
  bool wasIndexed = go->indexed_;
  Unindex(go);
  go->name_ = std::move(newName);
  if (wasIndexed) Index(go);
}

void Engine::RetagIndexed(GameObject* go, std::string newTag) {
  bool wasIndexed = go->indexed_;
  Unindex(go);
  go->tag_ = std::move(newTag);
  if (wasIndexed) Index(go);
}

void Engine::AddRoot(GameObject* go) {
  auto& r = E().roots;
  go->rootPos_ = static_cast<uint32_t>(r.size());
  r.push_back(go);
}

void Engine::RemoveRoot(GameObject* go) {
  auto& s = E();
  auto& r = s.roots;
  uint32_t i = go->rootPos_;
  if (i >= r.size() || r[i] != go) return;
  if (i + 1 == r.size()) {
    r.pop_back();
  } else if (s.flushing) {
    r[i] = nullptr;  // compacted once after the flush
    s.rootsHaveHoles = true;
  } else {
    r.erase(r.begin() + i);
    for (size_t k = i; k < r.size(); ++k)
      if (r[k]) r[k]->rootPos_ = static_cast<uint32_t>(k);
  }
}

void Engine::SetActiveRecursive(GameObject* go, bool parentActive) {
  bool effective = parentActive && go->activeSelf_ && !go->destroyPending();
  if (effective == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = effective;
  auto& comps = go->components_;
  if (effective) {
    Index(go);
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (c->destroyPending()) continue;
      IndexComponent(c);
      if (!c->awoken_) {
        c->awoken_ = true;
        if (!c->ClaimInstance()) continue;
        c->Awake();
      }
      if (!go->activeInHierarchy_) return;  // Awake deactivated us
      DeliverEnable(c);
    }
  } else {
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      DeliverDisable(c);
      RoutineScheduler::StopOwner(c);
      UnindexComponent(c);
    }
    Unindex(go);
  }
  for (size_t i = 0; i < go->transform_.children_.size(); ++i)
    SetActiveRecursive(go->transform_.children_[i]->gameObject(), go->activeInHierarchy_);
}

void Engine::OnComponentAdded(Component* c) {
  auto& s = E();
  s.pendingAdd.push_back(c);
  GameObject* go = c->gameObject_;
  if (!go->activeInHierarchy_) return;  // Awake waits for the first activation
  IndexComponent(c);
  c->awoken_ = true;
  if (!c->ClaimInstance()) return;
  c->Awake();
  DeliverEnable(c);
}

void Engine::LeavePasses(Component* c) {
  auto& s = E();
  LeavePass(s.updateList, s.updateHoles, c->updatePos_);
  LeavePass(s.lateList, s.lateHoles, c->lateUpdatePos_);
}

void Engine::DestroyComponentNow(Component* c) {
  if (c->handle().isNull()) return;
  DeliverDisable(c);
  RoutineScheduler::StopOwner(c);
  c->OnDestroy();
  UnindexComponent(c);
  LeavePasses(c);
  ObjectTable::Unregister(c);
  GameObject* go = c->gameObject_;
  auto& comps = go->components_;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i].get() == c) {
      E().deadComponents.push_back(std::move(comps[i]));
      comps.erase(comps.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
}

void Engine::DestroyNow(GameObject* go) {
  if (go->handle().isNull()) return;
  auto& s = E();
  std::vector<GameObject*> tree;
  MarkDying(go, tree);
  for (GameObject* g : tree) {
    if (!g->destroyPending_) NoteHidden(g);
    g->destroyPending_ = true;
  }
  // Deactivation delivers OnDisable and stops routines for the whole subtree.
  SetActiveRecursive(go, false);
  for (GameObject* g : tree) {
    for (auto& c : g->components_) {
      if (c->handle().isNull()) continue;
      c->destroyPending_ = true;
      c->OnDestroy();
    }
  }
  if (Transform* p = go->transform_.parent_) {
    auto& siblings = p->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &go->transform_));
    go->transform_.parent_ = nullptr;
  } else {
    RemoveRoot(go);
  }
  for (GameObject* g : tree) {
    for (auto& c : g->components_) {
      UnindexComponent(c.get());
      LeavePasses(c.get());
      ObjectTable::Unregister(c.get());
      s.deadComponents.push_back(std::move(c));
    }
    g->components_.clear();
    g->transform_.children_.clear();
    ObjectTable::Unregister(g);
    s.deadObjects.push_back(g);
    --s.objectCount;
  }
}

void Engine::FlushDestroyed() {
  auto& s = E();
  if (s.destroyQueue.empty()) return;
  s.flushing = true;
  // OnDestroy may destroy more: the queue grows while we walk it.
  for (size_t i = 0; i < s.destroyQueue.size(); ++i) {
    Object* o = s.destroyQueue[i];
    if (auto* go = dynamic_cast<GameObject*>(o))
      DestroyNow(go);
    else
      DestroyComponentNow(static_cast<Component*>(o));
  }
  s.destroyQueue.clear();
  s.flushing = false;
  // Nothing dead may stay in the lists; pointers are freed only after this.
  auto isDead = [](Component* c) { return c->handle().isNull(); };
  CompactPass(s.updateList, s.updateHoles, [](Component* c) -> uint32_t& { return c->updatePos_; });
  CompactPass(s.lateList, s.lateHoles, [](Component* c) -> uint32_t& { return c->lateUpdatePos_; });
  std::erase_if(s.pendingAdd, isDead);
  std::erase_if(s.startQueue, isDead);
  if (s.rootsHaveHoles) {
    std::erase(s.roots, nullptr);
    for (size_t k = 0; k < s.roots.size(); ++k) s.roots[k]->rootPos_ = static_cast<uint32_t>(k);
    s.rootsHaveHoles = false;
  }
  // Everything marked is gone from the lists now.
  for (auto& [tag, journal] : s.journals) {
    journal->hidden_.clear();
    ++journal->hiddenEpoch_;
  }
  s.deadComponents.clear();
  for (GameObject* g : s.deadObjects) delete g;
  s.deadObjects.clear();
}

// ---------------------------------------------------------------- Engine public

void TagJournal::Record(bool added, uint32_t position, GameObject* object, size_t listSize) {
  // Past this, copying the list afresh is cheaper than replaying.
  if (changes_.size() >= std::max<size_t>(4096, listSize)) Drop();
  changes_.push_back({added, position, Ref<GameObject>(object)});
}

void TagJournal::Drop() {
  begin_ = end() + 1;
  changes_.clear();
}

void TagJournal::Forget(uint64_t seq) {
  if (seq < end()) return;
  begin_ = end();
  changes_.clear();
}

int Engine::HiddenPosition(const TagJournal& journal, size_t k) {
  const GameObject* go = journal.hidden_[k].Get();
  if (go && go->indexed_ && go->destroyPending_ && go->tag_ == journal.tag_)
    return static_cast<int>(go->tagIndexPos_);
  return -1;
}

TagJournal& Engine::FollowTag(std::string_view tag) {
  auto& s = E();
  auto j = s.journals.find(tag);
  if (j == s.journals.end()) {
    j = s.journals.emplace(std::string(tag), std::make_unique<TagJournal>()).first;
    j->second->tag_ = std::string(tag);
    // Whatever was listed before is unknown to the journal's readers.
    j->second->Drop();
    if (auto it = s.tagIndex.find(tag); it != s.tagIndex.end())
      it->second.journal = j->second.get();
  }
  return *j->second;
}

void Engine::QueueDestroy(Object* o) {
  if (!o || o->handle().isNull() || o->destroyPending()) return;
  o->destroyPending_ = true;
  E().destroyQueue.push_back(o);
}

void Engine::NoteHidden(GameObject* go) {
  if (!go->indexed_ || go->tag_ == "Untagged") return;
  auto& s = E();
  if (s.journals.empty()) return;
  auto it = s.tagIndex.find(go->tag_);
  if (it != s.tagIndex.end() && it->second.journal) it->second.journal->hidden_.emplace_back(go);
}

void Destroy(GameObject* go) {
  if (go && !go->handle().isNull() && !go->destroyPending()) Engine::NoteHidden(go);
  Engine::QueueDestroy(go);
}
void Destroy(Component* c) { Engine::QueueDestroy(c); }

void Engine::MarkPersistent(GameObject* go) {
  if (!go) return;
  // Only roots persist; a child persists through its root.
  Transform* t = &go->transform();
  while (t->parent()) t = t->parent();
  t->gameObject()->persistent_ = true;
}

void DontDestroyOnLoad(GameObject* go) { Engine::MarkPersistent(go); }

namespace {
constexpr size_t kPrefetchAhead = 8;
}  // namespace

void Engine::PrefetchForUpdate(const Component& c) {
  // The rest of the component (its first line was asked for earlier), and
  // the object's flags and transform, which every update reads.
  const char* p = reinterpret_cast<const char*>(&c);
  for (uint32_t at = 64; at < c.footprint_; at += 64) __builtin_prefetch(p + at);
  const GameObject* go = c.gameObject_;
  __builtin_prefetch(&go->activeInHierarchy_);
  __builtin_prefetch(&go->components_);
}

void Engine::Step() {
  auto& s = E();
  Time::AdvanceFrame();
  for (size_t i = 0; i < s.preHooks.size(); ++i) s.preHooks[i].fn();

  // Components created before this frame join the passes now.
  if (!s.pendingAdd.empty()) {
    for (Component* c : s.pendingAdd) {
      if (c->wantsUpdate_) JoinPass(s.updateList, c, c->updatePos_);
      if (c->wantsLateUpdate_) JoinPass(s.lateList, c, c->lateUpdatePos_);
      s.startQueue.push_back(c);
    }
    s.pendingAdd.clear();
  }
  if (!s.startQueue.empty()) {
    // Two buffers swapped back and forth so a steady frame allocates nothing.
    std::vector<Component*>& queue = s.startScratch;
    queue.swap(s.startQueue);
    s.startQueue.clear();
    for (Component* c : queue) {
      if (c->handle().isNull() || c->started_) continue;
      if (c->awoken_ && c->isActiveAndEnabled() && !c->destroyPending()) {
        c->started_ = true;
        c->Start();
      } else {
        s.startQueue.push_back(c);  // starts when it first becomes active
      }
    }
    queue.clear();
  }
  for (size_t i = 0, n = s.updateList.size(); i < n; ++i) {
    // In a crowded world most components are far from the cache: ask for
    // the ones a few places ahead, and for their objects, before they are due.
    if (i + kPrefetchAhead < n) __builtin_prefetch(s.updateList[i + kPrefetchAhead]);
    if (i + kPrefetchAhead / 2 < n)
      if (Component* ahead = s.updateList[i + kPrefetchAhead / 2]) PrefetchForUpdate(*ahead);
    if (i + kPrefetchAhead / 4 < n)
      if (Component* ahead = s.updateList[i + kPrefetchAhead / 4]; ahead && ahead->wantsAnticipate_)
        ahead->AnticipateUpdate();
    Component* c = s.updateList[i];
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->Update();
  }
  RoutineScheduler::Tick();
  for (size_t i = 0, n = s.lateList.size(); i < n; ++i) {
    Component* c = s.lateList[i];
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->LateUpdate();
  }
  for (size_t i = 0; i < s.postHooks.size(); ++i) s.postHooks[i].fn();
  FlushDestroyed();
  SceneManager::ProcessPendingLoad();
}

void Engine::Reset() {
  auto& s = E();
  for (GameObject* r : std::vector<GameObject*>(s.roots))
    if (r) Destroy(r);
  FlushDestroyed();
  // A destroyed object's OnDestroy may have made new ones; sweep once more.
  for (GameObject* r : std::vector<GameObject*>(s.roots))
    if (r) Destroy(r);
  FlushDestroyed();
  RoutineScheduler::Clear();
  s.preHooks.clear();
  s.postHooks.clear();
  s.tagIndex.clear();
  for (auto& [tag, journal] : s.journals) journal->Drop();
  s.nameIndex.clear();
  s.typeIndex.clear();
  SceneManager::Clear();
  Time::Reset();
  quitRequested_ = false;
}

namespace {
void CollectComponents(GameObject* go, std::vector<Ref<Component>>& out) {
  if (!go->activeInHierarchy()) return;
  for (auto& c : go->components()) out.emplace_back(c.get());
  for (Transform* t : go->transform().children()) CollectComponents(t->gameObject(), out);
}

template <typename F>
void Broadcast(F&& f) {
  std::vector<Ref<Component>> all;
  for (GameObject* r : E().roots)
    if (r) CollectComponents(r, all);
  for (auto& ref : all)
    if (Component* c = ref.Get(); c && c->isActiveAndEnabled()) f(c);
}
}  // namespace

void Engine::NotifyPause(bool paused) {
  Broadcast([&](Component* c) { c->OnApplicationPause(paused); });
}
void Engine::NotifyFocus(bool focused) {
  Broadcast([&](Component* c) { c->OnApplicationFocus(focused); });
}
void Engine::NotifyQuit() {
  Broadcast([&](Component* c) { c->OnApplicationQuit(); });
}

int Engine::AddPreFrameHook(std::function<void()> hook) {
  int id = E().nextHookId++;
  E().preHooks.push_back({id, std::move(hook)});
  return id;
}
int Engine::AddPostFrameHook(std::function<void()> hook) {
  int id = E().nextHookId++;
  E().postHooks.push_back({id, std::move(hook)});
  return id;
}
void Engine::RemoveHook(int id) {
  std::erase_if(E().preHooks, [id](auto& h) { return h.id == id; });
  std::erase_if(E().postHooks, [id](auto& h) { return h.id == id; });
}

const std::vector<GameObject*>& Engine::roots() { return E().roots; }
size_t Engine::objectCount() { return E().objectCount; }
size_t Engine::updateListSize() { return E().updateList.size() - E().updateHoles; }

Component* Engine::FindByType(const std::type_info& type) {
  auto& idx = E().typeIndex;
  auto it = idx.find(std::type_index(type));
  if (it == idx.end()) return nullptr;
  for (Component* c : it->second)
    if (!c->destroyPending()) return c;
  return nullptr;
}

void Engine::FindAllByType(const std::type_info& type, std::vector<Component*>& out) {
  auto& idx = E().typeIndex;
  auto it = idx.find(std::type_index(type));
  if (it == idx.end()) return;
  for (Component* c : it->second)
    if (!c->destroyPending()) out.push_back(c);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)) { transform_.owner_ = this; }
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  auto* go = new GameObject(std::move(name));
  ObjectTable::Register(go);
  ++E().objectCount;
  Engine::AddRoot(go);
  Engine::Index(go);
  return go;
}

void GameObject::SetName(std::string name) { Engine::RenameIndexed(this, std::move(name)); }
void GameObject::SetTag(std::string tag) { Engine::RetagIndexed(this, std::move(tag)); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent_;
  Engine::SetActiveRecursive(this, p ? p->gameObject()->activeInHierarchy_ : true);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, const std::type_info& type,
                                 size_t footprint, bool wantsUpdate, bool wantsLateUpdate) {
  assert(!handle().isNull() && "AddComponent on a destroyed object");
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->type_ = &type;
  raw->wantsUpdate_ = wantsUpdate;
  raw->wantsLateUpdate_ = wantsLateUpdate;
  raw->footprint_ = static_cast<uint16_t>(std::min<size_t>(footprint, 512));
  ObjectTable::Register(raw);
  components_.push_back(std::move(c));
  Engine::OnComponentAdded(raw);
}

GameObject* GameObject::Find(std::string_view path) {
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  auto& idx = E().nameIndex;
  auto it = idx.find(first);
  if (it == idx.end()) return nullptr;
  for (GameObject* go : it->second) {
    if (go->destroyPending()) continue;
    if (slash == std::string_view::npos) return go;
    Transform* t = go->transform_.Find(path.substr(slash + 1));
    if (t && t->gameObject()->activeInHierarchy_) return t->gameObject();
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto& idx = E().tagIndex;
  auto it = idx.find(tag);
  if (it == idx.end()) return nullptr;
  for (GameObject* go : it->second.objects)
    if (!go->destroyPending()) return go;
  return nullptr;
}

void GameObject::FindGameObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) {
  auto& idx = E().tagIndex;
  auto it = idx.find(tag);
  if (it == idx.end()) return;
  for (GameObject* go : it->second.objects)
    if (!go->destroyPending()) out.push_back(go);
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  FindGameObjectsWithTag(tag, out);
  return out;
}

size_t GameObject::CountWithTag(std::string_view tag) {
  auto& idx = E().tagIndex;
  auto it = idx.find(tag);
  if (it == idx.end()) return 0;
  size_t n = 0;
  for (GameObject* go : it->second.objects) n += !go->destroyPending();
  return n;
}

// ---------------------------------------------------------------- Transform

namespace {
Vector3 Rotate(Vector3 v, float degrees) {
  if (degrees == 0) return v;
  float r = degrees * Mathf::Deg2Rad;
  float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = Rotate(Vector3::Scale(local, localScale_), localRotation_) + localPosition_;
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = Rotate(p - localPosition_, -localRotation_);
  auto inv = [](float s) { return s != 0 ? 1.0f / s : 0.0f; };
  return {p.x * inv(localScale_.x), p.y * inv(localScale_.y), p.z * inv(localScale_.z)};
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  CountMove();
  TellTracker();
}

float Transform::rotation() const {
  return parent_ ? parent_->rotation() + localRotation_ : localRotation_;
}

void Transform::SetRotation(float degrees) {
  localRotation_ = parent_ ? degrees - parent_->rotation() : degrees;
}

Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  assert(!(parent && parent->IsChildOf(this)) && "SetParent would make a cycle");
  Vector3 worldPos = position();
  float worldRot = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  } else {
    Engine::RemoveRoot(owner_);
  }
  parent_ = parent;
  CountMove();
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    Engine::AddRoot(owner_);
  }
  if (worldPositionStays) {
    // Written here, not through SetPosition: the new parent is one write,
    // counted above and told once below.
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    SetRotation(worldRot);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  TellTracker();
  Engine::SetActiveRecursive(owner_, parent_ ? parent_->gameObject()->activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (!parent_) {
    const auto& r = Engine::roots();
    for (size_t i = 0, k = 0; i < r.size(); ++i) {
      if (!r[i]) continue;
      if (r[i] == owner_) return static_cast<int>(k);
      ++k;
    }
    return 0;
  }
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;  // root order is creation order
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name() == part && !c->owner_->destroyPending()) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path = path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

// ---------------------------------------------------------------- SceneManager

namespace {
struct SceneState {
  std::unordered_map<std::string, SceneManager::Builder, StringHash, std::equal_to<>> builders;
  std::string active;
  std::string pending;
  bool hasPending = false;
};
SceneState& Sc() {
  static SceneState s;
  return s;
}
}  // namespace

void SceneManager::Register(std::string name, Builder builder) {
  Sc().builders[std::move(name)] = std::move(builder);
}

void SceneManager::LoadScene(std::string_view name) {
  Sc().pending = std::string(name);
  Sc().hasPending = true;
}

void SceneManager::LoadSceneNow(std::string_view name) {
  auto& sc = Sc();
  auto it = sc.builders.find(name);
  if (it == sc.builders.end()) {
    Log::Error("场景不存在: {0}", name);
    return;
  }
  for (GameObject* r : std::vector<GameObject*>(Engine::roots()))
    if (r && !r->persistent()) Destroy(r);
  Engine::FlushDestroyed();
  sc.active = std::string(name);
  Builder b = it->second;  // the builder may register scenes
  b();
}

void SceneManager::ProcessPendingLoad() {
  auto& sc = Sc();
  if (!sc.hasPending) return;
  sc.hasPending = false;
  LoadSceneNow(sc.pending);
}

const std::string& SceneManager::activeScene() { return Sc().active; }
bool SceneManager::HasScene(std::string_view name) { return Sc().builders.contains(name); }
void SceneManager::Clear() {
  Sc().hasPending = false;
  Sc().active.clear();
}

}  // namespace vd
