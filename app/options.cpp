/*
 * Turns the command line into an Options value by way of one table. Each row holds an option's
 * name, the name of its argument if it takes one, its help text and a function that checks the
 * value and stores it. ParseOptions looks every argument up in that table and UsageText prints
 * from it, so a new row is both parsed and documented; --help is handled apart in both. Parsing
 * stops at the first mistake and leaves the options before it applied, so callers must look at the
 * result before using them.
 */
#include "options.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "simulation/time_speed_controller.h"

namespace vd {
namespace {

// Every option is bounded by what a run can use: a value past its bound would
// only hang the start or eat the machine's memory (a run of "inf" seconds never
// ends, a hundred million creatures do not fit in memory), so it is refused.
constexpr double kMaxSeconds = 1e6;          // about 11.5 days of frames
constexpr int64_t kMaxFrames = 60'000'000;   // the same at 60 frames a second
constexpr double kMinStatsEvery = 1.0 / 60;  // one line a frame at the most
constexpr int kMaxCreatures = 50'000;        // per species: the largest world the scale report runs
constexpr int kMaxTrees = 1'000;

// A finite number in [lo, hi], the whole text and nothing else.
bool ParseNumber(const std::string& s, double& out, double lo, double hi) {
  if (s.empty() || s.size() > 64) return false;
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end check refuses trailing text such as "10s". from_chars also reads "inf" and "nan", and
  // a NaN would pass the range test below because both comparisons are false for it, so finiteness
  // is tested here.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return false;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Reads a whole number in [lo, hi] and leaves out untouched on failure. A number too large for T
// is an error and does not wrap, so 2^64 is refused as a seed; for an unsigned T a minus sign is
// not read at all.
template <typename T>
bool ParseInteger(const std::string& s, T& out, T lo, T hi) {
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
    return false;
  out = v;
  return true;
}

// Fills the optional only on success. An option that was not given stays empty and so differs from
// an explicit 0, which asks for none.
bool ParseCount(const std::string& s, std::optional<int>& out, int max) {
  int n = 0;
  if (!ParseInteger(s, n, 0, max)) return false;
  out = n;
  return true;
}

// One row of the option table. A row with an arg consumes the next argument; a flag's apply gets
// an empty string. apply returns false to refuse the value, and the message then ends in refusal
// if there is one.
struct OptionSpec {
  const char* name;
  const char* arg;  // nullptr: a flag
  const char* help;
  std::function<bool(Options&, const std::string&)> apply;
  const char* refusal = nullptr;  // why a value was refused, when "bad value" says too little
};

// The table is built on the first call and never changes afterwards, so ParseOptions can keep a
// pointer to a row.
const std::vector<OptionSpec>& Specs() {
  static const std::vector<OptionSpec> specs = {
      {"--headless", nullptr, "run without a window (offscreen rendering, dummy sound)",
       [](Options& o, const std::string&) { return o.app.headless = true; }},
      {"--seconds", "S", "run S seconds of unscaled time (60*S frames), then quit; 0 to 1e6",
       [](Options& o, const std::string& v) {
         double s;
         if (!ParseNumber(v, s, 0, kMaxSeconds)) return false;
         o.app.seconds = s;
         return true;
       }},
      {"--frames", "N", "run N logic frames, then quit; 0 to 60000000",
       [](Options& o, const std::string& v) {
         int64_t n;
         if (!ParseInteger<int64_t>(v, n, 0, kMaxFrames)) return false;
         o.app.frames = n;
         return true;
       }},
      {"--seed", "N",
       "seed the random number generator (0 to 2^64-1); every world of the run is played from it "
       "instead of its own seed",
       [](Options& o, const std::string& v) {
         uint64_t n;
         if (!ParseInteger<uint64_t>(v, n, 0, UINT64_MAX)) return false;
         o.app.seed = n;
         // Zero is a valid seed, so a separate flag records that one was given. The number goes
         // both to the application and to the world options.
         o.app.hasSeed = true;
         o.world.seed = n;
         return true;
       }},
      {"--data-dir", "DIR", "keep saves and settings in DIR",
       [](Options& o, const std::string& v) {
         o.app.dataDir = v;
         return !v.empty();
       }},
      {"--window", "WxH", "a window of W by H points, 64 to 16384 each (default: the largest 16:9 within 90 % of the "
       "screen, at least 1280x720); headless, a surface "
       "of W by H pixels (default 1920x1080)",
       [](Options& o, const std::string& v) {
         // Splits at the first x: "1280x720" gives "1280" and "720". With "1280x720x2" the second
         // part is "720x2", which the whole-text rule of ParseInteger refuses.
         size_t x = v.find_first_of("xX");
         if (x == std::string::npos) return false;
         int w = 0, h = 0;
         if (!ParseInteger(v.substr(0, x), w, 64, 16384) ||
             !ParseInteger(v.substr(x + 1), h, 64, 16384))
           return false;
         o.app.windowWidth = w;
         o.app.windowHeight = h;
         o.app.windowSizeGiven = true;
         return true;
       }},
      {"--safe-area", "L,T,R,B", "pixels at the left, top, right and bottom edges that a phone's cut-out or "
       "rounded corners cover, 0 to 4096 each: controls stay clear of them, the world still fills the screen",
       [](Options& o, const std::string& v) {
         int edge[4] = {0, 0, 0, 0};
         size_t start = 0;
         for (int i = 0; i < 4; ++i) {
           const size_t comma = v.find(',', start);
           // The first three numbers must be followed by a comma and the fourth must not be.
           // "1,2,3" fails at the third number for want of a comma, "1,2,3,4,5" at the fourth
           // because of one.
           if ((i < 3) == (comma == std::string::npos)) return false;
           // For the last number comma is npos; the count is then huge and substr stops at the end
           // of the text.
           if (!ParseInteger(v.substr(start, comma - start), edge[i], 0, 4096)) return false;
           start = comma + 1;
         }
         o.app.safeArea = {edge[0], edge[1], edge[2], edge[3]};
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
         // A folder or a missing file would run nothing and pass: refuse it here.
         std::error_code ec;
         // With the error code passed in, a path that cannot be examined counts as not a regular
         // file and throws nothing.
         if (v.empty() || !std::filesystem::is_regular_file(v, ec)) return false;
         o.script = v;
         return true;
       },
       "not a readable regular file"},
      {"--gallery", nullptr, "show the UI control gallery instead of the game",
       [](Options& o, const std::string&) { return o.gallery = true; }},
      {"--cheats", nullptr, "developer cheats: F1 shows the cheat window, Ctrl+D/N/M add diamonds and DNA",
       [](Options& o, const std::string&) { return o.cheats = true; }},
      // The world entered at launch spawns the numbers its world manager
      // picks; each of these replaces one of them.
      {"--red", "N", "red creatures to spawn, 0 to 50000 (default: the world's own number)",
       [](Options& o, const std::string& v) {
         return ParseCount(v, o.world.counts.red, kMaxCreatures);
       }},
      {"--green", "N", "green creatures to spawn, 0 to 50000 (default: the world's own number)",
       [](Options& o, const std::string& v) {
         return ParseCount(v, o.world.counts.green, kMaxCreatures);
       }},
      {"--yellow", "N", "yellow creatures to spawn, 0 to 50000 (default: the world's own number)",
       [](Options& o, const std::string& v) {
         return ParseCount(v, o.world.counts.yellow, kMaxCreatures);
       }},
      {"--trees", "N", "trees to spawn, 0 to 1000 (default: the world's own number)",
       [](Options& o, const std::string& v) {
         return ParseCount(v, o.world.counts.trees, kMaxTrees);
       }},
      {"--speed", "X", "the first world entered at start-up runs at speed X: 1, 2 or 4",
       [](Options& o, const std::string& v) {
         // Entry 0 of the speeds is not offered. What is stored is the index and not the speed,
         // and the comparison is by text, so "2.0" is refused even though "2" is accepted.
         for (size_t i = 1; i < TimeSpeedController::speedOptions.size(); ++i)
           if (v == fmt::format("{}", TimeSpeedController::speedOptions[i])) {
             o.world.speedIndex = static_cast<int32_t>(i);
             return true;
           }
         return false;
       },
       "not one of 1, 2, 4"},
      {"--every-skill", nullptr,
       "testing: the first world entered at start-up has every skill of the three trees, free",
       [](Options& o, const std::string&) { return o.world.everySkill = true; }},
      {"--stats-every", "S",
       "print the world statistics every S seconds of game time; 1/60 to 1e6",
       [](Options& o, const std::string& v) {
         return ParseNumber(v, o.world.statsEvery, kMinStatsEvery, kMaxSeconds);
       }},
      {"--frame-stats", nullptr,
       "print the step and draw times (p50, p99, max) and the slowest frames' causes at the end "
       "of the run, and every --stats-every period",
       [](Options& o, const std::string&) { return o.app.frameStats = true; }},
      {"--draw-every-frame", nullptr,
       "headless: draw every logic frame as a window would (the frame probe times it)",
       [](Options& o, const std::string&) { return o.app.drawEveryFrame = true; }},
      {"--log-level", "LEVEL", "the least important log lines shown: error, warning or info (default)",
       [](Options& o, const std::string& v) {
         if (v == "info") o.app.logLevel = LogLevel::Info;
         else if (v == "warning") o.app.logLevel = LogLevel::Warning;
         else if (v == "error") o.app.logLevel = LogLevel::Error;
         else return false;
         return true;
       }},
      {"--ads", "OUTCOME",
       "every rewarded video ends this way without a player: complete, skip, fail, or none "
       "(no ad ever loads)",
       [](Options& o, const std::string& v) {
         std::optional<AdOutcome> outcome = DesktopAdSdk::OutcomeFromName(v);
         // Player is the value that holds when the option is absent, so naming it is refused like
         // an unknown name.
         if (!outcome || *outcome == AdOutcome::Player) return false;
         o.ads = *outcome;
         return true;
       },
       "not one of complete, skip, fail, none"},
      {"--save-every-frame", nullptr,
       "testing: each frame add 1 to the account DNA, create or delete a scratch world and "
       "write both save files",
       [](Options& o, const std::string&) { return o.world.saveEveryFrame = true; }},
  };
  return specs;
}

}  // namespace

// Lists the table's rows in order, with the left part padded to 22 columns: "--seconds S" takes 11
// and gets 11 spaces. A left part of 22 or more would run into its help text, as nothing else
// separates them.
std::string UsageText() {
  std::string s = "usage: verdalis [options]\n";
  for (auto& spec : Specs()) {
    std::string left = spec.arg ? fmt::format("{} {}", spec.name, spec.arg) : spec.name;
    s += fmt::format("  {:<22}{}\n", left, spec.help);
  }
  s += fmt::format("  {:<22}{}\n", "--help", "show this text");
  return s;
}

// Goes through the arguments from left to right. An option given twice is applied twice, so the
// later value stands.
ParseResult ParseOptions(const std::vector<std::string>& args, Options& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Help ends the parsing at once, so mistakes after it go unnoticed while one before it is
    // reported first. As the value of the option before it, "--help" is taken as that value and
    // never gets here.
    if (a == "--help" || a == "-h") return {true, true, {}};
    const OptionSpec* spec = nullptr;
    for (auto& s : Specs())
      if (a == s.name) spec = &s;
    if (!spec) return {false, false, fmt::format("unknown option '{}'", a)};
    std::string value;
    if (spec->arg) {
      if (i + 1 >= args.size())
        return {false, false, fmt::format("option '{}' needs a value {}", a, spec->arg)};
      // The next argument is taken as it stands, even if it starts with dashes, and is skipped by
      // the loop.
      value = args[++i];
    }
    // The flags return the true they have just assigned, so a refusal comes from an option that
    // takes a value.
    if (!spec->apply(out, value)) {
      if (spec->refusal)
        return {false, false, fmt::format("'{}' for option '{}': {}", value, a, spec->refusal)};
      return {false, false, fmt::format("bad value '{}' for option '{}'", value, a)};
    }
  }
  return {};
}

}  // namespace vd
