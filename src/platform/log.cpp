/*
 * Turns each message into one bounded line free of control characters and hands it on in a fixed
 * order: stderr, the sinks, then the subscribers for errors and exceptions. The lists, the id
 * counter, the console level and the re-entry flag all live in the engine context, so a reset
 * there affects every caller. LogCapture is an ordinary sink that stores what it receives.
 */
#include "platform/log.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/engine_context_internal.h"

namespace vd {
namespace {

engine_detail::LogState& S() { return engine_detail::Ctx().log; }

const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "[info] ";
    case LogLevel::Warning: return "[warn] ";
    case LogLevel::Error: return "[error] ";
    default: return "[exception] ";
  }
}

// Sets `length` even when the answer is false, because Escaped advances by it. The bytes C2 9B
// give true with length 2; C2 at the end of the text gives false with length 1.
bool IsControl(std::string_view s, size_t i, size_t& length) {
  const auto c = static_cast<unsigned char>(s[i]);
  length = 1;
  if (c < 0x20 || c == 0x7f) return true;
  // C1 controls (U+0080 to U+009F, CSI among them) in UTF-8.
  if (c == 0xc2 && i + 1 < s.size()) {
    const auto n = static_cast<unsigned char>(s[i + 1]);
    if (n >= 0x80 && n <= 0x9f) {
      length = 2;
      return true;
    }
  }
  return false;
}

bool HasControl(std::string_view s) {
  size_t length = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (IsControl(s, i, length)) return true;
  return false;
}

// The console, the sinks and the crash log see the same safe line.
std::string SafeLine(const std::string& message) {
  // Escaping comes before the size check because it lengthens text: one ESC byte becomes the four
  // characters \x1b.
  std::string line = HasControl(message) ? Log::Escaped(message) : message;
  if (line.size() > Log::kMaxLineBytes) {
    // Backs up to a character's first byte: if a three-byte character starts at 8190, byte 8192 is
    // its last, so the cut moves to 8190 and drops it whole.
    size_t cut = Log::kMaxLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    const size_t total = line.size();
    line.resize(cut);
    line += fmt::format("…（共 {0} 字节，已截断）", total);
  }
  return line;
}

}  // namespace

std::string Log::Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t length = 0;
  for (size_t i = 0; i < text.size(); i += length) {
    if (!IsControl(text, i, length)) {
      out += text[i];
      continue;
    }
    // The last byte names the control in both forms: U+009B is stored as C2 9B and prints as \x9b.
    const auto c = static_cast<unsigned char>(text[i + length - 1]);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += fmt::format("\\x{0:02x}", c);
    }
  }
  return out;
}

std::string Log::Outside(std::string_view text) {
  size_t cut = 0, chars = 0;
  // Counts characters of the source, before escaping, so 300 ESC characters pass uncut and come
  // out as 1200.
  while (cut < text.size() && chars < kOutsideTextLimit) {
    ++cut;
    while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) ++cut;
    ++chars;
  }
  std::string out = Escaped(text.substr(0, cut));
  if (cut < text.size()) out += fmt::format("…（共 {0} 字节）", text.size());
  return out;
}

int Log::AddSink(Sink sink) {
  // Sinks and subscribers draw from one counter.
  int id = S().nextId++;
  S().sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  auto& v = S().sinks;
  std::erase_if(v, [id](auto& p) { return p.first == id; });
}

int Log::Subscribe(Subscriber sub) {
  int id = S().nextId++;
  S().subscribers.emplace_back(id, std::move(sub));
  return id;
}

void Log::Unsubscribe(int id) {
  auto& v = S().subscribers;
  std::erase_if(v, [id](auto& p) { return p.first == id; });
}

void Log::SetConsoleLevel(LogLevel minLevel) { S().consoleLevel = minLevel; }

bool Log::Wants(LogLevel level) {
  const auto& s = S();
  return level >= s.consoleLevel || !s.sinks.empty() ||
         (level >= LogLevel::Error && !s.subscribers.empty());
}

void Log::Write(LogLevel level, const std::string& raw, const std::string& detail) {
  auto& s = S();
  const std::string message = SafeLine(raw);
  if (level >= s.consoleLevel) {
    std::fprintf(stderr, "%s%s\n", Prefix(level), message.c_str());
  }
  // Copy: a sink may add or remove sinks while we walk them.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(level, message);
  if (level >= LogLevel::Error && !s.inSubscriber) {
    s.inSubscriber = true;
    // Walking a copy lets a subscriber unsubscribe during its own call.
    auto subs = s.subscribers;
    for (auto& [id, sub] : subs) sub(level, message, detail);
    s.inSubscriber = false;
  }
}

void Log::Exception(std::string_view message, const std::exception& e) {
  Write(LogLevel::Exception, fmt::format("{}: {}", message, e.what()), e.what());
}

LogCapture::LogCapture() : id_(0) { Resume(); }
LogCapture::~LogCapture() { Log::RemoveSink(id_); }
void LogCapture::Resume() {
  // Dropping the old sink first keeps a second Resume from recording each line twice.
  Log::RemoveSink(id_);
  // The sink holds `this`, so the destructor has to remove it.
  id_ = Log::AddSink([this](LogLevel l, const std::string& t) { lines_.push_back({l, t}); });
}

bool LogCapture::Contains(std::string_view text) const {
  for (auto& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (auto& l : lines_)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}
int LogCapture::Count(LogLevel level) const {
  int n = 0;
  // Matches the exact level: errors are not counted as warnings.
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace vd
