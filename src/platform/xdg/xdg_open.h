// xdg-open, the desktop's way to open a file, folder or URL in the
// program the user chose for it.
#pragma once

#include <string>

namespace kv {

inline constexpr const char* kXdgOpen = "xdg-open";

// Why xdg-open failed, in words, from its exit status (not 0), as its
// manual lists them: "it does not exist" for 2, "no program to open it is
// installed" for 3, ...
std::string xdg_open_failure_reason(int exit_status);

// Why xdg-open could not be started at all (it is missing, say), from the
// system's reason.
std::string xdg_open_start_failure_reason(const std::string& system_reason);

}  // namespace kv
