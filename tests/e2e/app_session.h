// The real application in a private X session, driven the way a user would:
// xdotool for the mouse and keys, the screen's pixels and windows read back
// over X, and the settings file read from the private HOME.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <xcb/xcb.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/xvfb_session.h"

namespace kv::testing {

struct AppSessionOptions {
  // Two 1920 x 1080 monitors side by side ("LEFT" and "RIGHT"); the right
  // one at scale 2 for Qt.
  int width = 3840;
  int height = 1080;
  bool two_monitors = true;
  std::string scale_factors = "RIGHT=2";
  // A compositing manager (xcompmgr) blends translucent windows.
  bool compositor = false;
  // What is started: the whole program (kestrovin-app) unless it names
  // another, such as the launcher (kestrovin).
  std::string program = KV_APP_PATH;
  // The window manager focuses and raises a window clicked, as desktops do.
  bool click_raises = false;
};

// A window of the application that is on screen, in root pixels.
// A pixel the screen should show, and how it should look.
struct ExpectedPixel {
  int x, y;  // root pixels
  std::function<bool(uint32_t)> looks_right;  // given 0xRRGGBB
  std::string what;
};
// Each channel within `tolerance` of `rgb`.
ExpectedPixel pixel_near(int x, int y, uint32_t rgb, int tolerance, std::string what);

struct AppWindow {
  xcb_window_t id = 0;
  WindowGeometry geometry;
  bool override_redirect = false;
  std::string name;  // WM_NAME
  std::string role;  // WM_WINDOW_ROLE: "pin", "toast", "scroll-controls" ...
};

class AppSession {
 public:
  explicit AppSession(const AppSessionOptions& options = {});
  ~AppSession();

  XvfbSession& x() { return x_; }
  const std::string& home() const { return home_; }

  // Changes the environment of the launches that follow: "NAME=value" sets
  // a variable, "-NAME" removes it.
  void set_app_environment(const std::string& change);
  // The working folder of the launches that follow (by default the
  // test's).
  void set_app_working_folder(const std::string& folder) { working_folder_ = folder; }

  // Starts Kestrovin (with `args` after the program's path) and waits until
  // its tray icon is docked and, unless told otherwise, until its default
  // shortcut works: it is pressed until an overlay opens, which Escape then
  // closes.
  void start_app(bool wait_for_shortcut = true, const std::vector<std::string>& args = {});
  // Another X client that holds Super+Shift+2 until the session ends, as a
  // desktop's own shortcut would; its pid once its grab is in place, or -1.
  pid_t hold_default_shortcut();
  // Starts another X client of the session (`argv`, its path first) that
  // runs until the session ends, and waits until it prints `ready_word`;
  // its pid, or -1 when it never did. With `keep_input`, its standard input
  // stays open until then too.
  pid_t start_helper(const std::vector<std::string>& argv, const std::string& ready_word, bool keep_input = false);
  // Ends a helper started by start_helper (SIGKILL) before the session does.
  void end_helper(pid_t pid);
  // Runs another launch to its end; gives its exit status, or -1 when it
  // is still running after `timeout_seconds` (it is then killed).
  int launch_again(double timeout_seconds = 30);
  // Starts another launch and leaves it running; its pid.
  pid_t launch();
  // Waits for a launch to end; its exit status, or -1 when it is still
  // running after `timeout_seconds`.
  static int wait_for_launch(pid_t pid, double timeout_seconds);
  // Ends a launch (SIGKILL) and reaps it.
  static void kill_launch(pid_t pid);
  // Ends the application (SIGTERM, then SIGKILL); true when it had
  // exited by itself.
  bool app_exited();
  // The application's process id (-1 before it starts).
  pid_t app_pid() const { return app_; }
  std::string app_log() const;

  // Waits until every monitor has its overlay on screen and the overlay
  // holds the keyboard (it takes it just after it shows: a key typed before
  // goes elsewhere).
  ::testing::AssertionResult overlay_open(double timeout_seconds = 10);

  // xdotool with the session's display; fails the test on an error.
  void xdotool(const std::vector<std::string>& args);
  // Moves the pointer to (x, y) and opens the overlay with the shortcut;
  // fails the test unless both monitors' overlays show.
  void open_overlay_at(int x, int y);
  // Drags with the left button from (x0, y0) to (x1, y1), through the
  // middle.
  void drag(int x0, int y0, int x1, int y1);

  // Every viewable window of the application, anywhere in the tree.
  std::vector<AppWindow> app_windows();
  std::optional<AppWindow> tray_icon();
  // The docked tray icons of every running instance.
  std::vector<AppWindow> tray_icons();
  // The overlays on screen.
  std::vector<AppWindow> overlays();
  // The open tray menu, if any.
  std::optional<AppWindow> menu();
  // Waits until the tray menu is on screen and holds the keyboard (keys
  // typed before reach another window).
  ::testing::AssertionResult menu_open(double timeout_seconds = 5);
  // A visible toast (its window name is its text).
  std::optional<AppWindow> toast();

  // Opens the tray menu with a right click and clicks its first entry.
  // The menu counts as open once it is on screen and holds the keyboard.
  void choose_first_menu_entry();
  // Opens the tray menu with a right click.
  void open_menu();
  // Waits for the application to end by itself; its exit status, or -1.
  int wait_for_exit(double timeout_seconds);
  // The application still runs and answers the user: its tray menu opens
  // and closes again. A crash also closes every window, so each test that
  // waits for a window to go checks this after it.
  ::testing::AssertionResult alive_and_answering();

  // Where a window's own area (without the window manager's frame) lies.
  WindowGeometry client_geometry(xcb_window_t w);
  // The colour of a root pixel, 0xRRGGBB.
  uint32_t pixel(int x, int y);
  // The colours of an area of the root, row by row, 0xRRGGBB.
  std::vector<uint32_t> pixels(const WindowGeometry& area);
  // Waits until the screen shows every pixel as expected, all at once: a
  // frame reaches the screen a band of rows at a time, so for a moment part
  // of it can still show the frame before. Then names those that do not.
  ::testing::AssertionResult screen_shows(const std::vector<ExpectedPixel>& pixels, double timeout_seconds = 5);
  // Fills a test window with another colour, without restacking anything.
  void recolor_window(xcb_window_t w, uint32_t rgb);
  void set_root_color(uint32_t rgb);

  std::string settings_text() const;

 private:
  ::testing::AssertionResult try_open_menu();

  XvfbSession x_;
  size_t monitors_;
  std::string home_;
  std::string log_path_;
  std::vector<std::string> env_;
  std::string program_;
  std::string working_folder_;
  pid_t app_ = -1;
  std::vector<pid_t> helpers_;
  std::vector<int> helper_inputs_;
};

// Each channel of two 0xRRGGBB colours within `tolerance`.
::testing::AssertionResult near_rgb(uint32_t got, uint32_t want, int tolerance = 2);
// A colour as it shows under the overlay's dim layer (black at 0.42).
uint32_t dimmed(uint32_t rgb);

// The settings file exactly as the application writes it.
std::string expected_settings_text(const std::string& home, const std::string& last_color,
                                   const std::string& last_width);

}  // namespace kv::testing
