// Engine: the frame, deferred destruction, the passes and the indexes.
#include "platform/engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/background_writer.h"
#include "platform/engine_context_internal.h"
#include "platform/frame_probe.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/time.h"

namespace vd {

namespace {

using engine_detail::TagList;

engine_detail::EngineState& E() { return engine_detail::Ctx().engine; }

// Marks the whole subtree as dying so that deactivation treats it as gone.
void MarkDying(GameObject* go, std::vector<GameObject*>& out) {
  // Parents are listed before their children, and DestroyNow delivers OnDestroy in that same
  // order. Nothing is flagged here; the caller does that once the list is whole.
  out.push_back(go);
  for (Transform* child : go->transform().children()) MarkDying(child->gameObject(), out);
}

void JoinPass(std::vector<Component*>& pass, Component* c, uint32_t& pos) {
  // The component remembers its slot, so LeavePass finds it without searching the list.
  pos = static_cast<uint32_t>(pass.size());
  pass.push_back(c);
}

void LeavePass(std::vector<Component*>& pass, size_t& holes, uint32_t& pos) {
  // Leaving a hole instead of erasing keeps every other stored position right and lets a pass that
  // is walking the list by index carry on. The kNotInPass test makes a second call harmless.
  if (pos == Component::kNotInPass) return;
  pass[pos] = nullptr;
  pos = Component::kNotInPass;
  ++holes;
}

// Closes the gaps, keeping the order; this touches the survivors, which is
// why it waits until the gaps are many.
template <typename Pos>
void CompactPass(std::vector<Component*>& pass, size_t& holes, Pos pos) {
  // Compacts once at least a quarter of the slots are holes: with 100 slots, 24 holes (96 < 100)
  // are left alone, while 25 shrink the list to 75.
  if (holes == 0 || holes * 4 < pass.size()) return;
  size_t kept = 0;
  for (Component* c : pass) {
    if (!c) continue;
    pos(c) = static_cast<uint32_t>(kept);
    // `kept` never runs ahead of the slot being read, so writing in place overwrites no component
    // still to be visited.
    pass[kept++] = c;
  }
  pass.resize(kept);
  holes = 0;
}

// Constant-time removal that gives up the order: taking B out of [A, B, C, D] leaves [A, D, C],
// with D's stored position now 1. The item must be in `v` at its stored position; when it is
// itself the last one, it is simply popped.
template <typename Vec, typename GetPos>
void SwapRemove(Vec& v, typename Vec::value_type item, GetPos pos) {
  uint32_t i = pos(item);
  auto last = v.back();
  v[i] = last;
  pos(last) = i;
  v.pop_back();
}

}  // namespace

// ---------------------------------------------------------------- Engine internals

void Engine::DeliverEnable(Component* c) {
  // Safe to call whenever one of the conditions may have changed: OnEnable goes out only when all
  // of them hold and it has not been delivered already.
  if (c->enabledNotified_ || !c->enabled_ || !c->awoken_ || !c->gameObject_->activeInHierarchy_ ||
      c->destroyPending())
    return;
  // Set before the hook runs, so that a nested DeliverEnable does nothing and a nested
  // DeliverDisable knows that an OnDisable is owed.
  c->enabledNotified_ = true;
  c->OnEnable();
}

void Engine::DeliverDisable(Component* c) {
  // OnDisable answers only an OnEnable that was delivered, and the flag is cleared first so that a
  // nested call cannot send it twice.
  if (!c->enabledNotified_) return;
  c->enabledNotified_ = false;
  c->OnDisable();
}

void Engine::IndexComponent(Component* c) {
  if (c->inTypeIndex_) return;
  // The key is the single type held in type_. FindByType looks up exactly that key and tries no
  // base or derived class.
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
  // Untagged objects are kept out of the tag index, so their tagIndexPos_ means nothing; Unindex
  // and NoteHidden make the same exception.
  if (go->tag_ != "Untagged") {
    auto [it, inserted] = s.tagIndex.try_emplace(go->tag_);
    TagList& list = it->second;
    if (inserted) {
      // A tag may be followed before any object carries it, or its list may have been cleared by
      // Reset. The journal then waits in `journals` and is attached when the list is made;
      // FollowTag covers the opposite order.
      auto j = s.journals.find(go->tag_);
      if (j != s.journals.end()) list.journal = j->second.get();
    }
    go->tagIndexPos_ = static_cast<uint32_t>(list.objects.size());
    list.objects.push_back(go);
    if (list.journal) {
      list.journal->Record(true, go->tagIndexPos_, go, list.objects.size());
      // An object can be indexed again while waiting for destruction, for example when it is
      // retagged. It must then be hidden under the new tag too.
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
    // Position and remaining size describe the whole swap: with `at` 1 and size 3, the object that
    // stood at 3 is now at 1; with `at` equal to the size, the last one was just popped.
    if (list.journal) list.journal->Record(false, at, nullptr, list.objects.size());
  }
  auto it = s.nameIndex.find(go->name_);
  SwapRemove(it->second, go, [](GameObject* x) -> uint32_t& { return x->nameIndexPos_; });
  go->indexed_ = false;
}

void Engine::RenameIndexed(GameObject* go, std::string newName) {
  bool wasIndexed = go->indexed_;
  // Must come before the name changes, because Unindex finds the list through the current name.
  // The flag is read earlier still, since Unindex clears it; an object that was not indexed only
  // takes the new name.
  Unindex(go);
  go->name_ = std::move(newName);
  if (wasIndexed) Index(go);
}

void Engine::RetagIndexed(GameObject* go, std::string newTag) {
  bool wasIndexed = go->indexed_;
  // As with a rename, the old tag must still be in place here. The removal goes to the old tag's
  // journal and the addition to the new one's, where those tags are followed.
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
  // An object that is not a root holds a position that is out of range or belongs to another root;
  // both cases end here.
  if (i >= r.size() || r[i] != go) return;
  if (i + 1 == r.size()) {
    r.pop_back();
  } else if (s.flushing) {
    // Erasing from the middle for each dying root would shift and renumber the rest every time.
    // Until the flush ends, whoever walks the roots must skip nulls.
    r[i] = nullptr;  // compacted once after the flush
    s.rootsHaveHoles = true;
  } else {
    // Unlike SwapRemove this keeps the roots' order, so those behind the gap move down and get new
    // positions: removing B from [A, B, C] makes C number 1.
    r.erase(r.begin() + i);
    for (size_t k = i; k < r.size(); ++k)
      if (r[k]) r[k]->rootPos_ = static_cast<uint32_t>(k);
  }
}

void Engine::SetActiveRecursive(GameObject* go, bool parentActive) {
  // A dying object counts as inactive whatever its own flag says, so nothing can activate it again
  // before it is removed.
  bool effective = parentActive && go->activeSelf_ && !go->destroyPending();
  // The descendants depend on this object only through its effective state, so when that does not
  // change the whole subtree can be left as it is.
  if (effective == go->activeInHierarchy_) return;
  go->activeInHierarchy_ = effective;
  auto& comps = go->components_;
  if (effective) {
    Index(go);
    // Walked by index with the size read afresh, because Awake may add components. Those are woken
    // by OnComponentAdded, the object being active already, and passing them again here delivers
    // nothing twice.
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (c->destroyPending()) continue;
      IndexComponent(c);
      if (!c->awoken_) {
        c->awoken_ = true;
        if (!c->ClaimInstance()) continue;
        c->Awake();
      }
      // The nested deactivation has already disabled and unindexed the components and gone through
      // the children, so carrying on would undo part of it.
      if (!go->activeInHierarchy_) return;  // Awake deactivated us
      DeliverEnable(c);
    }
  } else {
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      // OnDisable comes first, while the component can still be found by type; stopping the
      // routines afterwards also catches one started inside that hook.
      DeliverDisable(c);
      RoutineScheduler::StopOwner(c);
      UnindexComponent(c);
    }
    Unindex(go);
  }
  // The flag is read again for each child instead of using `effective`, since a child's hooks may
  // have switched this object meanwhile.
  for (size_t i = 0; i < go->transform_.children_.size(); ++i)
    SetActiveRecursive(go->transform_.children_[i]->gameObject(), go->activeInHierarchy_);
}

