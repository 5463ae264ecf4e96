// How the start-up reports an exception it caught and carried on from: the
// step's own line with the exception's message, then the stack line. A C++
// exception keeps no stack, so that line names the exception's type.
#pragma once

#include <exception>
#include <string_view>

namespace vd {

void LogStartupFailure(std::string_view what, const std::exception& e);
// The same for a failure that is no exception: its message, and the
// function it was found in for the stack line.
void LogStartupFailure(std::string_view what, std::string_view message, std::string_view where);

}  // namespace vd
