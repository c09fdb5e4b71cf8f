/*
 * Picks X11 or Wayland from environment variables, then derives the display name and the per-user
 * instance name from that pick. choose_session_backend holds the rule and takes no environment of
 * its own; the other functions feed it getenv values.
 */
#include "platform/session_backend.h"

#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <string_view>

namespace kv {
namespace {

// An empty variable counts as unset, so an empty override falls through to detection.
bool set(const char* v) { return v && *v; }

}  // namespace

BackendChoice choose_session_backend(const char* override_value, const char* wayland_display, const char* session_type,
                                     const char* display) {
  if (set(override_value)) {
    const std::string_view v = override_value;
    if (v == "x11") return {SessionBackend::x11, {}};
    if (v == "wayland") return {SessionBackend::wayland, {}};
    return {std::nullopt, "KESTROVIN_BACKEND is \"" + std::string(v) + "\"; it takes x11 or wayland"};
  }
  // For example, WAYLAND_DISPLAY set, XDG_SESSION_TYPE "x11" and DISPLAY ":0" give X11; the same
  // with DISPLAY unset gives Wayland.
  const bool wayland_session = (set(session_type) && std::string_view(session_type) == "wayland") || !set(display);
  if (set(wayland_display) && wayland_session) return {SessionBackend::wayland, {}};
  return {SessionBackend::x11, {}};
}

BackendChoice session_backend_from_environment() {
  return choose_session_backend(std::getenv("KESTROVIN_BACKEND"), std::getenv("WAYLAND_DISPLAY"),
                                std::getenv("XDG_SESSION_TYPE"), std::getenv("DISPLAY"));
}

std::string session_display_name(SessionBackend backend) {
  const char* v = std::getenv(backend == SessionBackend::wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
  return v ? v : "";
}

std::string single_instance_name() {
  // An override that names no backend falls back to the X11 display here instead of failing.
  std::string display = session_display_name(session_backend_from_environment().backend.value_or(SessionBackend::x11));
  std::replace(display.begin(), display.end(), '/', '_');
  return "kestrovin-" + std::to_string(getuid()) + "-" + display;
}

}  // namespace kv
