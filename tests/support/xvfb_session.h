// A private X server for tests: Xvfb on a display it picks itself, with an
// optional two-monitor layout, window manager (openbox), compositing
// manager (xcompmgr) and tray host (trayer), and a fresh XDG_RUNTIME_DIR. Everything it started is killed
// when the session goes, also when the test failed (and when the test
// process dies: make the session on the thread that runs the test).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace kv::testing {

struct XvfbOptions {
  int width = 1280;
  int height = 720;
  int depth = 24;
  // Two monitors side by side, "LEFT" and "RIGHT", each half the screen.
  bool two_monitors = false;
  bool window_manager = false;  // openbox, with no key bindings
  bool click_raises = false;    // a click focuses and raises the window (else no mouse bindings)
  bool tray = false;            // trayer as the system tray host
  // xcompmgr as the compositing manager (blending translucent windows, no
  // shadows of its own).
  bool compositor = false;
  std::vector<std::string> server_args;  // more Xvfb arguments
};

struct CommandResult {
  int exit_code = -1;  // -1: did not finish in time or could not start
  std::string output;  // standard output
};

// A plain window painted in one colour by the server itself.
struct TestWindowSpec {
  int x = 0, y = 0, width = 100, height = 100;
  uint32_t rgb = 0xffffff;  // 0xRRGGBB, on a 24-bit screen
  // The background as a pixel value of the root visual instead (for
  // screens of other depths).
  std::optional<uint32_t> pixel;
  std::string wm_instance = "kvtest";
  std::string wm_class = "KvTest";  // empty: no WM_CLASS
  std::optional<uint32_t> pid;      // _NET_WM_PID
  std::string title;                // _NET_WM_NAME and WM_NAME; empty: none
  std::string type;                 // e.g. "_NET_WM_WINDOW_TYPE_DOCK"; empty: none
  std::optional<double> opacity;    // _NET_WM_WINDOW_OPACITY, 0 to 1
  bool override_redirect = false;
  bool map = true;
  // A picture shown instead of the plain colour: width x height pixels,
  // 0xRRGGBB, row by row (24-bit screens).
  std::vector<uint32_t> picture;
};

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

class XvfbSession {
 public:
  // Starts everything and waits until it is ready; throws std::runtime_error
  // (after cleaning up) when something does not start.
  explicit XvfbSession(const XvfbOptions& options = {});
  ~XvfbSession();
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  const std::string& display() const { return display_; }  // ":N"
  const std::string& runtime_dir() const { return runtime_dir_; }
  pid_t server_pid() const { return server_pid_; }
  // DISPLAY and XDG_RUNTIME_DIR as "NAME=value", for child processes.
  std::vector<std::string> environment() const;
  // Sets this process's environment so that a Qt application made next
  // runs on this display (xcb), with Qt's per-screen scale factors
  // ("RIGHT=2") when given.
  void export_for_qt(const std::string& screen_scale_factors = {}) const;

  // Runs a command with the session's environment; its standard output is
  // returned, its standard error passes through. Killed after the timeout.
  CommandResult run(const std::vector<std::string>& argv, double timeout_seconds = 10) const;

  // Polls `condition` every 10 ms until it holds or the timeout passes.
  static bool wait_until(const std::function<bool()>& condition, double timeout_seconds = 5);

  // The session's own connection (for test windows).
  xcb_connection_t* connection();
  xcb_window_t root();
  // Creates (and maps, unless told not to) a test window; waits until the
  // server has handled it and, with a window manager, until it is managed.
  xcb_window_t create_window(const TestWindowSpec& spec);
  void destroy_window(xcb_window_t window);
  void unmap_window(xcb_window_t window);
  void raise_window(xcb_window_t window);
  // The window the window manager says is active (_NET_ACTIVE_WINDOW).
  std::optional<xcb_window_t> active_window();
  // The window that owns a selection ("CLIPBOARD"), or XCB_NONE.
  xcb_window_t selection_owner(const char* selection);
  // Whether another client holds the keyboard (an open menu, an overlay):
  // keys typed now go to it. Found out by asking for the keyboard and
  // letting it go in the same breath.
  bool keyboard_grabbed();
  // Asks the window manager to iconify the window (WM_CHANGE_STATE).
  void iconify_window(xcb_window_t window);
  // Writes a property directly, as a client (or a window manager) would.
  void set_cardinal_property(xcb_window_t window, const char* name, uint32_t value);
  void set_atom_property(xcb_window_t window, const char* name, const std::vector<std::string>& atom_names);
  // The outer rectangle (border included) of the root's child that holds
  // `window`: with a window manager, its frame.
  WindowGeometry top_level_geometry(xcb_window_t window);
  // Where a window's own area (without a window manager's frame) lies on
  // the root.
  WindowGeometry client_geometry(xcb_window_t window);
  // The colours of an area of the root, row by row, 0xRRGGBB (24-bit
  // screens); empty when it cannot be read.
  std::vector<uint32_t> root_pixels(const WindowGeometry& area);
  // A round trip on the session's connection.
  void sync();

 private:
  void start(const XvfbOptions& options);
  void stop();
  // The server leads a process group that its helpers join, so one signal
  // ends them all; commands get a group of their own.
  enum class Group { Own, Server };
  // Standard error of the server and its helpers goes to a log file in the
  // session's folder (shown when something does not start).
  pid_t spawn(const std::vector<std::string>& argv, Group group, int stdout_fd = -1, int keep_fd = -1,
              int stderr_fd = -1) const;
  std::string log_tail() const;
  xcb_atom_t atom(const char* name);
  void set_background_picture(xcb_window_t window, const TestWindowSpec& spec);
  bool has_wm_check();
  bool is_managed(xcb_window_t window);
  void poke_window_manager();
  void start_tray();
  std::optional<xcb_window_t> tray_panel();
  bool tray_panel_placed();

  std::string temp_dir_, runtime_dir_, display_, log_path_;
  int log_fd_ = -1;
  pid_t server_pid_ = -1;
  std::vector<pid_t> helpers_;  // openbox, xcompmgr, trayer
  xcb_connection_t* conn_ = nullptr;
  bool window_manager_ = false;
};

}  // namespace kv::testing
