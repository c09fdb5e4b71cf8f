// Quitting from the tray menu and from the overlay's toolbar while other
// windows of the program are open: pins (which refuse the window system's
// close), the save dialog. The scrolling capture's case is with its page
// window in scroll_capture_e2e_test.cpp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/app_session.h"

namespace kv::testing {
namespace {

// Quit Kestrovin, the tray menu's last entry, chosen with the keys.
void quit_from_tray_menu(AppSession& s) {
  s.open_menu();
  s.xdotool({"key", "Up", "Return"});
}

// Opens the overlay, selects `area` (root pixels, the left monitor at
// scale 1) and pins it with f.
void pin_area(AppSession& s, const WindowGeometry& area) {
  s.open_overlay_at(area.x + area.width / 2, area.y + area.height / 2);
  s.drag(area.x, area.y, area.x + area.width, area.y + area.height);
  s.xdotool({"key", "f"});
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        for (const AppWindow& w : s.app_windows())
          if (!w.override_redirect && w.geometry == area) return s.overlays().empty();
        return false;
      },
      10))
      << s.app_log();
}

void open_two_pins(AppSession& s) {
  pin_area(s, {300, 200, 300, 200});
  pin_area(s, {700, 300, 250, 150});
}

// Chosen with the arrow keys, or with its key Ctrl+Q while the menu is open.
TEST(QuitE2E, TheTrayMenusQuitEndsTheApplicationWithPinsOpen) {
  for (const char* keys : {"arrows", "ctrl+q"}) {
    SCOPED_TRACE(keys);
    AppSession s;
    s.start_app();
    open_two_pins(s);
    if (std::string(keys) == "arrows") {
      quit_from_tray_menu(s);
    } else {
      s.open_menu();
      s.xdotool({"key", "ctrl+q"});
    }
    EXPECT_EQ(s.wait_for_exit(10), 0) << s.app_log();
  }
}

TEST(QuitE2E, TheToolbarsQuitEndsTheApplicationWithPinsOpen) {
  AppSession s;
  s.start_app();
  open_two_pins(s);
  // A selection on the left monitor (scale 1): the action row lies 8 px
  // below it, its right edge on the selection's; Quit is its first button,
  // 32 px square, 4 px in from the row's corner: the row is 264 px wide.
  const WindowGeometry area{300, 500, 400, 200};
  s.open_overlay_at(area.x + area.width / 2, area.y + area.height / 2);
  s.drag(area.x, area.y, area.x + area.width, area.y + area.height);
  const int row_x = area.x + area.width - 264, row_y = area.y + area.height + 8;
  s.xdotool({"mousemove", std::to_string(row_x + 4 + 16), std::to_string(row_y + 4 + 16), "click", "1"});
  EXPECT_EQ(s.wait_for_exit(10), 0) << s.app_log();
  // The overlay closed first, storing the colour and width in use as usual.
  EXPECT_EQ(s.settings_text(), expected_settings_text(s.home(), "0", "3.0"));
}

// Quit Kestrovin from the status menu that launching Kestrovin again pops
// up at the pointer.
void quit_from_menu_of_another_launch(AppSession& s) {
  EXPECT_EQ(s.launch_again(), 0);
  ASSERT_TRUE(s.menu_open());
  s.xdotool({"key", "Up", "Return"});
}

// The dialog is modal to the whole application, so the tray icon takes no
// clicks while it is up; the status menu of another launch still comes.
TEST(QuitE2E, QuitEndsTheApplicationWithTheSaveDialogOpen) {
  AppSession s;
  s.start_app();
  pin_area(s, {300, 200, 300, 200});
  s.open_overlay_at(800, 500);
  s.drag(700, 400, 900, 600);
  s.xdotool({"key", "ctrl+s"});
  std::optional<AppWindow> dialog;
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        for (const AppWindow& w : s.app_windows())
          if (w.name == "Save Screenshot") dialog = w;
        return dialog.has_value() && s.x().active_window() == dialog->id;
      },
      10))
      << s.app_log();
  s.xdotool({"mousemove", "700", "400"});
  quit_from_menu_of_another_launch(s);
  EXPECT_EQ(s.wait_for_exit(10), 0) << s.app_log();
}

TEST(QuitE2E, QuitEndsTheApplicationWithAPinsContextMenuOpen) {
  AppSession s;
  s.start_app();
  pin_area(s, {300, 200, 300, 200});
  s.xdotool({"mousemove", "400", "300", "click", "3"});
  // The pin's menu: Copy, Save…, Actual Size, Close.
  ASSERT_TRUE(XvfbSession::wait_until(
      [&] {
        for (const AppWindow& w : s.app_windows())
          if (w.override_redirect && w.geometry.width < 500 && w.geometry.height > 60) return true;
        return false;
      },
      5));
  quit_from_menu_of_another_launch(s);
  EXPECT_EQ(s.wait_for_exit(10), 0) << s.app_log();
}

}  // namespace
}  // namespace kv::testing