void Engine::OnComponentAdded(Component* c) {
  auto& s = E();
  // Queued before Awake runs, so components that Awake adds come after this one and the passes
  // keep creation order. OpenStep takes the queue in, which puts the first Update in a later
  // frame.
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
  LeavePass(s.fixedList, s.fixedHoles, c->fixedUpdatePos_);
}

void Engine::DestroyComponentNow(Component* c) {
  // A null handle means it was already destroyed earlier in this flush, for example along with its
  // object.
  if (c->handle().isNull()) return;
  DeliverDisable(c);
  RoutineScheduler::StopOwner(c);
  // Runs before the component is unindexed and unregistered, so its handle still resolves inside
  // the hook.
  c->OnDestroy();
  UnindexComponent(c);
  LeavePasses(c);
  ObjectTable::Unregister(c);
  GameObject* go = c->gameObject_;
  auto& comps = go->components_;
  for (size_t i = 0; i < comps.size(); ++i) {
    if (comps[i].get() == c) {
      // Ownership moves to deadComponents instead of ending here: the destroy queue, pendingAdd
      // and startQueue may still hold the raw pointer until FlushDestroyed has cleaned them.
      E().deadComponents.push_back(std::move(comps[i]));
      comps.erase(comps.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
}

void Engine::DestroyNow(GameObject* go) {
  // A child queued along with its parent may already have gone with the parent's subtree; its
  // memory is still there, but its handle is null.
  if (go->handle().isNull()) return;
  auto& s = E();
  std::vector<GameObject*> tree;
  MarkDying(go, tree);
  for (GameObject* g : tree) {
    // Objects passed to Destroy were noted at that time. Descendants are noted here, before their
    // flag is set, so that none is listed twice.
    if (!g->destroyPending_) NoteHidden(g);
    g->destroyPending_ = true;
  }
  // Deactivation delivers OnDisable and stops routines for the whole subtree.
  SetActiveRecursive(go, false);
  for (GameObject* g : tree) {
    for (auto& c : g->components_) {
      if (c->handle().isNull()) continue;
      c->destroyPending_ = true;
      // Delivered whether or not Awake ever ran, so an override must cope with a component that
      // was never active.
      c->OnDestroy();
    }
  }
  // Only the top of the subtree has a link to something that survives; the links inside go when
  // each children_ is cleared below.
  if (Transform* p = go->transform_.parent_) {
    auto& siblings = p->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), &go->transform_));
    go->transform_.parent_ = nullptr;
  } else {
    RemoveRoot(go);
  }
  // A separate pass after all the OnDestroy calls, so that during those hooks the handles of the
  // whole subtree still resolve.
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
    // Whoever keeps a copy of its position learns that it is gone, and is
    // told nothing more of it.
    if (PositionTracker* tracker = g->transform_.tracker_) {
      tracker->Gone(g->transform_);
      g->transform_.SetTracking(nullptr, -1);
    }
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
    // The same pointer may belong to something destroyed a few entries earlier. Reading it is fine
    // because nothing is freed before the end of this function.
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
  // Compaction changes stored positions, so it must not happen while a pass is walking its list;
  // Step flushes after its passes are over.
  CompactPass(s.updateList, s.updateHoles, [](Component* c) -> uint32_t& { return c->updatePos_; });
  CompactPass(s.lateList, s.lateHoles, [](Component* c) -> uint32_t& { return c->lateUpdatePos_; });
  CompactPass(s.fixedList, s.fixedHoles, [](Component* c) -> uint32_t& { return c->fixedUpdatePos_; });
  std::erase_if(s.pendingAdd, isDead);
  std::erase_if(s.startQueue, isDead);
  if (s.rootsHaveHoles) {
    std::erase(s.roots, nullptr);
    for (size_t k = 0; k < s.roots.size(); ++k) s.roots[k]->rootPos_ = static_cast<uint32_t>(k);
    s.rootsHaveHoles = false;
  }
  // Everything marked is gone from the lists now.
  for (auto& [tag, journal] : s.journals) {
    // The numbering of hidden_ starts over, and the new epoch lets a reader notice that an index
    // it kept no longer applies.
    journal->hidden_.clear();
    ++journal->hiddenEpoch_;
  }
  // Components go before the objects, so a component's destructor still has an existing object
  // behind gameObject_.
  s.deadComponents.clear();
  for (GameObject* g : s.deadObjects) delete g;
  s.deadObjects.clear();
}

