// The engine's log: three levels, positional fmt formatting, pluggable sinks
// and subscribers for errors and exceptions.
//
// Sinks see every line; subscribers see errors and exceptions only (the crash
// log hangs off them). A subscriber that itself logs an error does not
// re-enter the subscribers: the nested line still reaches the sinks.
//
// A line cannot be forged: every control character in a message (a newline,
// a terminal's escape codes) reaches the console, the sinks and the crash
// log escaped ("\n", "\x1b"), so text read from a file or a link can never
// start a line of its own or retitle a terminal. Text from outside the game
// is passed through Log::Outside, which also cuts it to kOutsideTextLimit
// characters; a whole line is cut at kMaxLineBytes whatever it holds.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vd {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Exception = 3 };

class Log {
 public:
  using Sink = std::function<void(LogLevel, const std::string&)>;
  using Subscriber = std::function<void(LogLevel, const std::string& message,
                                        const std::string& detail)>;

  // Returns an id for RemoveSink / Unsubscribe.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
  static int Subscribe(Subscriber sub);
  static void Unsubscribe(int id);
  // The console sink (stderr) is on by default; tests and headless runs may
  // silence informational lines.
  static void SetConsoleLevel(LogLevel minLevel);

  static void Write(LogLevel level, const std::string& message, const std::string& detail = {});

  // Characters of outside text (a stored name, a link, an id) a line keeps.
  static constexpr size_t kOutsideTextLimit = 300;
  static constexpr size_t kMaxLineBytes = 8192;
  // `text` as a line may carry it: cut to kOutsideTextLimit characters (at a
  // character's boundary, saying how long it was), control characters
  // escaped.
  static std::string Outside(std::string_view text);
  // Control characters escaped; the rest as it is.
  static std::string Escaped(std::string_view text);

  // Whether a line of this level reaches anyone (the console, a sink or, for
  // errors, a subscriber). Lines nobody receives are not even formatted: the
  // simulation logs every bite, and formatting allocates.
  static bool Wants(LogLevel level);

  template <typename... Args>
  static void Info(fmt::format_string<Args...> f, Args&&... args) {
    if (!Wants(LogLevel::Info)) return;
    Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Warning(fmt::format_string<Args...> f, Args&&... args) {
    if (!Wants(LogLevel::Warning)) return;
    Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
  }
  template <typename... Args>
  static void Error(fmt::format_string<Args...> f, Args&&... args) {
    Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
  }
  // "message: what()", reported at exception level with what() as detail.
  static void Exception(std::string_view message, const std::exception& e);
};

// Collects log lines for a test; removes itself when it goes out of scope.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }
  // Listens again after a reset of the engine context dropped every sink; the
  // lines caught so far stay.
  void Resume();

 private:
  int id_;
  std::vector<Line> lines_;
};

}  // namespace vd
