// The calling thread's stack as text, one frame a line, for the crash log.
//
// Frames are named by their binary and offset ("verdalis(+0x1a2b3c)"), with
// the function's name where the binary exports it; `addr2line -e BINARY
// OFFSET` turns an offset into a source line. Empty where the platform
// cannot walk its stack.
#pragma once

#include <string>

namespace vd::StackTrace {

// Up to `maxFrames` frames, leaving out the innermost `skip` (this call and
// its callers inside the reporting code).
std::string Current(int skip = 1, int maxFrames = 32);

}  // namespace vd::StackTrace