// ---------------------------------------------------------------- Engine public

int Engine::HiddenPosition(const TagJournal& journal, size_t k) {
  // Gives the k-th hidden object's place in the tag's list, or -1 when it is gone, no longer
  // indexed, no longer dying or now carries another tag. `k` must be below the size of hidden_.
  const GameObject* go = journal.hidden_[k].Get();
  if (go && go->indexed_ && go->destroyPending_ && go->tag_ == journal.tag_)
    return static_cast<int>(go->tagIndexPos_);
  return -1;
}

TagJournal& Engine::FollowTag(std::string_view tag) {
  auto& s = E();
  auto j = s.journals.find(tag);
  if (j == s.journals.end()) {
    // Held by unique_ptr and never erased, even by Reset, so the returned reference stays good
    // when the map grows.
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
  // The flag takes effect at once: searches by type skip a flagged component, and a second Destroy
  // is ignored. The removal itself waits for FlushDestroyed.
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
  // Has to precede QueueDestroy, which sets the very flag tested here. Only the object itself is
  // noted; its children follow in DestroyNow.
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
// How far ahead the update pass asks for components (their first line at
// this distance, the rest at half of it, their own anticipation at a
// quarter): far enough that a crowd's components, each a few lines from
// main memory, arrive before they are due.
constexpr size_t kPrefetchAhead = 16;
}  // namespace

void Engine::PrefetchForUpdate(const Component& c) {
  // The rest of the component (its first line was asked for earlier), and
  // the object's flags and transform, which every update reads.
  const char* p = reinterpret_cast<const char*>(&c);
  // Starts at 64 because the first cache line was requested earlier: a footprint of 200 bytes asks
  // for offsets 64, 128 and 192.
  for (uint32_t at = 64; at < c.footprint_; at += 64) __builtin_prefetch(p + at);
  const GameObject* go = c.gameObject_;
  __builtin_prefetch(&go->activeInHierarchy_);
  __builtin_prefetch(&go->components_);
}

void Engine::OpenStep() {
  auto& s = E();
  // The frame can be opened ahead of Step; the flag then keeps Step from advancing time and
  // running the hooks again. Step clears it for the next frame.
  if (s.stepOpened) return;
  s.stepOpened = true;
  Time::AdvanceFrame();
  for (size_t i = 0; i < s.preHooks.size(); ++i) s.preHooks[i].fn();

  // Components created before this frame join the passes now.
  if (!s.pendingAdd.empty()) {
    for (Component* c : s.pendingAdd) {
      if (c->wantsUpdate_) JoinPass(s.updateList, c, c->updatePos_);
      if (c->wantsLateUpdate_) JoinPass(s.lateList, c, c->lateUpdatePos_);
      if (c->wantsFixedUpdate_) JoinPass(s.fixedList, c, c->fixedUpdatePos_);
      // Queued for Start even if it joins no pass, since a component may override Start alone.
      s.startQueue.push_back(c);
    }
    s.pendingAdd.clear();
  }
  if (!s.startQueue.empty()) {
    const ProbeTimer probe(FrameCause::Start);
    // Two buffers swapped back and forth so a steady frame allocates nothing.
    std::vector<Component*>& queue = s.startScratch;
    queue.swap(s.startQueue);
    s.startQueue.clear();
    for (Component* c : queue) {
      if (c->handle().isNull() || c->started_) continue;
      if (c->awoken_ && c->isActiveAndEnabled() && !c->destroyPending()) {
        // The passes call only components with this flag, so one that is still waiting for Start
        // gets no updates.
        c->started_ = true;
        c->Start();
      } else {
        s.startQueue.push_back(c);  // starts when it first becomes active
      }
    }
    queue.clear();
  }
}

void Engine::Step() {
  auto& s = E();
  OpenStep();
  s.stepOpened = false;
  for (int step = Time::TakeFixedSteps(); step > 0; --step) {
    // The length can be taken once: components leaving during the walk turn into nulls, and new
    // ones join only in OpenStep.
    for (size_t i = 0, n = s.fixedList.size(); i < n; ++i) {
      Component* c = s.fixedList[i];
      if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->FixedUpdate();
    }
  }
  for (size_t i = 0, n = s.updateList.size(); i < n; ++i) {
    // In a crowded world most components are far from the cache: ask for
    // the ones a few places ahead, and for their objects, before they are due.
    if (i + kPrefetchAhead < n) __builtin_prefetch(s.updateList[i + kPrefetchAhead]);
    // With 16 places of lead, slot 0 asks for the first line of slot 16, the rest of slot 8 and
    // the anticipation of slot 4. Here the slot is dereferenced, so holes must be ruled out.
    if (i + kPrefetchAhead / 2 < n)
      if (Component* ahead = s.updateList[i + kPrefetchAhead / 2]) PrefetchForUpdate(*ahead);
    if (i + kPrefetchAhead / 4 < n)
      if (Component* ahead = s.updateList[i + kPrefetchAhead / 4]; ahead && ahead->wantsAnticipate_)
        ahead->AnticipateUpdate();
    Component* c = s.updateList[i];
    // Tested right before each call because an earlier Update may have disabled it. Being queued
    // for destruction is not tested: such a component still updates until the flush.
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->Update();
  }
  RoutineScheduler::Tick();
  for (size_t i = 0, n = s.lateList.size(); i < n; ++i) {
    Component* c = s.lateList[i];
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) c->LateUpdate();
  }
  for (size_t i = 0; i < s.postHooks.size(); ++i) s.postHooks[i].fn();
  Settings::RetryFailedSave();
  // Comes before the flush, so whatever a `done` callback destroys is removed within this same
  // frame.
  BackgroundWriter::DeliverFinished();
  FlushDestroyed();
  SceneManager::ProcessPendingLoad();
}

