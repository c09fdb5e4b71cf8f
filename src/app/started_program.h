// The program as the user started it: the launcher ("kestrovin") that
// handed this process over to the whole program, or the whole program when
// it was started by itself. What an autostart entry must start.
#pragma once

#include <optional>
#include <string>

namespace kv {

// The variable in which the launcher tells the whole program its own path.
inline constexpr const char* kLauncherPathVariable = "KESTROVIN_LAUNCHER";

// The launcher's absolute path as it told it, else this executable's path;
// none when neither is known. The first call takes the variable out of the
// environment (so that programs started from here do not inherit it): make
// it before any other thread runs.
const std::optional<std::string>& started_program_path();

}  // namespace kv
