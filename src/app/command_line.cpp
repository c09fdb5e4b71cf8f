/*
 * Chooses between the modes by looking at argv[1] alone.
 */
#include "app/command_line.h"

#include <string_view>

namespace kv {

std::optional<std::vector<std::string>> self_test_arguments(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  std::string_view first = argv[1];
  // "-x" or "capture" starts the application, while "--" on its own counts as self-test arguments.
  if (first.size() < 2 || first.substr(0, 2) != "--") return std::nullopt;
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool is_capture_command(int argc, const char* const* argv) {
  return argc > 1 && argv[1] && std::string_view(argv[1]) == kCaptureCommandOption;
}

}  // namespace kv
