/*
 * Works out once, on the first call, the path an autostart entry should start.
 */
#include "app/started_program.h"

#include <cstdlib>

#include "base/files.h"

namespace kv {

const std::optional<std::string>& started_program_path() {
  static const std::optional<std::string> path = []() -> std::optional<std::string> {
    const char* told = std::getenv(kLauncherPathVariable);
    std::optional<std::string> launcher;
    // Only an absolute path is kept; otherwise this executable's own path is used.
    if (told && told[0] == '/') launcher = told;
    unsetenv(kLauncherPathVariable);
    return launcher ? launcher : running_executable_path();
  }();
  return path;
}

}  // namespace kv
