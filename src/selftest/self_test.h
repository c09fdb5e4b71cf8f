// The command-line self-test modes, chosen by a first argument that begins
// with "--".
#pragma once

#include <string>
#include <vector>

namespace kv {

// Runs the mode named by args[0] and returns the exit code: 0 success,
// 1 failure, 2 unrecognised option. `args` are the arguments after the
// program path; there is at least one.
int run_self_test(const std::vector<std::string>& args);

}  // namespace kv
