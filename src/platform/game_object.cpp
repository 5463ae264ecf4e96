// GameObject: creation, names, tags, activation, components, and the
// lookups that read the engine's name and tag indexes.
#include "platform/game_object.h"

#include <algorithm>
#include <cassert>

#include "platform/engine.h"
#include "platform/engine_context_internal.h"

namespace vd {

namespace {
engine_detail::EngineState& E() { return engine_detail::Ctx().engine; }
}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) { transform_.owner_ = this; }
GameObject::~GameObject() = default;

// Registration comes first, before the engine files the object as a root and in its indexes. A new
// object has no parent and is active, so it belongs in both at once.
GameObject* GameObject::Create(std::string name) {
  auto* go = new GameObject(std::move(name));
  ObjectTable::Register(go);
  ++E().objectCount;
  Engine::AddRoot(go);
  Engine::Index(go);
  return go;
}

// The name is the index key, so writing name_ directly would leave the object filed under its old
// name.
void GameObject::SetName(std::string name) { Engine::RenameIndexed(this, std::move(name)); }
void GameObject::SetTag(std::string tag) { Engine::RetagIndexed(this, std::move(tag)); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent_;
  // A root counts as having an active parent. Under an inactive parent this passes false, so the
  // object's own flag changes while it stays inactive in the hierarchy.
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
  // Clamped before narrowing: a size of 70000 would otherwise wrap to 4464 in 16 bits.
  raw->footprint_ = static_cast<uint16_t>(std::min<size_t>(footprint, 512));
  ObjectTable::Register(raw);
  components_.push_back(std::move(c));
  // AddComponent sets wantsAnticipate_ and wantsFixedUpdate_ only after this returns, so nothing
  // run from here can rely on them.
  Engine::OnComponentAdded(raw);
}

// For "Arena/Gate/Door" the index gives the objects named "Arena", roots or not, and each one's
// transform is asked for "Gate/Door" until one has it.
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
    // The index vouches only for the first name; the object at the path's end may be inactive.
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
  // Objects awaiting the destroy flush are still listed, so the list's size could be too high.
  for (GameObject* go : it->second.objects) n += !go->destroyPending();
  return n;
}

}  // namespace vd
