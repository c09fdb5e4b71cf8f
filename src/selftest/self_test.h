// The command-line self-test modes, chosen by a first argument that begins
// with "--".
#pragma once

#include <string>
#include <vector>

namespace kv {

// Runs the mode named by args[0] and returns the exit code: 0 success,
// 1 failure, 2 unrecognised option ("unknown flag {}" on standard error).
// `args` are the arguments after the program path; there is at least one.
// The option must match one of the modes byte for byte; args[1] is the
// mode's target (empty when missing), args[2] an optional image file for
// the overlay scenes, and further arguments are ignored. Main thread.
int run_self_test(const std::vector<std::string>& args);

}  // namespace kv
