#include "playtest.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "audio/audio_manager.h"
#include "devtools/debug_commands.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/display.h"
#include "platform/engine.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/url_opener.h"
#include "interaction/creature_selector.h"
#include "platform/log.h"
#include "simulation/creature.h"
#include "simulation/creature_manager.h"
#include "simulation/food_chain_stats.h"
#include "simulation/species.h"
#include "ui/game_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

struct Command {
  int line = 0;
  std::string name;
  std::vector<std::string> args;
};

struct Spec {
  const char* name;
  int numbers;     // leading numeric arguments
  bool path;       // then a path argument
  bool text;       // then a final text argument (rest of the line)
};

constexpr Spec kSpecs[] = {
    {"wait", 1, false, false},          {"frames", 1, false, false},
    {"click", 0, true, false},          {"tap", 2, false, false},
    {"longpress", 3, false, false},     {"drag", 5, false, false},
    {"pinch", 5, false, false},         {"key", 0, false, true},
    {"type", 0, false, true},           {"expect-exists", 0, true, false},
    {"expect-active", 0, true, false},  {"expect-inactive", 0, true, false},
    {"expect-text", 0, true, true},     {"screenshot", 0, false, true},
    {"dump-ui", 0, false, false},       {"log", 0, false, true},
    {"quit", 0, false, false},          {"expect-missing", 0, true, false},
    {"wait-for", 1, true, false},       {"expect-url", 0, false, true},
    {"open-panel", 0, false, true},     {"mark-camera", 0, false, false},
    {"expect-camera-moved", 3, false, false}, {"expect-zoom", 2, false, false},
    {"tap-creature", 0, false, false},  {"longpress-creature", 1, false, false},
    {"console", 0, false, true},        {"expect-sound", 2, false, false},
    {"expect-track", 1, false, false},  {"background", 1, false, false},
    {"expect-figure", 1, true, true},   {"expect-text-has", 0, true, true},
};

// Commands whose numbers may be negative.
bool TakesNegatives(const std::string& name) {
  return name == "tap" || name == "drag" || name == "expect-camera-moved";
}

// The main scene's panels by root name, for open-panel: a panel that no
// button on screen opens is still reached the way its button would.
struct PanelOperation {
  const char* name;
  void (GameScene::*open)();
};
constexpr PanelOperation kPanelOperations[] = {
    {"WorldPanel", &GameScene::OpenWorldPanel},
    {"ShopPanel", &GameScene::OpenShopPanel},
    {"SettingPanel", &GameScene::OpenSettingPanel},
    {"RecordPanel", &GameScene::OpenRecordPanel},
    {"RankingPanel", &GameScene::OpenRankingPanel},
    {"HelpPanel", &GameScene::OpenHelpPanel},
    {"UpdateLogPanel", &GameScene::OpenUpdateLogPanel},
    {"RandomEventsPanel", &GameScene::OpenRandomEventsPanel},
};