void Engine::Reset() {
  auto& s = E();
  // Persistent roots are destroyed as well; the persistent_ flag is not consulted here.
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
  // Emptied but kept, because callers of FollowTag hold references to them. Index attaches them
  // again when their tags reappear.
  for (auto& [tag, journal] : s.journals) journal->Drop();
  s.nameIndex.clear();
  s.typeIndex.clear();
  SceneManager::Clear();
  Time::Reset();
  ClearQuitRequest();
  s.stepOpened = false;
}

void Engine::RequestQuit() { engine_detail::Ctx().app.quitRequested = true; }
bool Engine::quitRequested() { return engine_detail::Ctx().app.quitRequested; }
void Engine::ClearQuitRequest() { engine_detail::Ctx().app.quitRequested = false; }

namespace {
void CollectComponents(GameObject* go, std::vector<Ref<Component>>& out) {
  // An inactive object has no active descendants, so its whole subtree can be skipped.
  if (!go->activeInHierarchy()) return;
  for (auto& c : go->components()) out.emplace_back(c.get());
  for (Transform* t : go->transform().children()) CollectComponents(t->gameObject(), out);
}

template <typename F>
void Broadcast(F&& f) {
  // Gathered first as weak references, since a handler may create, destroy or disable others. Each
  // one is looked up and tested again just before its call.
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
  // Both kinds of hook draw from one counter, so an id is unique across the two lists and
  // RemoveHook can simply try both.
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
// Holes are not components: 10 slots with 3 holes count as 7.
size_t Engine::updateListSize() { return E().updateList.size() - E().updateHoles; }

Component* Engine::FindByType(const std::type_info& type) {
  auto& idx = E().typeIndex;
  auto it = idx.find(std::type_index(type));
  if (it == idx.end()) return nullptr;
  // SwapRemove reorders these lists, so the one returned is not necessarily the oldest.
  for (Component* c : it->second)
    if (!c->destroyPending()) return c;
  return nullptr;
}

void Engine::FindAllByType(const std::type_info& type, std::vector<Component*>& out) {
  auto& idx = E().typeIndex;
  auto it = idx.find(std::type_index(type));
  if (it == idx.end()) return;
  // Appends to `out` without clearing it, so results of several calls can be gathered.
  for (Component* c : it->second)
    if (!c->destroyPending()) out.push_back(c);
}

}  // namespace vd
