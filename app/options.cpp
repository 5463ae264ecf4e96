#include "options.h"

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace vd {
namespace {

template <typename T>
bool ParseNumber(const std::string& s, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    try {
      size_t used = 0;
      out = static_cast<T>(std::stod(s, &used));
      return used == s.size() && out >= 0;
    } catch (...) {
      return false;
    }
  } else {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
  }
}

bool ParseCount(const std::string& s, std::optional<int>& out) {
  int n = 0;
  if (!ParseNumber(s, n) || n < 0) return false;
  out = n;
  return true;
}

struct OptionSpec {
  const char* name;
  const char* arg;  // nullptr: a flag
  const char* help;
  std::function<bool(Options&, const std::string&)> apply;
};

const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {"--headless", nullptr, "run without a window (offscreen rendering, dummy sound)",
       [](Options& o, const std::string&) { return o.app.headless = true; }},
      {"--seconds", "S", "run S seconds of unscaled time (60*S frames), then quit",
       [](Options& o, const std::string& v) {
         double s;
         if (!ParseNumber(v, s)) return false;
         o.app.seconds = s;
         return true;
       }},
      {"--frames", "N", "run N logic frames, then quit",
       [](Options& o, const std::string& v) {
         int64_t n;
         if (!ParseNumber(v, n) || n < 0) return false;
         o.app.frames = n;
         return true;
       }},
      {"--seed", "N", "seed the random number generator",
       [](Options& o, const std::string& v) {
         uint64_t n;
         if (!ParseNumber(v, n)) return false;
         o.app.seed = n;
         o.app.hasSeed = true;
         return true;
       }},
      {"--data-dir", "DIR", "keep saves and settings in DIR",
       [](Options& o, const std::string& v) {
         o.app.dataDir = v;
         return !v.empty();
       }},
      {"--window", "WxH", "open a window of W by H points (default 1280x720)",
       [](Options& o, const std::string& v) {
         size_t x = v.find_first_of("xX");
         if (x == std::string::npos) return false;
         int w = 0, h = 0;
         if (!ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h)) return false;
         if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
         o.app.windowWidth = w;
         o.app.windowHeight = h;
         return true;
       }},
      {"--touch", nullptr, "the mouse acts as a finger (touch testing on a desktop)",
       [](Options& o, const std::string&) { return o.app.touch = true; }},
      {"--screenshot", "FILE", "write the last frame to FILE (PNG) when the run ends",
       [](Options& o, const std::string& v) {
         o.app.screenshot = v;
         return !v.empty();
       }},
      {"--script", "FILE", "run the playtest commands in FILE against the game",
       [](Options& o, const std::string& v) {
         o.script = v;
         return !v.empty();
       }},
      {"--gallery", nullptr, "show the UI control gallery instead of the game",
       [](Options& o, const std::string&) { return o.gallery = true; }},
      // The world entered at launch spawns the numbers its world manager
      // picks; each of these replaces one of them.
      {"--red", "N", "red creatures to spawn (default: the world's own number)",
       [](Options& o, const std::string& v) { return ParseCount(v, o.world.counts.red); }},
      {"--green", "N", "green creatures to spawn (default: the world's own number)",
       [](Options& o, const std::string& v) { return ParseCount(v, o.world.counts.green); }},
      {"--yellow", "N", "yellow creatures to spawn (default: the world's own number)",
       [](Options& o, const std::string& v) { return ParseCount(v, o.world.counts.yellow); }},
      {"--trees", "N", "trees to spawn (default: the world's own number)",
       [](Options& o, const std::string& v) { return ParseCount(v, o.world.counts.trees); }},
      {"--stats-every", "S", "print the world statistics every S seconds of game time",
       [](Options& o, const std::string& v) {
         return ParseNumber(v, o.world.statsEvery) && o.world.statsEvery > 0;
       }},
      {"--save-every-frame", nullptr,
       "testing: each frame add 1 to the account DNA, create or delete a scratch world and "
       "write both save files",
       [](Options& o, const std::string&) { return o.world.saveEveryFrame = true; }},
  };
  return specs;
}

}  // namespace

std::string UsageText() {
  std::string s = "usage: verdalis [options]\n";
  for (auto& spec : Specs()) {
    std::string left = spec.arg ? fmt::format("{} {}", spec.name, spec.arg) : spec.name;
    s += fmt::format("  {:<22}{}\n", left, spec.help);
  }
  s += fmt::format("  {:<22}{}\n", "--help", "show this text");
  return s;
}

ParseResult ParseOptions(const std::vector<std::string>& args, Options& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") return {true, true, {}};
    const OptionSpec* spec = nullptr;
    for (auto& s : Specs())
      if (a == s.name) spec = &s;
    if (!spec) return {false, false, fmt::format("unknown option '{}'", a)};
    std::string value;
    if (spec->arg) {
      if (i + 1 >= args.size())
        return {false, false, fmt::format("option '{}' needs a value {}", a, spec->arg)};
      value = args[++i];
    }
    if (!spec->apply(out, value))
      return {false, false, fmt::format("bad value '{}' for option '{}'", value, a)};
  }
  return {};
}

}  // namespace vd