// A scripted run opens no browser: the addresses the game asks for are only
// recorded, for expect-url.
class RecordingUrlOpener : public UrlOpener {
 public:
  std::vector<std::string> asked;
  bool OpenURL(std::string_view url, std::string*) override {
    asked.emplace_back(url);
    return true;
  }
};

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      if (s[i + 1] == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (s[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

bool ParseFloat(const std::string& s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Splits off the next space-separated word of `rest`.
std::string NextWord(std::string_view& rest) {
  size_t b = rest.find_first_not_of(" \t");
  if (b == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(b);
  size_t e = rest.find_first_of(" \t");
  std::string w(rest.substr(0, e));
  rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e);
  return w;
}

// "LeftControl+D": the keys held together, in pressing order.
std::vector<std::string> KeyChord(const std::string& text) {
  std::vector<std::string> keys;
  size_t from = 0;
  while (true) {
    const size_t plus = text.find('+', from);
    keys.push_back(text.substr(from, plus - from));
    if (plus == std::string::npos) return keys;
    from = plus + 1;
  }
}

bool ParseLine(std::string_view line, int number, Command& cmd, std::string& error) {
  std::string_view rest = line;
  cmd.line = number;
  cmd.name = NextWord(rest);
  const Spec* spec = nullptr;
  for (const Spec& s : kSpecs)
    if (cmd.name == s.name) spec = &s;
  if (!spec) {
    error = fmt::format("unknown command '{}'", cmd.name);
    return false;
  }
  for (int i = 0; i < spec->numbers; ++i) {
    std::string w = NextWord(rest);
    float v;
    if (!ParseFloat(w, v) || (v < 0 && !TakesNegatives(cmd.name))) {
      error = fmt::format("'{}' needs {} numbers", cmd.name, spec->numbers);
      return false;
    }
    cmd.args.push_back(w);
  }
  if (spec->path) {
    std::string w = NextWord(rest);
    if (w.empty()) {
      error = fmt::format("'{}' needs an object path", cmd.name);
      return false;
    }
    cmd.args.push_back(Unescape(w));
  }
  if (spec->text) {
    size_t b = rest.find_first_not_of(" \t");
    std::string_view t = b == std::string_view::npos ? std::string_view{} : rest.substr(b);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
      t.remove_suffix(1);
    if (t.empty() && cmd.name != "expect-text" && cmd.name != "log") {
      error = fmt::format("'{}' needs an argument", cmd.name);
      return false;
    }
    cmd.args.push_back(Unescape(t));
  } else if (!NextWord(rest).empty()) {
    error = fmt::format("too many arguments for '{}'", cmd.name);
    return false;
  }
  if (cmd.name == "key")
    for (const std::string& k : KeyChord(cmd.args[0]))
      if (KeyCodeFromName(k) == KeyCode::None) {
        error = fmt::format("unknown key '{}'", k);
        return false;
      }
  return true;
}

struct Runner {
  std::string name;
  std::vector<Command> commands;
  size_t next = 0;
  int64_t waitFrames = 0;
  // wait-for: the command waiting for its object and the frames it has left.
  const Command* waitingFor = nullptr;
  int64_t waitForFrames = 0;
  std::deque<std::function<void()>> steps;  // one per frame
  bool quitAtEnd = true;
  int hook = -1;
  bool active = false;
  RecordingUrlOpener urls;
  Vector3 markedCamera;  // mark-camera
  // The simulation's own log lines of deaths, counted since the script
  // started: every death, deaths of age, kills; by species.
  int sink = -1;
  PerSpecies<uint64_t> died{}, aged{}, killed{};
};
Runner& R() {
  static Runner r;
  return r;
}

Vector2 FromReference(float x, float y) {
  return {x * Screen::width() / static_cast<float>(Screen::kReferenceWidth),
          y * Screen::height() / static_cast<float>(Screen::kReferenceHeight)};
}

void Fail(const Command& c, const std::string& why) {
  std::fprintf(stderr, "script %s:%d: %s: %s\n", R().name.c_str(), c.line, c.name.c_str(),
               why.c_str());
  std::fflush(stderr);
  PlaytestScript::Stop();
  Application::Quit(1);
}

// Fingers down at `from`, moved over `frames` frames to `to`, then lifted.
void QueueFingers(const std::vector<Vector2>& from, const std::vector<Vector2>& to, int frames) {
  Runner& r = R();
  r.steps.push_back([from] {
    for (size_t i = 0; i < from.size(); ++i)
      Input::FeedTouch(static_cast<int>(i), TouchPhase::Began, from[i]);
  });
  for (int f = 1; f <= frames; ++f) {
    const float t = static_cast<float>(f) / static_cast<float>(frames);
    r.steps.push_back([from, to, t] {
      for (size_t i = 0; i < from.size(); ++i) {
        Vector2 p = from[i] + (to[i] - from[i]) * t;
        Input::FeedTouch(static_cast<int>(i), from[i] == to[i] ? TouchPhase::Stationary
                                                               : TouchPhase::Moved,
                         p);
      }
    });
  }
  r.steps.push_back([to] {
    for (size_t i = 0; i < to.size(); ++i)
      Input::FeedTouch(static_cast<int>(i), TouchPhase::Ended, to[i]);
  });
  r.steps.push_back([] {});  // the frame that handles the release
}

std::string TextOf(GameObject* go) {
  if (auto* t = go->GetComponent<Text>()) return t->text;
  if (auto* t = go->GetComponentInChildren<Text>(true)) return t->text;
  return {};
}

std::string PathOf(const Transform& t) {
  std::string p = t.gameObject()->name();
  for (const Transform* a = t.parent(); a; a = a->parent()) p = a->gameObject()->name() + "/" + p;
  return p;
}

GameObject* FindBelow(Transform& t, std::string_view first, std::string_view rest) {
  if (t.gameObject()->name() == first && !t.gameObject()->destroyPending()) {
    if (rest.empty()) return t.gameObject();
    if (Transform* f = t.Find(rest)) return f->gameObject();
  }
  for (Transform* c : t.children())
    if (GameObject* g = FindBelow(*c, first, rest)) return g;
  return nullptr;
}

// The screen point of the living creature nearest the screen's centre that
// no UI element covers (a finger there would press the UI, not the world).
std::optional<Vector2> CreatureOnScreen() {
  Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  const Vector2 centre{Screen::width() / 2.0f, Screen::height() / 2.0f};
  std::optional<Vector2> best;
  for (Creature* c : FindObjectsOfType<Creature>()) {
    if (c->isDead() || !c->gameObject()->activeInHierarchy()) continue;
    const Vector3 s = cam->WorldToScreenPoint(c->transform().position());
    const Vector2 p{s.x, s.y};
    if (p.x < 0 || p.y < 0 || p.x > Screen::width() || p.y > Screen::height()) continue;
    if (EventSystem::RaycastTop(p)) continue;
    if (!best || Vector2::Distance(p, centre) < Vector2::Distance(*best, centre)) best = p;
  }
  return best;
}

// Counts the death lines the simulation logs.
void CountDeathLine(LogLevel, const std::string& line) {
  Runner& r = R();
  for (const SpeciesTraits& s : kSpecies) {
    const std::string name(s.name);
    const size_t i = static_cast<size_t>(SpeciesIndex(s.type));
    if (line == name + "生物死亡了！") ++r.died[i];
    if (line.rfind(name + "生物因寿命到期而死亡", 0) == 0) ++r.aged[i];
    if (line == "红色生物成功猎杀了" + name + "生物！") ++r.killed[i];
  }
}

// A figure as the simulation itself counts it, by name (expect-figure).
std::optional<uint64_t> SimulationFigure(const std::string& name) {
  const Runner& r = R();
  const CreatureManager* registry = CreatureManager::Instance();
  // The registry's statistics text, as the HUD's details panel shows it.
  std::vector<uint64_t> stats;
  if (registry) {
    std::istringstream lines(registry->GetStatsText());
    std::string line;
    while (std::getline(lines, line)) stats.push_back(std::stoull(line.substr(line.rfind(' ') + 1)));
  }
  if (stats.size() == 8) {
    constexpr const char* kStats[] = {"red", "green", "yellow", "trees",
                                      "red-eggs", "green-eggs", "yellow-eggs", "fruit"};
    for (size_t i = 0; i < 8; ++i)
      if (name == kStats[i]) return stats[i];
    if (name == "eggs") return stats[4] + stats[5] + stats[6];
  }
  const FoodChainCounts& chain = FoodChainStats::Counts();
  if (name == "kills") return static_cast<uint64_t>(chain.kills);
  if (name == "eggs-eaten") return static_cast<uint64_t>(chain.eggsEaten);
  if (name == "hatched") return static_cast<uint64_t>(chain.eggsHatched);
  if (name == "followed") {
    const CreatureSelector* selector = CreatureSelector::Instance();
    const Creature* c = selector ? selector->selectedCreature.Get() : nullptr;
    if (!c) return std::nullopt;
    return c->gameObject()->handle().index;
  }
  if (name == "seed") {
    const WorldManager* worlds = WorldManager::Instance();
    return worlds ? worlds->PlaySeed() : std::nullopt;
  }
  // deaths, aged, killed, starved: of one species ("killed-green") or all.
  const size_t dash = name.find('-');
  const std::string what = name.substr(0, dash);
  auto of = [&](size_t i) -> std::optional<uint64_t> {
    if (what == "deaths") return r.died[i];
    if (what == "aged") return r.aged[i];
    if (what == "killed") return r.killed[i];
    if (what == "starved") return r.died[i] - r.aged[i] - r.killed[i];
    return std::nullopt;
  };
  if (dash == std::string::npos) {
    uint64_t sum = 0;
    for (size_t i = 0; i < 3; ++i) {
      std::optional<uint64_t> v = of(i);
      if (!v) return std::nullopt;
      sum += *v;
    }
    return sum;
  }
  const std::string species = name.substr(dash + 1);
  for (const SpeciesTraits& s : kSpecies) {
    std::string lower(s.name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (species == lower) return of(static_cast<size_t>(SpeciesIndex(s.type)));
  }
  return std::nullopt;
}

// The `index`-th (from 1) whole number written in `text`.
std::optional<uint64_t> NumberIn(const std::string& text, int index) {
  int seen = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (++seen == index) {
      uint64_t v = 0;
      auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, v);
      if (ec != std::errc()) return std::nullopt;
      return v;
    }
    i = end;
  }
  return std::nullopt;
}

// Runs one command; false when it needs more frames (steps or a wait).
bool Execute(const Command& c) {
  Runner& r = R();
  const auto num = [&](size_t i) {
    float v = 0;
    ParseFloat(c.args[i], v);
    return v;
  };
  const std::string& n = c.name;
  if (n == "wait") {
    r.waitFrames = std::llround(num(0) * 60.0);
    return r.waitFrames == 0;
  }
  if (n == "frames") {
    r.waitFrames = std::llround(num(0));
    return r.waitFrames == 0;
  }
  if (n == "wait-for") {
    GameObject* go = PlaytestScript::FindPath(c.args[1]);
    if (go && go->activeInHierarchy()) return true;
    r.waitingFor = &c;
    r.waitForFrames = std::llround(num(0) * 60.0);
    return false;
  }
  if (n == "expect-missing") {
    if (PlaytestScript::FindPath(c.args[0]))
      return Fail(c, fmt::format("'{}' exists", c.args[0])), false;
    return true;
  }
  if (n == "click") {
    GameObject* go = PlaytestScript::FindPath(c.args[0]);
    if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[0])), false;
    if (!go->activeInHierarchy()) return Fail(c, fmt::format("'{}' is inactive", c.args[0])), false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return Fail(c, fmt::format("'{}' is not a UI element", c.args[0])), false;
    if (!EventSystem::current()) return Fail(c, "there is no event system"), false;
    Canvas::ForceUpdateCanvases();
    const Vector2 p = rt->screenRect().center();
    GameObject* hit = EventSystem::RaycastTop(p);
    if (!hit || !(hit == go || hit->transform().IsChildOf(&go->transform())))
      return Fail(c, fmt::format("'{}' is covered by '{}' at its centre", c.args[0],
                                 hit ? PathOf(hit->transform()) : "nothing that takes presses")),
             false;
    QueueFingers({p}, {p}, 0);
    return false;
  }
  if (n == "tap" || n == "longpress") {
    const Vector2 p = FromReference(num(0), num(1));
    QueueFingers({p}, {p}, n == "tap" ? 0 : static_cast<int>(std::lround(num(2) * 60)));
    return false;
  }
  if (n == "drag") {
    QueueFingers({FromReference(num(0), num(1))}, {FromReference(num(2), num(3))},
                 std::max(1, static_cast<int>(std::lround(num(4) * 60))));
    return false;
  }
  if (n == "pinch") {
    const float x = num(0), y = num(1), d0 = num(2) / 2, d1 = num(3) / 2;
    QueueFingers({FromReference(x - d0, y), FromReference(x + d0, y)},
                 {FromReference(x - d1, y), FromReference(x + d1, y)},
                 std::max(1, static_cast<int>(std::lround(num(4) * 60))));
    return false;
  }
  if (n == "key") {
    std::vector<KeyCode> keys;
    for (const std::string& k : KeyChord(c.args[0])) keys.push_back(KeyCodeFromName(k));
    for (KeyCode k : keys) Input::FeedKey(k, true);
    r.steps.push_back([keys] {
      for (auto k = keys.rbegin(); k != keys.rend(); ++k) Input::FeedKey(*k, false);
    });
    r.steps.push_back([] {});
    return false;
  }
  if (n == "background") {
    // A phone's events now, and its way back later from the platform's timer:
    // in the background no game code runs to send it.
    bool sent = true;
    for (Display::PlatformEvent e : Display::PhoneBackgroundEvents())
      sent = Display::PushEvent(e) && sent;
    if (!sent || !Display::PushEventsAfter(num(0), Display::PhoneForegroundEvents()))
      return Fail(c, "the platform's event queue refused the background events"), false;
    // The events are read before the next frame: the script goes on after it.
    r.steps.push_back([] {});
    return false;
  }
  if (n == "console") {
    std::string why;
    if (!DebugCommands::Execute(c.args[0], &why)) return Fail(c, why), false;
    return true;
  }
  if (n == "expect-sound") {
    // Short effects (a click, a bite) die away first: what is measured is
    // the steady sound.
    constexpr uint64_t kSettleFrames = 44100 * 2 / 5;
    const std::optional<float> peak = AudioSystem::MeasureMixPeak(kSettleFrames);
    if (!peak) return Fail(c, "no sound device is mixing"), false;
    if (*peak < num(0) || *peak > num(1))
      return Fail(c, fmt::format("the mix peaks at {:.3f}", *peak)), false;
    std::printf("mix peak %.3f\n", *peak);
    std::fflush(stdout);
    return true;
  }
  if (n == "expect-track") {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) return Fail(c, "there is no AudioManager"), false;
    if (audio->currentTrack() != std::lround(num(0)))
      return Fail(c, fmt::format("the music channel holds track {}", audio->currentTrack())), false;
    return true;
  }
  if (n == "type") {
    Input::FeedText(c.args[0]);
    r.steps.push_back([] {});
    return false;
  }
  if (n == "expect-text-has") {
    GameObject* go = PlaytestScript::FindPath(c.args[0]);
    if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[0])), false;
    const std::string shown = TextOf(go);
    if (shown.find(c.args[1]) == std::string::npos)
      return Fail(c, fmt::format("'{}' shows \"{}\", without \"{}\"", c.args[0], shown, c.args[1])),
             false;
    return true;
  }
  if (n == "expect-exists" || n == "expect-active" || n == "expect-inactive" ||
      n == "expect-text") {
    GameObject* go = PlaytestScript::FindPath(c.args[0]);
    if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[0])), false;
    if (n == "expect-active" && !go->activeInHierarchy())
      return Fail(c, fmt::format("'{}' is inactive", c.args[0])), false;
    if (n == "expect-inactive" && go->activeInHierarchy())
      return Fail(c, fmt::format("'{}' is active", c.args[0])), false;
    if (n == "expect-text") {
      std::string shown = TextOf(go);
      if (shown != c.args[1])
        return Fail(c, fmt::format("'{}' shows \"{}\", expected \"{}\"", c.args[0], shown,
                                   c.args[1])),
               false;
    }
    return true;
  }
  if (n == "screenshot") {
    if (!Graphics::SaveScreenshot(c.args[0]))
      return Fail(c, fmt::format("could not write '{}'", c.args[0])), false;
    return true;
  }
  if (n == "dump-ui") {
    for (const std::string& line : PlaytestScript::DumpUI()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return true;
  }
  if (n == "log") {
    std::printf("%s\n", c.args[0].c_str());
    std::fflush(stdout);
    return true;
  }
  if (n == "expect-url") {
    if (r.urls.asked.empty()) return Fail(c, "no web address was opened"), false;
    if (r.urls.asked.back() != c.args[0])
      return Fail(c, fmt::format("the last address opened was '{}'", r.urls.asked.back())), false;
    return true;
  }
  if (n == "open-panel") {
    GameScene* scene = FindObjectOfType<GameScene>();
    if (!scene) return Fail(c, "no GameScene in the scene"), false;
    for (const PanelOperation& op : kPanelOperations)
      if (c.args[0] == op.name) return (scene->*op.open)(), true;
    return Fail(c, fmt::format("no panel '{}'", c.args[0])), false;
  }
  if (n == "mark-camera" || n == "expect-camera-moved" || n == "expect-zoom") {
    Camera* cam = Camera::main();
    if (!cam) return Fail(c, "there is no main camera"), false;
    const Vector3 at = cam->transform().position();
    if (n == "mark-camera") {
      r.markedCamera = at;
      return true;
    }
    if (n == "expect-zoom") {
      const float size = cam->orthographicSize;
      if (size < num(0) || size > num(1))
        return Fail(c, fmt::format("the camera's size is {:.3f}", size)), false;
      return true;
    }
    const Vector3 moved = at - r.markedCamera;
    if (std::fabs(moved.x - num(0)) > num(2) || std::fabs(moved.y - num(1)) > num(2))
      return Fail(c, fmt::format("the camera moved by ({:.3f}, {:.3f})", moved.x, moved.y)), false;
    return true;
  }
  if (n == "tap-creature" || n == "longpress-creature") {
    std::optional<Vector2> p = CreatureOnScreen();
    if (!p) return Fail(c, "no living creature on the screen"), false;
    QueueFingers({*p}, {*p}, n == "tap-creature" ? 0 : static_cast<int>(std::lround(num(0) * 60)));
    return false;
  }
  if (n == "expect-figure") {
    GameObject* go = PlaytestScript::FindPath(c.args[1]);
    if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[1])), false;
    const std::string shown = TextOf(go);
    const std::optional<uint64_t> number = NumberIn(shown, static_cast<int>(num(0)));
    if (!number)
      return Fail(c, fmt::format("'{}' shows \"{}\", which has no number {}", c.args[1], shown,
                                 c.args[0])),
             false;
    const std::optional<uint64_t> figure = SimulationFigure(c.args[2]);
    if (!figure) return Fail(c, fmt::format("the simulation has no figure '{}' now", c.args[2])), false;
    if (*number != *figure)
      return Fail(c, fmt::format("'{}' shows {} (\"{}\"), the simulation counts {} for {}",
                                 c.args[1], *number, shown, *figure, c.args[2])),
             false;
    return true;
  }
  if (n == "quit") {
    PlaytestScript::Stop();
    Application::Quit(0);
    return false;
  }
  return true;
}

