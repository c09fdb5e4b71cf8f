// A broken internal invariant ends the process at once, with a message on
// standard error; nothing is unwound.
#pragma once

#include <string_view>

namespace kv {

[[noreturn]] void fatal(std::string_view message);

}  // namespace kv
