// Running the program as a command, the way a terminal or a CI job does.
#pragma once

#include <string>
#include <vector>

namespace kv::testing {

struct CommandOutcome {
  int status = -1;  // the exit code; -1 when killed or not started
  std::string out, err;
};

// Runs `argv` with this process's environment changed by `env`: "NAME=value"
// sets a variable, "-NAME" removes it. Standard output and standard error
// are read apart. A command still running after `timeout_seconds` is
// killed. `cwd`, when not empty, is the command's working folder.
CommandOutcome run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                           const std::string& cwd = "", double timeout_seconds = 60);

}  // namespace kv::testing
