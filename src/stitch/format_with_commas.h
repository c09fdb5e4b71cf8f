// Row counts as the user reads them.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// n in decimal with "," between groups of three digits from the right:
// 0, 999, 1,234, 1,234,567.
std::string format_with_commas(uint64_t n);

}  // namespace kv