void Tick() {
  Runner& r = R();
  if (!r.active) return;
  if (r.waitingFor) {
    const Command& c = *r.waitingFor;
    GameObject* go = PlaytestScript::FindPath(c.args[1]);
    if (!go || !go->activeInHierarchy()) {
      if (--r.waitForFrames > 0) return;
      r.waitingFor = nullptr;
      Fail(c, fmt::format("'{}' did not appear within {} s", c.args[1], c.args[0]));
      return;
    }
    r.waitingFor = nullptr;
  }
  if (r.waitFrames > 0) {
    --r.waitFrames;
    if (r.waitFrames > 0) return;
  }
  if (!r.steps.empty()) {
    auto step = std::move(r.steps.front());
    r.steps.pop_front();
    step();
    return;
  }
  while (r.active && r.next < r.commands.size()) {
    const Command& c = r.commands[r.next++];
    if (!Execute(c)) {
      // Steps queued by the command run from this frame on.
      if (r.active && !r.steps.empty()) {
        auto step = std::move(r.steps.front());
        r.steps.pop_front();
        step();
      }
      return;
    }
  }
  if (r.active && r.next >= r.commands.size() && r.steps.empty() && r.waitFrames == 0) {
    const bool quit = r.quitAtEnd;
    PlaytestScript::Stop();
    if (quit) Application::Quit(0);
  }
}

}  // namespace

