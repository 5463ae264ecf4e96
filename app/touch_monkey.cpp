#include "touch_monkey.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "interaction/creature_selector.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/modal_panel.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "simulation/creature.h"

namespace vd {
namespace {

std::string PathOf(const Transform& t) {
  std::string p = t.gameObject()->name();
  for (const Transform* a = t.parent(); a; a = a->parent()) p = a->gameObject()->name() + "/" + p;
  return p;
}

// A list's rows are one control to try, not one per row: a world's "删除"
// pressed once, the next world's is no new press. Runs of eight or more hex
// digits and dashes (the ids in row names) read as '#'.
std::string Kind(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && (std::isxdigit(static_cast<unsigned char>(path[j])) || path[j] == '-')) ++j;
    if (j - i >= 8) {
      out += '#';
      i = j;
    } else {
      out.append(path, i, std::max<size_t>(j - i, 1));
      i += std::max<size_t>(j - i, 1);
    }
  }
  return out;
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// What back would do now is close a panel or let a creature go, not quit
// (the order BackNavigation follows).
bool BackStaysInTheGame() {
  if (ModalPanel* top = ModalPanel::Topmost()) {
    Button* close = top->closeControl.Get();
    if (close && close->IsInteractable() && close->gameObject()->activeInHierarchy()) return true;
  }
  const CreatureSelector* selector = CreatureSelector::Instance();
  return selector && selector->hasSelection();
}

bool AnyCreature() {
  for (Creature* c : FindObjectsOfType<Creature>())
    if (!c->isDead() && c->gameObject()->activeInHierarchy()) return true;
  return false;
}

// The texts a player might type: names, an emoji, a long run, and as many
// numbers, which a field for a number takes too (and the player has no
// erase key to mend a word typed there).
constexpr const char* kTexts[] = {"森林", "世界 2", "🌍", "一二三四五六七八九十",
                                  "7",    "2024",  "20240601", "123456789"};

}  // namespace

std::vector<TouchMonkey::Control> TouchMonkey::Reachable() const {
  std::vector<Control> out;
  Canvas::ForceUpdateCanvases();
  std::function<void(Transform&)> visit = [&](Transform& t) {
    GameObject* go = t.gameObject();
    if (!go->activeInHierarchy() || go->destroyPending()) return;
    if (auto* control = go->GetComponent<Selectable>(); control && control->IsInteractable()) {
      if (auto* rt = go->GetComponent<RectTransform>()) {
        const Vector2 p = rt->screenRect().center();
        GameObject* hit = EventSystem::RaycastTop(p);
        if (hit && (hit == go || hit->transform().IsChildOf(&t)))
          out.push_back({PathOf(t), {}, p});
      }
    }
    for (Transform* c : t.children()) visit(*c);
  };
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder())
    if (canvas) visit(canvas->transform());
  return out;
}

Vector2 TouchMonkey::AnyPoint() {
  return {Uniform(0, static_cast<float>(Screen::width())), Uniform(0, static_cast<float>(Screen::height()))};
}

