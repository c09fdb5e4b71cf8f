// The global shortcut in a real X session.
#include <gtest/gtest.h>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

bool overlay_open(AppSession& s) { return s.overlays().size() == 2; }

TEST(HotkeyE2E, DefaultShortcutOpensTheOverlayAlsoWithNumLock) {
  AppSession s;
  s.start_app();
  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << s.app_log();
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));

  s.xdotool({"key", "Num_Lock"});
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << "with Num Lock on";
  s.xdotool({"key", "Escape"});
  s.xdotool({"key", "Num_Lock"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(HotkeyE2E, ACombinationHeldByAnotherClientGivesTheToast) {
  AppSession s;
  // Another client holds the default combination before Kestrovin starts.
  ASSERT_GT(s.hold_default_shortcut(), 0);
  s.start_app(/*wait_for_shortcut=*/false);
  std::optional<AppWindow> toast;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return (toast = s.toast()).has_value(); }, 10)) << s.app_log();
  EXPECT_EQ(toast->name, "Shortcut ⇧⌘2 is taken by another app");
  // Near the bottom of a screen, and gone after 1.6 s.
  EXPECT_EQ(toast->geometry.y + toast->geometry.height, 1080 - 80);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return !s.toast().has_value(); }, 4));
  EXPECT_TRUE(s.alive_and_answering());
}

TEST(HotkeyE2E, AHeldShortcutOpensOneCaptureOnly) {
  AppSession s;
  s.start_app();
  // Held (the server repeats it), the overlay closed with Escape while it
  // is still held: the repeats must not open another.
  s.xdotool({"keydown", "super+shift+2"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10));
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  s.xdotool({"sleep", "1.2", "keyup", "2", "keyup", "shift", "keyup", "super"});
  XvfbSession::wait_until([&] { return false; }, 0.5);  // a pause: nothing may open
  EXPECT_TRUE(s.overlays().empty()) << "auto-repeat reopened the overlay";
  EXPECT_TRUE(s.alive_and_answering());
  s.xdotool({"key", "super+shift+2"});
  EXPECT_TRUE(XvfbSession::wait_until([&] { return overlay_open(s); }, 10)) << "the next press still works";
}

}  // namespace
}  // namespace kv::testing
