// The engine's bookkeeping of objects and components, shared by the sources
// of the engine classes (engine.cpp, game_object.cpp): the roots, the Update
// and LateUpdate passes, the start and destroy queues, the name, tag and type
// indexes and the frame hooks. Nothing outside those sources includes it.
//
// Invariants: every live object is in the name index, and in its tag's list
// unless "Untagged", exactly while it is active in the hierarchy, at the
// place its own position fields say; the same holds for components in the
// type index. Nothing destroyed stays in a list past the destroy flush.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

namespace vd::engine_detail {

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

EngineState& E();

}  // namespace vd::engine_detail
