// Which window system the program speaks: X11, or a Wayland compositor.
#pragma once

#include <optional>
#include <string>

namespace kv {

enum class SessionBackend { x11, wayland };

struct BackendChoice {
  std::optional<SessionBackend> backend;  // none: the override names no backend
  std::string problem;                    // why not, when none
};

// The backend for a session with these variables (null when unset):
// KESTROVIN_BACKEND "x11" or "wayland" decides; otherwise Wayland when
// WAYLAND_DISPLAY is set and the session is a Wayland one (XDG_SESSION_TYPE
// "wayland", or no DISPLAY), X11 else.
BackendChoice choose_session_backend(const char* override_value, const char* wayland_display, const char* session_type,
                                     const char* display);
// The same from this process's environment.
BackendChoice session_backend_from_environment();

// The display the backend talks to, named for the one-instance lock and
// socket: DISPLAY for X11, WAYLAND_DISPLAY for Wayland ("" when unset).
std::string session_display_name(SessionBackend backend);

// The name of this user's one instance on the display this process's
// environment chooses, for its socket and (with ".lock") its lock in the
// runtime folder: "kestrovin-{uid}-{display}", slashes made underscores.
std::string single_instance_name();

}  // namespace kv
