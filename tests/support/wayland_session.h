// A private Wayland compositor for tests: headless sway (it refuses to run
// as root, so it runs as "nobody" in a runtime folder of its own, and root
// clients connect to its socket), with outputs of given sizes, scales and
// places, each showing a known wallpaper (swaybg). Keys go in through wtype,
// frames come back through grim, the clipboard through wl-paste.
// Everything it started is ended when the session goes.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "selftest/run_command.h"

namespace kv::testing {

class VirtualPointer;

struct WaylandOutputSpec {
  int width = 1920, height = 1080;  // device pixels
  int scale = 1;
  int x = 0, y = 0;  // the top-left corner in the compositor's logical space
};

struct WaylandSessionOptions {
  // The first output at scale 2, the second beside it at scale 1.
  std::vector<WaylandOutputSpec> outputs = {{1920, 1080, 2, 0, 0}, {1920, 1080, 1, 960, 0}};
};

// A frame read back, 0xRRGGBB row by row.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

class WaylandSession {
 public:
  // Starts sway and waits until every output shows its wallpaper; throws
  // std::runtime_error (after cleaning up) when something does not start.
  explicit WaylandSession(const WaylandSessionOptions& options = {});
  ~WaylandSession();
  WaylandSession(const WaylandSession&) = delete;
  WaylandSession& operator=(const WaylandSession&) = delete;

  // The variables a client of the session needs ("NAME=value"; "-DISPLAY"
  // removes the X display), in run_command's form.
  const std::vector<std::string>& environment() const { return env_; }
  // Sets this process's environment so that what it starts next (or a
  // connection it makes) reaches the session.
  void export_environment() const;
  const std::string& socket() const { return socket_; }
  const std::string& runtime_dir() const { return client_runtime_dir_; }

  size_t output_count() const { return outputs_.size(); }
  const WaylandOutputSpec& output(size_t i) const { return outputs_[i]; }
  // sway's name of output i: "HEADLESS-1", ...
  static std::string output_name(size_t i) { return "HEADLESS-" + std::to_string(i + 1); }
  // The colour of pixel (x, y) of output i's wallpaper, 0xRRGGBB.
  static uint32_t wallpaper_pixel(size_t i, int x, int y);

  // Starts `argv` (its path first) as a client of the session that runs
  // on: this process's environment less the X display, HOME and Qt's
  // platform, with the session's variables and `extra` ("NAME=value",
  // over the session's own);
  // standard output and error appended to `log`. Its pid, or -1.
  pid_t spawn_client(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {},
                     const std::string& log = "/dev/null") const;
  // A command with the session's environment.
  CommandOutcome run(const std::vector<std::string>& argv, double timeout_seconds = 20) const;
  // What output i shows now, in its device pixels (grim); none when it
  // cannot be read.
  std::optional<Frame> grab(size_t i) const;
  // The session's pointer (made before any client, so that every client
  // knows it before it is pressed).
  VirtualPointer& pointer() const { return *pointer_; }
  // Types through a virtual keyboard: wtype's arguments ("-M", "ctrl",
  // "-k", "a", "-m", "ctrl"). False when wtype failed.
  bool wtype(const std::vector<std::string>& args) const;
  // The clipboard's contents as `mime_type` (wl-paste); none when it has
  // nothing of that type.
  std::optional<std::string> clipboard(const std::string& mime_type) const;
  // A command for sway ("output", "HEADLESS-2", "power", "off").
  bool swaymsg(const std::vector<std::string>& args) const;

  // Starts a window of the tests' own (app id "kv-test-window": sway
  // makes it float, without borders) from `argv`, whose first argument
  // after the program is its title, and puts its top-left corner at (x, y)
  // of the layout (logical points). Its pid once it shows there, or -1.
  pid_t open_window(const std::vector<std::string>& argv, int x, int y) const;
  // What the window started as `pid` has printed so far.
  std::string window_output(pid_t pid) const;
  // Where sway has the window titled `title` (layout points, its content):
  // x, y, width, height; none when it has none.
  std::optional<std::array<int, 4>> window_rect(const std::string& title) const;

  // Polls `condition` every 10 ms until it holds or the timeout passes.
  static bool wait_until(const std::function<bool()>& condition, double timeout_seconds = 10);

 private:
  void start();
  void stop();
  std::string log_tail() const;

  std::vector<WaylandOutputSpec> outputs_;
  std::string temp_dir_, server_runtime_dir_, client_runtime_dir_, socket_, sway_socket_, log_path_;
  std::vector<std::string> env_;
  pid_t sway_ = -1;
  pid_t keyboard_ = -1;  // wtype holding a virtual keyboard
  std::unique_ptr<VirtualPointer> pointer_;
  mutable int windows_ = 0;
  mutable std::map<pid_t, std::string> window_logs_;
};

}  // namespace kv::testing
