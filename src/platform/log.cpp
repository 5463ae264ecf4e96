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

}  // namespace

int Log::AddSink(Sink sink) {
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
void Log::SetConsoleFloor(LogLevel minLevel) { S().consoleFloor = minLevel; }

namespace {
bool ShownOnConsole(LogLevel level) {
  const auto& s = S();
  return level >= s.consoleLevel && level >= s.consoleFloor;
}
}  // namespace

bool Log::Wants(LogLevel level) {
  const auto& s = S();
  return ShownOnConsole(level) || !s.sinks.empty() ||
         (level >= LogLevel::Error && !s.subscribers.empty());
}

void Log::Write(LogLevel level, const std::string& message, const std::string& detail) {
  auto& s = S();
  if (ShownOnConsole(level)) {
    std::fprintf(stderr, "%s%s\n", Prefix(level), message.c_str());
  }
  // Copy: a sink may add or remove sinks while we walk them.
  auto sinks = s.sinks;
  for (auto& [id, sink] : sinks) sink(level, message);
  if (level >= LogLevel::Error && !s.inSubscriber) {
    s.inSubscriber = true;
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
  Log::RemoveSink(id_);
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
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace vd
