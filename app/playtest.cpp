/*
 * Plays a text script against the running game. StartText parses all lines against the kCommands
 * table before anything runs, then hooks Tick to the end of each frame. Tick serves a pending wait
 * first, then one queued step, and otherwise runs commands until a handler answers false, meaning
 * that it needs more frames or has ended the script. Handlers, waits, steps and death counts share
 * the one Runner behind R(), so one script runs at a time. Failures pass through Fail, which stops
 * the script and quits with code 1; Stop takes the hook, the log sink and the address recorder out
 * again.
 */
#include "playtest.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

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
#include "touch_monkey.h"
#include "ui/game_scene.h"
#include "worlds/world_manager.h"

namespace vd {
namespace {

struct CommandSpec;

// One parsed script line. The arguments stay text and keep a fixed order, numbers, then path, then
// final text, and handlers index them by it: "wait-for 5 A/B" gives args[0] = "5" and args[1] =
// "A/B". spec points into the constant table, so it stays valid as long as the program runs.
struct Command {
  int line = 0;
  std::string name;
  std::vector<std::string> args;
  const CommandSpec* spec = nullptr;
};

// How a command's last argument, the rest of its line, is read.
enum class TextArgument { None, Required, MayBeEmpty };

// One row of the command table: the arguments a line must have, what the
// command does, and its entry in the list at the top of playtest.h.
struct CommandSpec {
  const char* name = "";
  int numbers = 0;                         // leading numeric arguments
  bool negatives = false;                  // whether those may be below zero
  bool path = false;                       // then a path argument
  TextArgument text = TextArgument::None;  // then a final text argument (rest of the line)
  // Runs the command; false when it needs more frames (steps or a wait).
  bool (*run)(const Command&) = nullptr;
  // The command with its arguments, and what it does (lines split by '\n').
  const char* usage = "";
  const char* about = "";
  // A further check of a parsed line, before the script starts.
  bool (*check)(const Command&, std::string& error) = nullptr;
};

// The main scene's panels by root name, for open-panel: a panel that no
// button on screen opens is still reached the way its button would.
struct PanelOperation {
  const char* name;
  void (GameScene::*open)();
};
// RunOpenPanel matches its argument against these names and calls the member function beside it.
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
  // Answers true as a successful opening would, so the game goes on as if a browser had taken the
  // address.
  bool OpenURL(std::string_view url, std::string*) override {
    asked.emplace_back(url);
    return true;
  }
};

// Turns a backslash followed by n into a line break and a doubled backslash into one. Pairs are
// taken from the left, so two backslashes and an n give a backslash and an n, not a line break.
// Any other backslash, one at the very end included, stays as it is.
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

// Accepts the whole text as one finite number or fails, so "5s", "inf" and an empty word are
// refused.
bool ParseFloat(const std::string& s, float& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// Splits off the next space-separated word of `rest`.
std::string NextWord(std::string_view& rest) {
  // Blanks in front of the word are dropped and those behind it stay in rest for the next call. An
  // empty result means that no word was left.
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
  // Splits at each plus sign and returns at least one name. After the last plus the count passed
  // to substr is huge, which takes the rest of the text.
  std::vector<std::string> keys;
  size_t from = 0;
  while (true) {
    const size_t plus = text.find('+', from);
    keys.push_back(text.substr(from, plus - from));
    if (plus == std::string::npos) return keys;
    from = plus + 1;
  }
}

// The state of the running script. waitingFor points into commands, so the list must not change
// during a wait; StartText calls Stop, which drops the pointer, before it clears the list. A hook
// or sink of -1 means that none is registered.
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
// The single Runner lives in a static and never moves, which matters because the address of its
// urls member is handed to UrlOpener.
Runner& R() {
  static Runner r;
  return r;
}

// Scripts give coordinates in the reference resolution, and each axis is scaled on its own to the
// real screen. On a screen half the reference width, x = 300 becomes 150.
Vector2 FromReference(float x, float y) {
  return {x * Screen::width() / static_cast<float>(Screen::kReferenceWidth),
          y * Screen::height() / static_cast<float>(Screen::kReferenceHeight)};
}

// Reports the script line and ends the run, but returns to its caller, which must then leave
// without doing more. Handlers write this as "return Fail(...), false". Stop keeps the command
// list, so c is still valid afterwards.
void Fail(const Command& c, const std::string& why) {
  std::fprintf(stderr, "script %s:%d: %s: %s\n", R().name.c_str(), c.line, c.name.c_str(),
               why.c_str());
  std::fflush(stderr);
  PlaytestScript::Stop();
  Application::Quit(1);
}

// Fingers down at `from`, moved over `frames` frames to `to`, then lifted.
void QueueFingers(const std::vector<Vector2>& from, const std::vector<Vector2>& to, int frames) {
  // Both lists need the same length, and a finger's position in them is its touch id. The call
  // queues frames + 3 steps: down, the moves, up and one empty frame. With 0 frames the finger
  // goes down in one step and up in the next, which makes a tap.
  Runner& r = R();
  r.steps.push_back([from] {
    for (size_t i = 0; i < from.size(); ++i)
      Input::FeedTouch(static_cast<int>(i), TouchPhase::Began, from[i]);
  });
  for (int f = 1; f <= frames; ++f) {
    // t runs from 1/frames to exactly 1, so the last move lands on the target. A drag of half a
    // second has 30 moves, the first at 1/30 of the way.
    const float t = static_cast<float>(f) / static_cast<float>(frames);
    r.steps.push_back([from, to, t] {
      for (size_t i = 0; i < from.size(); ++i) {
        Vector2 p = from[i] + (to[i] - from[i]) * t;
        // A finger that ends where it began is reported as stationary, so a long press sends no
        // moves.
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

// The object's own text comes first, then the first one found below it, inactive children
// included. An object without any text reads as empty.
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

// Searches depth first for an object named first, then looks up rest below it. When rest is not
// there the search goes on, so an object of the same name elsewhere can still match. Objects about
// to be destroyed are passed over as a starting point.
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
  // A log sink that recognises the simulation's messages by their exact wording, so a change to
  // those messages must be repeated here. One death may log several lines, and each has its own
  // counter.
  Runner& r = R();
  for (const SpeciesTraits& s : kSpecies) {
    const std::string name(s.name);
    const size_t i = static_cast<size_t>(SpeciesIndex(s.type));
    if (line == name + "生物死亡了！") ++r.died[i];
    // rfind from position 0 tests for a beginning: this message goes on after the words compared,
    // while the other two are compared whole.
    if (line.rfind(name + "生物因寿命到期而死亡", 0) == 0) ++r.aged[i];
    if (line == "红色生物成功猎杀了" + name + "生物！") ++r.killed[i];
  }
}

// A figure as the simulation itself counts it, by name (expect-figure).
std::optional<uint64_t> SimulationFigure(const std::string& name) {
  // Tries the registry's figures first, then the food chain's totals, the followed creature, the
  // seed and last the death counts. An unknown name, or a figure whose source does not exist at
  // the moment, gives no value.
  const Runner& r = R();
  const CreatureManager* registry = CreatureManager::Instance();
  // The registry's statistics text, as the HUD's details panel shows it.
  std::vector<uint64_t> stats;
  if (registry) {
    // Each line of the statistics ends in its number, so what follows the last space is read.
    std::istringstream lines(registry->GetStatsText());
    std::string line;
    while (std::getline(lines, line)) stats.push_back(std::stoull(line.substr(line.rfind(' ') + 1)));
  }
  if (stats.size() == 8) {
    // The names stand in the order of the lines in the statistics text. If a line is added there,
    // the count of eight no longer fits and none of these names is answered from it.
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
    // With nothing selected there is no number to compare, which is different from a number of 0.
    if (!c) return std::nullopt;
    return c->gameObject()->handle().index;
  }
  if (name == "seed") {
    const WorldManager* worlds = WorldManager::Instance();
    return worlds ? worlds->PlaySeed() : std::nullopt;
  }
  // deaths, aged, killed, starved: of one species ("killed-green") or all.
  const size_t dash = name.find('-');
  // Names such as "red-eggs" and "eggs-eaten" also hold a dash, so they have to be answered above
  // before this split. "killed-green" gives "killed" and "green"; without a dash the whole name is
  // kept.
  const std::string what = name.substr(0, dash);
  auto of = [&](size_t i) -> std::optional<uint64_t> {
    if (what == "deaths") return r.died[i];
    if (what == "aged") return r.aged[i];
    if (what == "killed") return r.killed[i];
    // What remains after age and kills: 10 deaths with 3 of age and 2 kills leave 5. The unsigned
    // subtraction relies on every death of age and every kill also logging the general death line.
    if (what == "starved") return r.died[i] - r.aged[i] - r.killed[i];
    return std::nullopt;
  };
  if (dash == std::string::npos) {
    uint64_t sum = 0;
    // Without a species the three counts are added up; an unknown name already ends at the first
    // of them.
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
  // Counts runs of digits, so signs, points and separators split numbers: "20x20" holds two, and
  // "1,000" reads as 1 and 0. An index of 0 matches nothing, and a run too long for 64 bits gives
  // no value.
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

// Ignores the parse result because ParseLine has already checked the leading numbers. i must
// therefore be below the command's count of numbers.
float Num(const Command& c, size_t i) {
  float v = 0;
  ParseFloat(c.args[i], v);
  return v;
}

// The handlers: each runs one command and answers false when it needs more
// frames (steps or a wait).

bool RunWait(const Command& c) {
  // Half a second becomes 30 frames. A time that rounds to 0 frames, such as 0.008 seconds, does
  // not wait at all, and the next command runs in the same frame.
  Runner& r = R();
  r.waitFrames = std::llround(Num(c, 0) * 60.0);
  return r.waitFrames == 0;
}

bool RunFrames(const Command& c) {
  Runner& r = R();
  r.waitFrames = std::llround(Num(c, 0));
  return r.waitFrames == 0;
}

// An object that is already there costs no frame. Otherwise Tick looks again after each frame;
// even with 0 seconds it looks once more before it fails.
bool RunWaitFor(const Command& c) {
  Runner& r = R();
  GameObject* go = PlaytestScript::FindPath(c.args[1]);
  if (go && go->activeInHierarchy()) return true;
  r.waitingFor = &c;
  r.waitForFrames = std::llround(Num(c, 0) * 60.0);
  return false;
}

bool RunExpectMissing(const Command& c) {
  if (PlaytestScript::FindPath(c.args[0]))
    return Fail(c, fmt::format("'{}' exists", c.args[0])), false;
  return true;
}

// Accepts the click only if a real finger could make it: the object has to exist, be active, be a
// UI element and be the one hit at its centre. The press then goes through the ordinary touch
// input and not straight to the button.
bool RunClick(const Command& c) {
  GameObject* go = PlaytestScript::FindPath(c.args[0]);
  if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[0])), false;
  if (!go->activeInHierarchy()) return Fail(c, fmt::format("'{}' is inactive", c.args[0])), false;
  auto* rt = go->GetComponent<RectTransform>();
  if (!rt) return Fail(c, fmt::format("'{}' is not a UI element", c.args[0])), false;
  if (!EventSystem::current()) return Fail(c, "there is no event system"), false;
  // Changes made in this frame may not be laid out yet, so the layout is brought up to date before
  // the rectangle is read.
  Canvas::ForceUpdateCanvases();
  const Vector2 p = rt->screenRect().center();
  GameObject* hit = EventSystem::RaycastTop(p);
  // A hit on a child, such as a button's label, counts as a hit on the object. A hit on a parent
  // or an unrelated element counts as covered.
  if (!hit || !(hit == go || hit->transform().IsChildOf(&go->transform())))
    return Fail(c, fmt::format("'{}' is covered by '{}' at its centre", c.args[0],
                               hit ? PathOf(hit->transform()) : "nothing that takes presses")),
           false;
  QueueFingers({p}, {p}, 0);
  return false;
}

// Frames a finger is held for SECONDS.
int HeldFrames(float seconds) {
  return static_cast<int>(std::lround(seconds * 60));
}

bool RunTap(const Command& c) {
  const Vector2 p = FromReference(Num(c, 0), Num(c, 1));
  QueueFingers({p}, {p}, 0);
  return false;
}

bool RunLongpress(const Command& c) {
  const Vector2 p = FromReference(Num(c, 0), Num(c, 1));
  QueueFingers({p}, {p}, HeldFrames(Num(c, 2)));
  return false;
}

// Uses at least one move frame, because with none the finger would lift at the target without
// having been moved there.
bool RunDrag(const Command& c) {
  QueueFingers({FromReference(Num(c, 0), Num(c, 1))}, {FromReference(Num(c, 2), Num(c, 3))},
               std::max(1, HeldFrames(Num(c, 4))));
  return false;
}

bool RunPinch(const Command& c) {
  // The distances are halved because each finger takes one side. Around X = 500, from 400 to 100,
  // the fingers start at 300 and 700 and end at 450 and 550.
  const float x = Num(c, 0), y = Num(c, 1), d0 = Num(c, 2) / 2, d1 = Num(c, 3) / 2;
  QueueFingers({FromReference(x - d0, y), FromReference(x + d0, y)},
               {FromReference(x - d1, y), FromReference(x + d1, y)},
               std::max(1, HeldFrames(Num(c, 4))));
  return false;
}

// Runs while the script is parsed, so a misspelt key is reported before the game has been touched.
// RunKey can then rely on the names.
bool CheckKeys(const Command& c, std::string& error) {
  for (const std::string& k : KeyChord(c.args[0]))
    if (KeyCodeFromName(k) == KeyCode::None) {
      error = fmt::format("unknown key '{}'", k);
      return false;
    }
  return true;
}

// Feeds the presses in the order written and the releases in reverse: LeftControl down, D down, D
// up, LeftControl up. Tick runs the first queued step right after the handler, so presses and
// releases are both fed before the next frame; the empty step adds a frame before the next
// command.
bool RunKey(const Command& c) {
  Runner& r = R();
  std::vector<KeyCode> keys;
  for (const std::string& k : KeyChord(c.args[0])) keys.push_back(KeyCodeFromName(k));
  for (KeyCode k : keys) Input::FeedKey(k, true);
  r.steps.push_back([keys] {
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) Input::FeedKey(*k, false);
  });
  r.steps.push_back([] {});
  return false;
}

bool RunType(const Command& c) {
  Input::FeedText(c.args[0]);
  // Tick runs this empty step at once and then ends its turn, so the next command sees a frame
  // that has received the text.
  R().steps.push_back([] {});
  return false;
}

bool RunBackground(const Command& c) {
  // A phone's events now, and its way back later from the platform's timer:
  // in the background no game code runs to send it.
  bool sent = true;
  // PushEvent stands before sent in the condition, so the remaining events are still pushed after
  // one has been refused.
  for (Display::PlatformEvent e : Display::PhoneBackgroundEvents())
    sent = Display::PushEvent(e) && sent;
  // The way back is scheduled only when all events of the way out were accepted.
  if (!sent || !Display::PushEventsAfter(Num(c, 0), Display::PhoneForegroundEvents()))
    return Fail(c, "the platform's event queue refused the background events"), false;
  // The events are read before the next frame: the script goes on after it.
  R().steps.push_back([] {});
  return false;
}

bool RunConsole(const Command& c) {
  std::string why;
  if (!DebugCommands::Execute(c.args[0], &why)) return Fail(c, why), false;
  return true;
}

bool RunExpectSound(const Command& c) {
  // Short effects (a click, a bite) die away first: what is measured is
  // the steady sound.
  constexpr uint64_t kSettleFrames = 44100 * 2 / 5;
  // 44100 * 2 / 5 is 17640 sample frames, 0.4 seconds at 44100 a second.
  const std::optional<float> peak = AudioSystem::MeasureMixPeak(kSettleFrames);
  if (!peak) return Fail(c, "no sound device is mixing"), false;
  if (*peak < Num(c, 0) || *peak > Num(c, 1))
    return Fail(c, fmt::format("the mix peaks at {:.3f}", *peak)), false;
  std::printf("mix peak %.3f\n", *peak);
  std::fflush(stdout);
  return true;
}

bool RunExpectTrack(const Command& c) {
  AudioManager* audio = AudioManager::Instance();
  if (!audio) return Fail(c, "there is no AudioManager"), false;
  if (audio->currentTrack() != std::lround(Num(c, 0)))
    return Fail(c, fmt::format("the music channel holds track {}", audio->currentTrack())), false;
  return true;
}

// The object at the command's first argument, active or not; null (the run
// failed) when there is none.
GameObject* ExpectedObject(const Command& c) {
  // Fail has already reported a missing object, so callers just return false on null.
  GameObject* go = PlaytestScript::FindPath(c.args[0]);
  if (!go) Fail(c, fmt::format("no object at '{}'", c.args[0]));
  return go;
}

bool RunExpectExists(const Command& c) {
  return ExpectedObject(c) != nullptr;
}

bool RunExpectActive(const Command& c) {
  GameObject* go = ExpectedObject(c);
  if (!go) return false;
  if (!go->activeInHierarchy()) return Fail(c, fmt::format("'{}' is inactive", c.args[0])), false;
  return true;
}

bool RunExpectInactive(const Command& c) {
  GameObject* go = ExpectedObject(c);
  if (!go) return false;
  if (go->activeInHierarchy()) return Fail(c, fmt::format("'{}' is active", c.args[0])), false;
  return true;
}

// Compares the whole text exactly, after the script's escapes have been resolved. The expected
// text may be empty.
bool RunExpectText(const Command& c) {
  GameObject* go = ExpectedObject(c);
  if (!go) return false;
  std::string shown = TextOf(go);
  if (shown != c.args[1])
    return Fail(c, fmt::format("'{}' shows \"{}\", expected \"{}\"", c.args[0], shown, c.args[1])),
           false;
  return true;
}

bool RunExpectTextHas(const Command& c) {
  GameObject* go = ExpectedObject(c);
  if (!go) return false;
  const std::string shown = TextOf(go);
  if (shown.find(c.args[1]) == std::string::npos)
    return Fail(c, fmt::format("'{}' shows \"{}\", without \"{}\"", c.args[0], shown, c.args[1])),
           false;
  return true;
}

bool RunScreenshot(const Command& c) {
  if (!Graphics::SaveScreenshot(c.args[0]))
    return Fail(c, fmt::format("could not write '{}'", c.args[0])), false;
  return true;
}

bool RunDumpUI(const Command&) {
  for (const std::string& line : PlaytestScript::DumpUI()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  return true;
}

bool RunLog(const Command& c) {
  std::printf("%s\n", c.args[0].c_str());
  std::fflush(stdout);
  return true;
}

bool RunExpectUrl(const Command& c) {
  const Runner& r = R();
  // The list is cleared when a script starts, so addresses opened before that do not count.
  if (r.urls.asked.empty()) return Fail(c, "no web address was opened"), false;
  if (r.urls.asked.back() != c.args[0])
    return Fail(c, fmt::format("the last address opened was '{}'", r.urls.asked.back())), false;
  return true;
}

bool RunOpenPanel(const Command& c) {
  GameScene* scene = FindObjectOfType<GameScene>();
  if (!scene) return Fail(c, "no GameScene in the scene"), false;
  // The panel opens within this call, and the comma expression then answers true, so the next
  // command can look at it in the same frame.
  for (const PanelOperation& op : kPanelOperations)
    if (c.args[0] == op.name) return (scene->*op.open)(), true;
  return Fail(c, fmt::format("no panel '{}'", c.args[0])), false;
}

// The main camera; null (the run failed) when there is none.
Camera* ExpectedCamera(const Command& c) {
  Camera* cam = Camera::main();
  if (!cam) Fail(c, "there is no main camera");
  return cam;
}

bool RunMarkCamera(const Command& c) {
  Camera* cam = ExpectedCamera(c);
  if (!cam) return false;
  // StartText does not reset this position, so a script has to mark the camera before it measures
  // a movement.
  R().markedCamera = cam->transform().position();
  return true;
}

bool RunExpectCameraMoved(const Command& c) {
  Camera* cam = ExpectedCamera(c);
  if (!cam) return false;
  const Vector3 moved = cam->transform().position() - R().markedCamera;
  // Each axis is held to the tolerance on its own and z is ignored: with a tolerance of 0.5, being
  // off by 0.5 on both axes still passes.
  if (std::fabs(moved.x - Num(c, 0)) > Num(c, 2) || std::fabs(moved.y - Num(c, 1)) > Num(c, 2))
    return Fail(c, fmt::format("the camera moved by ({:.3f}, {:.3f})", moved.x, moved.y)), false;
  return true;
}

bool RunExpectZoom(const Command& c) {
  Camera* cam = ExpectedCamera(c);
  if (!cam) return false;
  const float size = cam->orthographicSize;
  // Both ends of the range are allowed values.
  if (size < Num(c, 0) || size > Num(c, 1))
    return Fail(c, fmt::format("the camera's size is {:.3f}", size)), false;
  return true;
}

// A finger on the creature CreatureOnScreen picks, held for `frames`.
bool PressCreature(const Command& c, int frames) {
  // The point is chosen once. The finger stays there for the whole press even if the creature
  // walks on. False is returned either way: the run has failed, or the queued steps need frames.
  std::optional<Vector2> p = CreatureOnScreen();
  if (!p) return Fail(c, "no living creature on the screen"), false;
  QueueFingers({*p}, {*p}, frames);
  return false;
}

bool RunTapCreature(const Command& c) {
  return PressCreature(c, 0);
}
bool RunLongpressCreature(const Command& c) {
  return PressCreature(c, HeldFrames(Num(c, 0)));
}

// One monkey gesture a turn, then frames for the game to answer it; the
// next gesture is chosen from what the screen shows after that.
void QueueMonkeyTurn(std::shared_ptr<TouchMonkey> monkey, std::shared_ptr<const std::vector<std::string>> until,
                     int left) {
  // A turn is a single step that queues its gesture, some rest frames and then the next turn, so
  // the queue never holds more than one turn ahead. The monkey and the names are shared pointers
  // because the steps run long after this function has returned.
  R().steps.push_back([monkey, until, left] {
    monkey->Observe();
    // Observing comes before this test, so the effect of the last gesture is still seen. With 3
    // steps there are four turns, and the last one just reports. An empty list of names never ends
    // the run early.
    if (left <= 0 || (!until->empty() && monkey->Reached(*until))) {
      std::printf("%s\n", monkey->Report().c_str());
      std::fflush(stdout);
      return;
    }
    using Kind = MonkeyGesture::Kind;
    const MonkeyGesture g = monkey->Next();
    Runner& r = R();
    switch (g.kind) {
      case Kind::Tap:
      case Kind::LongPress:
      case Kind::Drag:
        QueueFingers({g.from}, {g.to}, g.frames);
        break;
      case Kind::Pinch:
        // The second finger mirrors the first through the centre: with the centre at x = 500 and
        // the first finger at 400, it stands at 600.
        QueueFingers({g.from, g.centre * 2.0f - g.from}, {g.to, g.centre * 2.0f - g.to}, g.frames);
        break;
      case Kind::TapCreature:
      case Kind::LongPressCreature:
        // With no creature in view the turn makes no gesture but is still counted.
        if (std::optional<Vector2> p = CreatureOnScreen()) QueueFingers({*p}, {*p}, g.frames);
        break;
      case Kind::Text:
        Input::FeedText(g.text);
        break;
      case Kind::Back: {
        const KeyCode back = KeyCodeFromName("AC_Back");
        Input::FeedKey(back, true);
        // The release is a step of its own and so comes one frame after the press.
        r.steps.push_back([back] { Input::FeedKey(back, false); });
        break;
      }
      case Kind::Wait:
        for (int i = 0; i < g.frames; ++i) r.steps.push_back([] {});
        break;
    }
    for (int i = 0; i < 3; ++i) r.steps.push_back([] {});
    // Must come last: the steps run in order, and the next gesture is to be chosen after this one
    // and its three rest frames.
    QueueMonkeyTurn(monkey, until, left - 1);
  });
}

bool RunMonkey(const Command& c) {
  // The names share one text argument and are split at blanks here, so a name cannot contain a
  // blank. No names leaves the list empty.
  auto until = std::make_shared<std::vector<std::string>>();
  std::string_view rest = c.args[2];
  for (std::string name = NextWord(rest); !name.empty(); name = NextWord(rest)) until->push_back(name);
  QueueMonkeyTurn(std::make_shared<TouchMonkey>(static_cast<uint32_t>(Num(c, 0))), until,
                  static_cast<int>(std::lround(Num(c, 1))));
  return false;
}

// Reads the shown text and the simulation's figure within one call, with no frame between them, so
// neither can move on before the comparison.
bool RunExpectFigure(const Command& c) {
  GameObject* go = PlaytestScript::FindPath(c.args[1]);
  if (!go) return Fail(c, fmt::format("no object at '{}'", c.args[1])), false;
  const std::string shown = TextOf(go);
  const std::optional<uint64_t> number = NumberIn(shown, static_cast<int>(Num(c, 0)));
  if (!number)
    return Fail(c, fmt::format("'{}' shows \"{}\", which has no number {}", c.args[1], shown,
                               c.args[0])),
           false;
  const std::optional<uint64_t> figure = SimulationFigure(c.args[2]);
  if (!figure)
    return Fail(c, fmt::format("the simulation has no figure '{}' now", c.args[2])), false;
  if (*number != *figure)
    return Fail(c, fmt::format("'{}' shows {} (\"{}\"), the simulation counts {} for {}", c.args[1],
                               *number, shown, *figure, c.args[2])),
           false;
  return true;
}

bool RunQuit(const Command&) {
  // Stop leaves the script inactive, and the false below ends the loop in Tick, so commands after
  // a quit never run.
  PlaytestScript::Stop();
  Application::Quit(0);
  return false;
}

// Every command, in the order of the list in playtest.h.
constexpr CommandSpec kCommands[] = {
    {.name = "wait",
     .numbers = 1,
     .run = RunWait,
     .usage = "wait SECONDS",
     .about = "unscaled seconds of frames"},
    {.name = "wait-for",
     .numbers = 1,
     .path = true,
     .run = RunWaitFor,
     .usage = "wait-for SECONDS PATH",
     .about = "frames until an active object is at PATH;\n"
              "fails when none is there after SECONDS"},
    {.name = "frames", .numbers = 1, .run = RunFrames, .usage = "frames N", .about = "N frames"},
    {.name = "click",
     .path = true,
     .run = RunClick,
     .usage = "click PATH",
     .about = "a finger tap at the centre of the object"},
    {.name = "tap",
     .numbers = 2,
     .negatives = true,
     .run = RunTap,
     .usage = "tap X Y",
     .about = "a finger tap at (X, Y)"},
    {.name = "longpress",
     .numbers = 3,
     .run = RunLongpress,
     .usage = "longpress X Y SECONDS",
     .about = "a finger held at (X, Y)"},
    {.name = "drag",
     .numbers = 5,
     .negatives = true,
     .run = RunDrag,
     .usage = "drag X1 Y1 X2 Y2 SECONDS",
     .about = "a finger moved from (X1, Y1) to (X2, Y2)"},
    {.name = "pinch",
     .numbers = 5,
     .run = RunPinch,
     .usage = "pinch X Y FROM_DISTANCE TO_DISTANCE SECONDS",
     .about = "two fingers either side of (X, Y), moved\n"
              "from one distance apart to the other"},
    {.name = "key",
     .text = TextArgument::Required,
     .run = RunKey,
     .usage = "key NAME",
     .about =
         "press and release (KeyCodeFromName names);\n\"LeftControl+D\" holds the keys together",
     .check = CheckKeys},
    {.name = "type",
     .text = TextArgument::Required,
     .run = RunType,
     .usage = "type TEXT",
     .about = "text typed as on a keyboard"},
    {.name = "expect-exists",
     .path = true,
     .run = RunExpectExists,
     .usage = "expect-exists PATH",
     .about = "an object is at PATH, active or not"},
    {.name = "expect-active",
     .path = true,
     .run = RunExpectActive,
     .usage = "expect-active PATH",
     .about = "the object at PATH is active"},
    {.name = "expect-inactive",
     .path = true,
     .run = RunExpectInactive,
     .usage = "expect-inactive PATH",
     .about = "the object at PATH is inactive"},
    {.name = "expect-missing",
     .path = true,
     .run = RunExpectMissing,
     .usage = "expect-missing PATH",
     .about = "nothing at PATH (objects being destroyed\n"
              "count as gone)"},
    {.name = "expect-text",
     .path = true,
     .text = TextArgument::MayBeEmpty,
     .run = RunExpectText,
     .usage = "expect-text PATH TEXT",
     .about = "the object's text or its first text child's"},
    {.name = "expect-text-has",
     .path = true,
     .text = TextArgument::Required,
     .run = RunExpectTextHas,
     .usage = "expect-text-has PATH TEXT",
     .about = "that text holds TEXT"},
    {.name = "screenshot",
     .text = TextArgument::Required,
     .run = RunScreenshot,
     .usage = "screenshot FILE",
     .about = "the frame on the screen, as a PNG"},
    {.name = "dump-ui",
     .run = RunDumpUI,
     .usage = "dump-ui",
     .about = "every UI element: path, rect, activity, text"},
    {.name = "expect-url",
     .text = TextArgument::Required,
     .run = RunExpectUrl,
     .usage = "expect-url TEXT",
     .about = "the last web address the game asked to\n"
              "open was TEXT (a scripted run only records\n"
              "them; no browser opens)"},
    {.name = "open-panel",
     .text = TextArgument::Required,
     .run = RunOpenPanel,
     .usage = "open-panel NAME",
     .about = "the main scene's open operation of the panel\n"
              "whose root is NAME (\"RandomEventsPanel\")"},
    {.name = "mark-camera",
     .run = RunMarkCamera,
     .usage = "mark-camera",
     .about = "remembers the camera's position"},
    {.name = "expect-camera-moved",
     .numbers = 3,
     .negatives = true,
     .run = RunExpectCameraMoved,
     .usage = "expect-camera-moved DX DY TOLERANCE",
     .about = "the camera moved by (DX, DY) world units\n"
              "since mark-camera, within TOLERANCE"},
    {.name = "expect-zoom",
     .numbers = 2,
     .run = RunExpectZoom,
     .usage = "expect-zoom MIN MAX",
     .about = "the camera's orthographic size is in range"},
    {.name = "tap-creature",
     .run = RunTapCreature,
     .usage = "tap-creature",
     .about = "a tap on the living creature nearest the\n"
              "screen's centre that no UI element covers\n"
              "(fails when none is shown)"},
    {.name = "longpress-creature",
     .numbers = 1,
     .run = RunLongpressCreature,
     .usage = "longpress-creature SECONDS",
     .about = "the same finger, held for SECONDS"},
    {.name = "monkey",
     .numbers = 2,
     .text = TextArgument::MayBeEmpty,
     .run = RunMonkey,
     .usage = "monkey SEED STEPS NAMES",
     .about = "up to STEPS gestures of a seeded touch-only\n"
              "player (touch_monkey.h): mostly taps on\n"
              "reachable controls, those never pressed\n"
              "first, and free taps, holds, drags, pinches,\n"
              "creature taps, text and back keys that do not\n"
              "quit; it stops early once every one of the\n"
              "space-separated NAMES (may be none) has been\n"
              "seen open as a panel or pressed as a control,\n"
              "then prints what it opened and pressed"},
    {.name = "console",
     .text = TextArgument::Required,
     .run = RunConsole,
     .usage = "console LINE",
     .about = "a developer console command\n"
              "(\"DebugCommands.AddDNA(50)\"); fails when\n"
              "the line does not run"},
    {.name = "expect-sound",
     .numbers = 2,
     .run = RunExpectSound,
     .usage = "expect-sound MIN MAX",
     .about = "the peak of what the mixer plays over a\n"
              "tenth of a second (real time) is in range,\n"
              "after 0.4 s for short effects to die away"},
    {.name = "expect-track",
     .numbers = 1,
     .run = RunExpectTrack,
     .usage = "expect-track N",
     .about = "the music channel holds track N"},
    {.name = "expect-figure",
     .numbers = 1,
     .path = true,
     .text = TextArgument::Required,
     .run = RunExpectFigure,
     .usage = "expect-figure N PATH NAME",
     .about = "the N-th (from 1) whole number in the text\n"
              "at PATH is the simulation's own figure NAME:\n"
              "red, green, yellow, trees, fruit, eggs,\n"
              "red-eggs ... (the details panel's counts),\n"
              "kills, eggs-eaten, hatched (the food chain's\n"
              "totals), deaths, aged, killed, starved, each\n"
              "also of one species (\"killed-green\"; from\n"
              "the death lines logged since the script\n"
              "started), followed (the selected creature's\n"
              "number), seed (the world's play seed)"},
    {.name = "background",
     .numbers = 1,
     .run = RunBackground,
     .usage = "background SECONDS",
     .about = "the app goes to the background with a\n"
              "phone's events (focus lost, minimised, will\n"
              "and did enter background) and comes back\n"
              "with the foreground ones after SECONDS of\n"
              "real time; no frame runs meanwhile"},
    {.name = "log",
     .text = TextArgument::MayBeEmpty,
     .run = RunLog,
     .usage = "log TEXT",
     .about = "TEXT on the standard output"},
    {.name = "quit", .run = RunQuit, .usage = "quit", .about = "ends the run with exit code 0"},
};

// A usage line shows the row's arguments in order: a word per number, PATH
// for the path, one word for the text.
constexpr bool UsageMatches(const CommandSpec& c) {
  // Reads the usage line word by word: "wait-for SECONDS PATH" must give the name, one word for
  // its single number, then PATH and nothing more. A leftover or missing word means that the row's
  // counts and its usage disagree.
  std::string_view rest = c.usage;
  auto next = [&rest] {
    const size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return word;
  };
  if (next() != c.name) return false;
  for (int i = 0; i < c.numbers; ++i) {
    const std::string_view w = next();
    if (w.empty() || w == "PATH") return false;
  }
  if (c.path && next() != "PATH") return false;
  if (c.text != TextArgument::None && next().empty()) return false;
  return rest.empty();
}
// Checks all rows at compile time, so a row whose usage does not fit its arguments stops the
// build.
static_assert([] {
  for (const CommandSpec& c : kCommands)
    if (!UsageMatches(c)) return false;
  return true;
}());

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& s : kCommands)
    if (name == s.name) return &s;
  return nullptr;
}

// Checks one line and fills cmd, reading numbers, path and text in that order. The command's own
// check comes last, when all arguments are in place.
bool ParseLine(std::string_view line, int number, Command& cmd, std::string& error) {
  std::string_view rest = line;
  cmd.line = number;
  cmd.name = NextWord(rest);
  const CommandSpec* spec = FindCommand(cmd.name);
  if (!spec) {
    error = fmt::format("unknown command '{}'", cmd.name);
    return false;
  }
  cmd.spec = spec;
  for (int i = 0; i < spec->numbers; ++i) {
    std::string w = NextWord(rest);
    float v;
    // A missing number is an empty word, which ParseFloat refuses too. v is looked at only after a
    // successful parse.
    if (!ParseFloat(w, v) || (v < 0 && !spec->negatives)) {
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
    // The escapes are resolved after the word has been split off. There is none for a blank, so a
    // path cannot contain one.
    cmd.args.push_back(Unescape(w));
  }
  if (spec->text != TextArgument::None) {
    size_t b = rest.find_first_not_of(" \t");
    std::string_view t = b == std::string_view::npos ? std::string_view{} : rest.substr(b);
    // Trimming comes before the escapes are resolved, so a line break written as an escape at the
    // end of the text survives.
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
      t.remove_suffix(1);
    if (t.empty() && spec->text == TextArgument::Required) {
      error = fmt::format("'{}' needs an argument", cmd.name);
      return false;
    }
    cmd.args.push_back(Unescape(t));
  } else if (!NextWord(rest).empty()) {
    error = fmt::format("too many arguments for '{}'", cmd.name);
    return false;
  }
  return !spec->check || spec->check(cmd, error);
}

// Called once after each frame. A wait comes before steps and steps before commands, so a command
// never starts while an earlier one is still being played out.
void Tick() {
  Runner& r = R();
  if (!r.active) return;
  if (r.waitingFor) {
    const Command& c = *r.waitingFor;
    GameObject* go = PlaytestScript::FindPath(c.args[1]);
    if (!go || !go->activeInHierarchy()) {
      // Each frame without the object uses up one count: a limit of 2 seconds is 120 looks, and
      // the last of them fails the script.
      if (--r.waitForFrames > 0) return;
      r.waitingFor = nullptr;
      Fail(c, fmt::format("'{}' did not appear within {} s", c.args[1], c.args[0]));
      return;
    }
    r.waitingFor = nullptr;
  }
  if (r.waitFrames > 0) {
    // The frame that brings the count to 0 goes on below, so "frames 1" lets exactly one frame
    // pass before the next command.
    --r.waitFrames;
    if (r.waitFrames > 0) return;
  }
  if (!r.steps.empty()) {
    // The step is taken out of the queue before it runs, because it may queue further steps or
    // stop the script, and Stop clears the queue.
    auto step = std::move(r.steps.front());
    r.steps.pop_front();
    step();
    return;
  }
  while (r.active && r.next < r.commands.size()) {
    const Command& c = r.commands[r.next++];
    // False ends this frame's turn. After a failure or a quit the script is no longer active, so
    // no step is taken from the queue.
    if (!c.spec->run(c)) {
      // Steps queued by the command run from this frame on.
      if (r.active && !r.steps.empty()) {
        auto step = std::move(r.steps.front());
        r.steps.pop_front();
        step();
      }
      return;
    }
  }
  // Reached when the last command is done and nothing is pending. A script without commands ends
  // here after its first frame.
  if (r.active && r.next >= r.commands.size() && r.steps.empty() && r.waitFrames == 0) {
    const bool quit = r.quitAtEnd;
    PlaytestScript::Stop();
    if (quit) Application::Quit(0);
  }
}

}  // namespace

bool PlaytestScript::StartText(const std::string& text, const std::string& name, bool quitAtEnd,
                               std::string* error) {
  // Ends a script that is still running first, since its pending wait points into the list that is
  // cleared next. This happens even if the new text then fails to parse.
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
    // Blank lines and lines starting with # are skipped but have been counted, so the line numbers
    // in messages match the script's text.
    if (b == std::string_view::npos || v[b] == '#') continue;
    Command c;
    std::string why;
    if (!ParseLine(v.substr(b), number, c, why)) {
      if (error) *error = fmt::format("script {}:{}: {}", name, number, why);
      // Nothing has been installed at this point, so dropping the parsed lines is all the cleaning
      // up that a bad line needs.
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
  // The counts are reset before the sink is added, so they hold the deaths logged from here on.
  r.died = r.aged = r.killed = {};
  r.sink = Log::AddSink(CountDeathLine);
  r.active = true;
  r.hook = Engine::AddPostFrameHook(Tick);
  return true;
}

// A file that cannot be opened is reported before StartText is called, so a script already running
// goes on. The path doubles as the script's name in messages.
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

std::string PlaytestScript::CommandList() {
  // Descriptions start in this column; a longer usage line has its
  // description below it.
  constexpr size_t kColumn = 31;
  std::string out;
  for (const CommandSpec& c : kCommands) {
    std::string line = fmt::format("  {}", c.usage);
    // A usage line that reaches the column is printed alone and its description starts below it,
    // as for pinch. A shorter one shares its line and keeps at least one blank before the
    // description.
    if (line.size() >= kColumn) {
      out += line + '\n';
      line.clear();
    }
    std::string_view about = c.about;
    while (!about.empty()) {
      const size_t end = about.find('\n');
      line.resize(kColumn, ' ');
      line += about.substr(0, end);
      out += line + '\n';
      line.clear();
      about = end == std::string_view::npos ? std::string_view{} : about.substr(end + 1);
    }
    if (!line.empty()) out += line + '\n';
  }
  return out;
}

bool PlaytestScript::running() { return R().active; }

// Can be called at any time and more than once, because each id is set to -1 after its removal. It
// also runs from inside Tick, when a script fails, quits or ends, so the hook is removed while it
// is being executed.
void PlaytestScript::Stop() {
  Runner& r = R();
  if (r.hook >= 0) Engine::RemoveHook(r.hook);
  r.hook = -1;
  if (r.sink >= 0) Log::RemoveSink(r.sink);
  r.sink = -1;
  r.active = false;
  // The default is restored only if the recorder is still the opener in use; one installed by
  // someone else in the meantime stays.
  if (&UrlOpener::Current() == &r.urls) UrlOpener::Install(nullptr);
  r.steps.clear();
  r.waitFrames = 0;
  r.waitingFor = nullptr;
}

// Asks the engine's own lookup first, then walks the tree below every root. The walk does not look
// at activity, so inactive objects are found as well. "A/B/C" is searched as an object A anywhere
// with "B/C" below it.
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
  // Lists a parent before its children. It is a std::function held by reference because it has to
  // call itself.
  std::function<void(Transform&)> visit = [&](Transform& t) {
    GameObject* go = t.gameObject();
    std::string line = PathOf(t);
    if (go->GetComponent<RectTransform>() || go->GetComponent<Canvas>()) {
      UINode n = RectTransform::Compute(t);
      Rect s = n.screen();
      // Dividing by the canvas scale turns pixels into canvas units: at a factor of 0.5, a width
      // of 100 pixels is printed as 200. Elements without a canvas keep their pixel values.
      const float k = n.canvas ? n.canvas->ComputeScaleFactor() : 1.0f;
      line += fmt::format(" [{:.0f}, {:.0f}, {:.0f}x{:.0f}]", s.x / k, s.y / k, s.width / k,
                          s.height / k);
    }
    line += go->activeInHierarchy() ? " active" : " inactive";
    if (auto* text = go->GetComponent<Text>()) {
      std::string shown;
      // Line breaks are written as a backslash and n, the form that expect-text reads, so each
      // element stays on one line.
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
