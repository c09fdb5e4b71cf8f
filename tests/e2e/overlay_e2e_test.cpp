// Editing in the overlay with the mouse and keys.
#include <gtest/gtest.h>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

TEST(OverlayE2E, DragOnTheSecondMonitorMoveWithArrowsEscapeKeepsTheDigitColour) {
  AppSession s;
  s.start_app();
  s.xdotool({"mousemove", "2400", "400"});
  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(s.overlay_open());
  // A selection dragged on the right monitor, moved with the arrows, a
  // colour chosen with a digit, then Escape closes.
  s.xdotool({"mousemove", "2200", "300", "mousedown", "1", "mousemove", "2500", "500", "mousemove", "2700", "700",
             "mouseup", "1"});
  s.xdotool({"key", "Right", "Right", "shift+Down"});
  s.xdotool({"key", "5"});
  XvfbSession::wait_until([&] { return false; }, 0.2);
  EXPECT_EQ(s.overlays().size(), 2u) << "editing keys keep the overlay open";
  s.xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty(); }, 5));
  EXPECT_TRUE(s.alive_and_answering());
  // The settings are written just after the panels go.
  const std::string want = expected_settings_text(s.home(), "4", "3.0");
  EXPECT_TRUE(XvfbSession::wait_until([&] { return s.settings_text() == want; }, 5)) << s.settings_text();
}

}  // namespace
}  // namespace kv::testing