bool PlaytestScript::StartText(const std::string& text, const std::string& name, bool quitAtEnd,
                               std::string* error) {
  Stop();
  Runner& r = R();
  r.name = name;
  r.commands.clear();
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string_view v = line;
    size_t b = v.find_first_not_of(" \t\r");
    if (b == std::string_view::npos || v[b] == '#') continue;
    Command c;
    std::string why;
    if (!ParseLine(v.substr(b), number, c, why)) {
      if (error) *error = fmt::format("script {}:{}: {}", name, number, why);
      r.commands.clear();
      return false;
    }
    r.commands.push_back(std::move(c));
  }
  r.next = 0;
  r.waitFrames = 0;
  r.waitingFor = nullptr;
  r.steps.clear();
  r.quitAtEnd = quitAtEnd;
  r.urls.asked.clear();
  UrlOpener::Install(&r.urls);
  r.died = r.aged = r.killed = {};
  r.sink = Log::AddSink(CountDeathLine);
  r.active = true;
  r.hook = Engine::AddPostFrameHook(Tick);
  return true;
}

bool PlaytestScript::Start(const std::string& path, bool quitAtEnd, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = fmt::format("cannot read script '{}'", path);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return StartText(ss.str(), path, quitAtEnd, error);
}

bool PlaytestScript::running() { return R().active; }

