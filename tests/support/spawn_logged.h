// Starting helper programs for tests that run beside them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kv::testing {

// The process group a program starts in.
enum class ProcessGroup { inherit, own };

// Starts `argv` (its path first) with exactly `env`, standard output and
// error appended to `log`, in the group asked for, or in group `join` when
// it is positive. Its pid, or -1.
pid_t spawn_logged(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
                   ProcessGroup group, pid_t join = 0);

// Waits up to `seconds` for `pid` to end; whether it did.
bool reap_within(pid_t pid, double seconds);

}  // namespace kv::testing
