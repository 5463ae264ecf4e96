// TagJournal: recording and forgetting changes; the engine records them as
// it edits a followed tag's list (engine.cpp).
#include "platform/tag_journal.h"

#include <algorithm>

#include "platform/game_object.h"

namespace vd {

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

}  // namespace vd