void PlaytestScript::Stop() {
  Runner& r = R();
  if (r.hook >= 0) Engine::RemoveHook(r.hook);
  r.hook = -1;
  if (r.sink >= 0) Log::RemoveSink(r.sink);
  r.sink = -1;
  r.active = false;
  if (&UrlOpener::Current() == &r.urls) UrlOpener::Install(nullptr);
  r.steps.clear();
  r.waitFrames = 0;
  r.waitingFor = nullptr;
}

GameObject* PlaytestScript::FindPath(const std::string& path) {
  if (GameObject* go = GameObject::Find(path)) return go;
  std::string_view p = path;
  size_t slash = p.find('/');
  std::string_view first = p.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
  for (GameObject* root : Engine::roots())
    if (root)
      if (GameObject* g = FindBelow(root->transform(), first, rest)) return g;
  return nullptr;
}

std::vector<std::string> PlaytestScript::DumpUI() {
  std::vector<std::string> out;
  Canvas::ForceUpdateCanvases();
  std::function<void(Transform&)> visit = [&](Transform& t) {
    GameObject* go = t.gameObject();
    std::string line = PathOf(t);
    if (go->GetComponent<RectTransform>() || go->GetComponent<Canvas>()) {
      UINode n = RectTransform::Compute(t);
      Rect s = n.screen();
      const float k = n.canvas ? n.canvas->ComputeScaleFactor() : 1.0f;
      line += fmt::format(" [{:.0f}, {:.0f}, {:.0f}x{:.0f}]", s.x / k, s.y / k, s.width / k,
                          s.height / k);
    }
    line += go->activeInHierarchy() ? " active" : " inactive";
    if (auto* text = go->GetComponent<Text>()) {
      std::string shown;
      for (char ch : text->text) shown += ch == '\n' ? std::string("\\n") : std::string(1, ch);
      line += fmt::format(" \"{}\"", shown);
    }
    out.push_back(std::move(line));
    for (Transform* c : t.children()) visit(*c);
  };
  for (GameObject* root : Engine::roots())
    if (root && root->GetComponent<Canvas>()) visit(root->transform());
  return out;
}

}  // namespace vd
