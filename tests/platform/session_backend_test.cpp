/*
 * Checks the choice between the X11 and Wayland backends from an override and three session
 * values. Without an override, Wayland is chosen only when a compositor is named and either the
 * session type is wayland or no X display is given. An override must be exactly x11 or wayland; an
 * empty one counts as none, and anything else gives no backend but a problem naming it.
 */
#include "platform/session_backend.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(SessionBackend, WaylandOnlyInAWaylandSessionUnlessTheOverrideSays) {
  constexpr auto X = SessionBackend::x11;
  constexpr auto W = SessionBackend::wayland;
  struct Case {
    const char* what;
    const char *override_value, *wayland_display, *session_type, *display;
    std::optional<SessionBackend> want;
  } cases[] = {
      {"a Wayland session", nullptr, "wayland-0", "wayland", ":0", W},
      {"Wayland without X (no session type)", nullptr, "wayland-0", nullptr, nullptr, W},
      {"Wayland without X, another session type", nullptr, "wayland-0", "tty", "", W},
      {"an X session whose environment names a compositor too", nullptr, "wayland-0", "x11", ":0", X},
      {"X with no session type", nullptr, "wayland-0", nullptr, ":0", X},
      {"a Wayland session type without a compositor", nullptr, "", "wayland", ":0", X},
      {"nothing at all: X11 says what is missing", nullptr, nullptr, nullptr, nullptr, X},
      {"the override: x11", "x11", "wayland-0", "wayland", nullptr, X},
      {"the override: wayland", "wayland", nullptr, "x11", ":0", W},
      {"an empty override is none", "", "wayland-0", "wayland", ":0", W},
      {"an override of neither", "Wayland", "wayland-0", "wayland", ":0", std::nullopt},
  };
  for (const Case& c : cases) {
    const BackendChoice got = choose_session_backend(c.override_value, c.wayland_display, c.session_type, c.display);
    EXPECT_EQ(got.backend, c.want) << c.what;
    // A problem comes exactly when no backend is chosen; falling back to X11 with nothing set is
    // not a problem here.
    EXPECT_EQ(got.problem.empty(), c.want.has_value()) << c.what;
  }
  EXPECT_EQ(choose_session_backend("xorg", nullptr, nullptr, ":0").problem,
            "KESTROVIN_BACKEND is \"xorg\"; it takes x11 or wayland");
}

}  // namespace
}  // namespace kv
