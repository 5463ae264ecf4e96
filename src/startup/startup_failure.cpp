/*
 * Reports a caught start-up failure as two error lines, taking the second from the exception's
 * dynamic type or the caller's text.
 */
#include "startup/startup_failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/log.h"

namespace vd {

void LogStartupFailure(std::string_view what, const std::exception& e) {
  Log::Error("{0}: {1}", what, e.what());
  int status = 0;
  const char* raw = typeid(e).name();
  // __cxa_demangle returns malloc memory, hence std::free; on failure the raw type name is logged.
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(raw, nullptr, nullptr, &status),
                                                  std::free);
  Log::Error("堆栈跟踪: {0}", status == 0 && readable ? readable.get() : raw);
}

void LogStartupFailure(std::string_view what, std::string_view message, std::string_view where) {
  Log::Error("{0}: {1}", what, message);
  Log::Error("堆栈跟踪: {0}", where);
}

}  // namespace vd
