// The split between the self-test modes and the application.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// `kestrovin --capture`: starts a capture in the running Kestrovin exactly
// as its shortcut does (starting Kestrovin first when none runs). What a
// desktop's keyboard settings run where no program can grab keys.
inline constexpr const char* kCaptureCommandOption = "--capture";
// Whether the first argument after the program path is that option (later
// arguments are ignored).
bool is_capture_command(int argc, const char* const* argv);

// The arguments for the self-test modes when the first argument after the
// program path is at least two bytes long and begins with "--" (all
// arguments after the program path, in order); none otherwise, and the
// application starts.
std::optional<std::vector<std::string>> self_test_arguments(int argc, const char* const* argv);

}  // namespace kv
