// SHA-256 digests, as lowercase hex.
#pragma once

#include <string>
#include <string_view>

namespace vd {
std::string Sha256Hex(std::string_view data);
}
