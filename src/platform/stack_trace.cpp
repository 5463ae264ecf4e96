/*
 * Captures return addresses into a fixed array, has them symbolized in one call and joins the
 * unskipped ones with newlines.
 */
#include "platform/stack_trace.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define VD_HAS_EXECINFO 1
#endif

namespace vd::StackTrace {

std::string Current(int skip, int maxFrames) {
#ifdef VD_HAS_EXECINFO
  constexpr int kMost = 64;
  void* frames[kMost];
  // Skipped frames take capture room too: skip 1 with 32 asks for 33, skip 40 with 32 is capped at
  // 64, leaving 24.
  const int wanted = std::min(kMost, std::max(0, skip) + std::max(0, maxFrames));
  const int count = ::backtrace(frames, wanted);
  // One block holds pointers and strings, so a single free suffices.
  std::unique_ptr<char*, decltype(&std::free)> names(::backtrace_symbols(frames, count), &std::free);
  std::string out;
  for (int i = std::max(0, skip); i < count; ++i) {
    if (!out.empty()) out += '\n';
    out += "  at ";
    out += names ? names.get()[i] : "?";
  }
  return out;
#else
  (void)skip;
  (void)maxFrames;
  return {};
#endif
}

}  // namespace vd::StackTrace
