// UIEvent: the listener list of a control's event (onClick, onValueChanged).
//
// Listeners run in the order they were added. A listener may add or remove
// listeners, or clear the list, while the event runs: the running call sees
// the list as it was when Invoke began.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vd {

template <typename... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  int AddListener(Listener f) {
    listeners_.push_back({++nextId_, std::move(f)});
    return nextId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Replaces every listener with this one.
  int SetListener(Listener f) {
    RemoveAllListeners();
    return AddListener(std::move(f));
  }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) {
    if (listeners_.empty()) return;
    std::vector<Entry> snapshot = listeners_;
    for (auto& e : snapshot) e.f(args...);
  }

 private:
  struct Entry {
    int id;
    Listener f;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 0;
};

}  // namespace vd
