// TagJournal: the recorded changes to the list of active objects with one tag.
//
// The engine keeps the list (GameObject::FindGameObjectsWithTag reads it);
// a journal lets a reader that copied the list bring its copy up to date by
// replaying the changes since, instead of copying it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace vd {

class GameObject;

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

}  // namespace vd
