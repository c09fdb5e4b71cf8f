/*
 * Turns xdg-open's exit status, or a failure to start it, into a short reason for the user.
 */
#include "platform/xdg/xdg_open.h"

namespace kv {

std::string xdg_open_failure_reason(int exit_status) {
  switch (exit_status) {
    case 1: return "xdg-open did not understand the request";
    case 2: return "it does not exist";
    case 3: return "no program to open it is installed";
    case 4: return "the program that opens it failed";
    // Any other status is shown as its number, so 7 gives "xdg-open ended with status 7".
    default: return "xdg-open ended with status " + std::to_string(exit_status);
  }
}

std::string xdg_open_start_failure_reason(const std::string& system_reason) {
  return "xdg-open could not be started (" + system_reason + ")";
}

}  // namespace kv