MonkeyGesture TouchMonkey::Next() {
  ++gestures_;
  MonkeyGesture g;
  std::vector<Control> controls = Reachable();
  // A control is new on each screen it is on: the wizard's "下一步" of its
  // second step is another press than the one of its first, and than the
  // one after a name was typed. A screen is told by the controls in reach
  // and what its fields hold.
  std::set<std::string> paths;
  for (const Control& c : controls) paths.insert(Kind(c.path));
  std::string screen;
  for (const std::string& path : paths) screen += path + '\n';
  bool emptyFieldFocused = false;
  for (InputField* f : FindObjectsOfType<InputField>()) {
    if (!f->gameObject()->activeInHierarchy()) continue;
    screen += f->text() + '\n';
    if (f->isFocused() && f->text().empty()) emptyFieldFocused = true;
  }
  const std::string screenId = fmt::format("{:016x}|", std::hash<std::string>{}(screen));
  std::set<std::string> reachable;
  for (Control& c : controls) {
    c.key = screenId + Kind(c.path);
    seen_.insert(c.path);
    reachable.insert(c.key);
    if (!lastAimed_.empty() && !reachableBefore_.count(c.key)) uncovered_[lastAimed_].insert(c.key);
  }
  reachableBefore_ = std::move(reachable);
  lastAimed_.clear();
  const bool video = GameObject::Find("RewardedVideoCanvas") != nullptr;
  if (video && !inVideo_) {
    watchingVideo_ = Uniform(0, 1) < 0.8f;
    videoWaits_ = 0;
  }
  inVideo_ = video;
  // Watched for ten seconds at most: longer, it waits for a press to close.
  if (watchingVideo_ && ++videoWaits_ > 20) watchingVideo_ = false;

  // A field waiting for its text mostly gets it, as a player with the
  // keyboard up would; otherwise two gestures in three go to a control.
  const float roll = Uniform(0, 1);
  const float h = static_cast<float>(Screen::height());
  if (video && watchingVideo_) {
    g.kind = MonkeyGesture::Kind::Wait;
    g.frames = 30;
  } else if (emptyFieldFocused && roll < 0.5f) {
    g.kind = MonkeyGesture::Kind::Text;
    g.text = kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng_)];
  } else if (!controls.empty() && roll < 0.68f) {
    // Ten to one for a control never pressed; seven to one for one that
    // last led to a control never pressed.
    std::vector<float> weights;
    weights.reserve(controls.size());
    for (const Control& c : controls) {
      float w = 10;
      if (pressedOnScreen_.count(c.key)) {
        w = 1;
        for (const std::string& next : uncovered_[c.key])
          if (!pressedOnScreen_.count(next)) w = 7;
      }
      weights.push_back(w);
    }
    const Control& c = controls[std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_)];
    g.kind = MonkeyGesture::Kind::Tap;
    g.from = g.to = c.centre;
    g.aimed = c.path;
    lastAimed_ = c.key;
    pressedOnScreen_.insert(c.key);
    ++pressed_[c.path];
  } else if (roll < 0.75f) {
    g.kind = MonkeyGesture::Kind::Tap;
    g.from = g.to = AnyPoint();
  } else if (roll < 0.79f) {
    g.kind = MonkeyGesture::Kind::LongPress;
    g.from = g.to = AnyPoint();
    g.frames = static_cast<int>(Uniform(30, 60));
  } else if (roll < 0.84f) {
    g.kind = MonkeyGesture::Kind::Drag;
    g.from = AnyPoint();
    g.to = AnyPoint();
    g.frames = static_cast<int>(Uniform(6, 36));
  } else if (roll < 0.87f) {
    g.kind = MonkeyGesture::Kind::Pinch;
    g.centre = {Uniform(0.2f, 0.8f) * static_cast<float>(Screen::width()), Uniform(0.3f, 0.7f) * h};
    const float d0 = Uniform(0.05f, 0.3f) * h, d1 = Uniform(0.05f, 0.3f) * h;
    g.from = {g.centre.x - d0, g.centre.y};
    g.to = {g.centre.x - d1, g.centre.y};
    g.frames = static_cast<int>(Uniform(12, 30));
  } else if (roll < 0.93f && AnyCreature()) {
    const bool hold = Uniform(0, 1) < 0.4f;
    g.kind = hold ? MonkeyGesture::Kind::LongPressCreature : MonkeyGesture::Kind::TapCreature;
    g.frames = hold ? 42 : 0;
  } else if (roll < 0.96f && BackStaysInTheGame()) {
    g.kind = MonkeyGesture::Kind::Back;
  } else if (roll < 0.97f) {
    g.kind = MonkeyGesture::Kind::Text;
    g.text = kTexts[std::uniform_int_distribution<size_t>(0, std::size(kTexts) - 1)(rng_)];
  } else {
    g.kind = MonkeyGesture::Kind::Wait;
    g.frames = static_cast<int>(Uniform(3, 30));
  }
  ++kinds_[g.kind];
  return g;
}

bool TouchMonkey::Reached(const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    if (opened_.count(name)) continue;
    bool pressed = false;
    for (const auto& [path, times] : pressed_)
      if (path == name || EndsWith(path, "/" + name)) pressed = true;
    if (!pressed) return false;
  }
  return true;
}

void TouchMonkey::Observe() {
  for (ModalPanel* panel : FindObjectsOfType<ModalPanel>())
    if (panel->gameObject()->activeInHierarchy()) opened_.insert(panel->gameObject()->name());
  for (Canvas* canvas : Canvas::RootCanvasesInDrawOrder()) {
    if (!canvas || !canvas->gameObject()->activeInHierarchy()) continue;
    for (Transform* child : canvas->transform().children()) {
      const GameObject* go = child->gameObject();
      if (go->activeInHierarchy() && !go->destroyPending() &&
          (EndsWith(go->name(), "Panel") || EndsWith(go->name(), "Dialog")))
        opened_.insert(go->name());
    }
  }
}

std::string TouchMonkey::Report() const {
  using Kind = MonkeyGesture::Kind;
  auto count = [this](Kind k) {
    auto it = kinds_.find(k);
    return it == kinds_.end() ? 0 : it->second;
  };
  std::string out = fmt::format(
      "monkey: {} gestures, {} taps ({} on controls), {} long presses, {} drags, {} pinches, "
      "{} on creatures, {} texts, {} backs, {} waits; pressed {} of {} controls seen\n",
      gestures_, count(Kind::Tap), [this] {
        int n = 0;
        for (const auto& [path, times] : pressed_) n += times;
        return n;
      }(),
      count(Kind::LongPress), count(Kind::Drag), count(Kind::Pinch),
      count(Kind::TapCreature) + count(Kind::LongPressCreature), count(Kind::Text), count(Kind::Back),
      count(Kind::Wait), pressed_.size(), seen_.size());
  out += "monkey opened:";
  for (const std::string& name : opened_) out += " " + name;
  for (const auto& [path, times] : pressed_) {
    out += "\nmonkey pressed ";
    for (char ch : path) out += ch == '\n' ? std::string("\\n") : std::string(1, ch);
  }
  return out;
}

}  // namespace vd
