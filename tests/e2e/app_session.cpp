/*
 * Runs the application under test inside a private X session and drives and observes it as a user
 * would. The constructor builds the environment once: the test's own variables without display,
 * session, scaling and HOME settings, then the X session's variables and a fresh temporary HOME.
 * spawn starts the app, later launches and helpers with that environment, all writing their
 * standard error into one shared log. Windows are found by walking the X tree for viewable windows
 * whose WM_CLASS contains a fixed substring, then sorted into tray icons, overlays, menu and
 * toasts by role, size and override-redirect. Waits poll through XvfbSession::wait_until, and the
 * destructor ends the app, then the helpers, then removes the temporary HOME.
 */
#include "e2e/app_session.h"
#include "support/files.h"

#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

// The process's own environment, copied and filtered by the constructor.
extern char** environ;

namespace kv::testing {
namespace {

// The window manager and tray are always on, because start_app waits for a docked tray icon and
// the menu is opened from it.
XvfbOptions session_options(const AppSessionOptions& o) {
  XvfbOptions x;
  x.width = o.width;
  x.height = o.height;
  x.two_monitors = o.two_monitors;
  x.window_manager = true;
  x.click_raises = o.click_raises;
  x.tray = true;
  x.compositor = o.compositor;
  return x;
}

// The length argument counts 32-bit units, so up to 4096 bytes are read, of any type. The bytes
// are copied as they are, so WM_CLASS's two NUL-terminated strings come back joined with their
// NULs. No reply yields an empty string.
std::string get_string_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
  auto cookie = xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
  if (!r) return {};
  std::string out(static_cast<const char*>(xcb_get_property_value(r)),
                  static_cast<size_t>(xcb_get_property_value_length(r)));
  free(r);
  return out;
}

// Starts argv with env (in `cwd` unless empty); its output goes to the log
// file, or to `stdout_fd` (standard error then to the log) when one is
// given.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
            int stdout_fd = -1, int stdin_fd = -1, const std::string& cwd = "") {
  // The arrays point into the caller's strings, which stay alive for the whole posix_spawn call.
  std::vector<char*> a, e;
  for (auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  // File actions run in order: fd 2 is opened on the log first, so the dup2(2, 1) below sends
  // standard output there too. O_APPEND lets the app, launches and helpers share the log without
  // overwriting each other.
  posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // dup2 clears close-on-exec on the target, so the pipe ends made with O_CLOEXEC still reach the
  // child as fds 0 and 1.
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stdin_fd, 0);
  if (stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, stdout_fd, 1);
  else
    posix_spawn_file_actions_adddup2(&fa, 2, 1);
  pid_t pid = -1;
  // a[0] is used as a path and is not looked up on PATH. A failed spawn gives -1, which callers
  // test with pid <= 0.
  if (posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

}  // namespace

AppSession::AppSession(const AppSessionOptions& options)
    : x_(session_options(options)), monitors_(options.two_monitors ? 2 : 1), program_(options.program) {
  // The temporary folder becomes HOME, so the app's settings land under it, where settings_text
  // reads them.
  char tmpl[] = "/tmp/kv-e2e-home.XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  home_ = tmpl;
  log_path_ = home_ + "/app.log";
  // Dropped variables are not merely overridden. The X session's values and HOME are appended
  // afterwards, so each name appears only once.
  for (char** e = environ; *e; ++e) {
    std::string_view v(*e);
    // The session is an X11 one even when the tests run in a Wayland one.
    if (v.starts_with("DISPLAY=") || v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("HOME=") ||
        v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("XDG_SESSION_TYPE=") ||
        v.starts_with("KESTROVIN_BACKEND=") || v.starts_with("QT_QPA_PLATFORM=") || v.starts_with("QT_SCREEN_SCALE_FACTORS=") ||
        v.starts_with("QT_SCALE_FACTOR=") || v.starts_with("QT_AUTO_SCREEN_SCALE_FACTOR="))
      continue;
    env_.emplace_back(v);
  }
  for (auto& v : x_.environment()) env_.push_back(v);
  env_.push_back("HOME=" + home_);
  // For example "RIGHT=2" gives "QT_SCREEN_SCALE_FACTORS=RIGHT=2". When the option is empty the
  // variable stays unset, since the inherited one was dropped.
  if (!options.scale_factors.empty()) env_.push_back("QT_SCREEN_SCALE_FACTORS=" + options.scale_factors);
}

// The app is ended before the helpers. Closing their input pipes comes before the SIGKILL, and
// each helper is then reaped so no zombie is left.
AppSession::~AppSession() {
  app_exited();
  for (int fd : helper_inputs_) ::close(fd);
  for (pid_t pid : helpers_) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

void AppSession::start_app(bool wait_for_shortcut, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program_};
  argv.insert(argv.end(), args.begin(), args.end());
  // An ASSERT failing here returns only from start_app, and the caller's test goes on with app_
  // possibly -1.
  app_ = spawn(argv, env_, log_path_, -1, -1, working_folder_);
  ASSERT_GT(app_, 0) << "cannot start " << program_;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return tray_icon().has_value(); }, 15))
      << "no tray icon; log:\n" << app_log();
  if (!wait_for_shortcut) return;
  bool works = false;
  // Up to 30 presses, each given 0.5 s, so the shortcut gets about 15 s to start opening overlays
  // after the tray icon has docked.
  for (int attempt = 0; attempt < 30 && !works; ++attempt) {
    xdotool({"key", "super+shift+2"});
    works = XvfbSession::wait_until([&] { return !overlays().empty(); }, 0.5);
  }
  ASSERT_TRUE(works) << "the shortcut never opened an overlay; log:\n" << app_log();
  ASSERT_TRUE(overlay_open());
  xdotool({"key", "Escape"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return overlays().empty(); }, 5)) << app_log();
  // This also checks that the Escape closed only the overlay and not the application.
  ASSERT_TRUE(alive_and_answering());
}

pid_t AppSession::hold_default_shortcut() {
  // It holds the grab while its standard input stays open, and says "held"
  // once every grab is in place.
  return start_helper({KV_HOLD_KEY_GRAB_PATH, "super+shift", "2"}, "held", true);
}

// The pid is returned only after the helper has printed ready_word on standard output. Otherwise
// the helper is killed and not tracked.
pid_t AppSession::start_helper(const std::vector<std::string>& argv, const std::string& ready_word, bool keep_input) {
  int out[2], in[2] = {-1, -1};
  // O_CLOEXEC keeps these pipe ends out of later children such as the app and launches.
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  if (keep_input && ::pipe2(in, O_CLOEXEC) != 0) return -1;
  // Without keep_input, in[0] is -1, so the helper keeps the log-free default standard input.
  const pid_t pid = spawn(argv, env_, log_path_, out[1], in[0]);
  ::close(out[1]);
  if (keep_input) {
    // The session keeps the writing end until it goes.
    ::close(in[0]);
    helper_inputs_.push_back(in[1]);
  }
  std::string said;
  XvfbSession::wait_until(
      [&] {
        // The poll has no timeout, and each call reads at most 64 bytes. The word may arrive split
        // across reads, so the text is accumulated in said before searching.
        pollfd p{out[0], POLLIN, 0};
        char buf[64];
        if (::poll(&p, 1, 0) > 0) {
          const ssize_t n = ::read(out[0], buf, sizeof buf);
          if (n > 0) said.append(buf, static_cast<size_t>(n));
        }
        return said.find(ready_word) != std::string::npos;
      },
      10);
  ::close(out[0]);
  // Both a failed spawn and a missing word return -1. A helper that started is killed and reaped
  // first.
  if (pid <= 0 || said.find(ready_word) == std::string::npos) {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    return -1;
  }
  helpers_.push_back(pid);
  return pid;
}

void AppSession::end_helper(pid_t pid) {
  const auto it = std::find(helpers_.begin(), helpers_.end(), pid);
  // Pids this session did not start, or already ended, are ignored. Removing the pid keeps the
  // destructor from killing it a second time.
  if (it == helpers_.end()) return;
  helpers_.erase(it);
  kill_launch(pid);
}

int AppSession::launch_again(double timeout_seconds) {
  const pid_t pid = launch();
  const int status = wait_for_launch(pid, timeout_seconds);
  // A launch still running at the timeout is killed and reaped, so it cannot outlive the call. The
  // caller still sees -1.
  if (status == -1) kill_launch(pid);
  return status;
}

pid_t AppSession::launch() { return spawn({program_}, env_, log_path_, -1, -1, working_folder_); }

void AppSession::set_app_environment(const std::string& change) {
  // Example: "-FOO" removes every "FOO=..." entry. "FOO=bar" removes them, then appends "FOO=bar".
  // Only spawns that come later see the change.
  const bool remove = change.starts_with('-');
  const std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
  std::erase_if(env_, [&](const std::string& v) { return v.starts_with(name + "="); });
  if (!remove) env_.push_back(change);
}

int AppSession::wait_for_launch(pid_t pid, double timeout_seconds) {
  if (pid <= 0) return -1;
  int status = 0;
  if (!XvfbSession::wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout_seconds)) return -1;
  // Follows the shell convention: an exit gives its code, and a signal gives 128 plus its number,
  // so SIGKILL gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void AppSession::kill_launch(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool AppSession::app_exited() {
  if (app_ <= 0) return true;
  int status = 0;
  // Checked before any signal is sent, so the result says whether the app had already ended on its
  // own.
  bool by_itself = ::waitpid(app_, &status, WNOHANG) == app_;
  if (!by_itself) {
    ::kill(app_, SIGTERM);
    // Up to 200 polls 10 ms apart give SIGTERM about 2 s. kill(app_, 0) still succeeds on an
    // unreaped child, which then gets SIGKILL and a blocking wait.
    for (int i = 0; i < 200 && ::waitpid(app_, &status, WNOHANG) != app_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::kill(app_, 0) == 0) {
      ::kill(app_, SIGKILL);
      ::waitpid(app_, &status, 0);
    }
  }
  // Resetting app_ makes later calls, including the destructor's, return true at once.
  app_ = -1;
  return by_itself;
}

std::string AppSession::app_log() const { return read_file(log_path_); }

void AppSession::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  CommandResult r = x_.run(argv, 20);
  // EXPECT, not ASSERT: a failed xdotool marks the test failed but lets it go on.
  EXPECT_EQ(r.exit_code, 0) << "xdotool failed: " << args.front();
}

void AppSession::open_overlay_at(int x, int y) {
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(overlay_open());
}

::testing::AssertionResult AppSession::overlay_open(double timeout_seconds) {
  // Both conditions must hold at the same poll: one overlay per monitor, and the keyboard grabbed.
  if (XvfbSession::wait_until([&] { return overlays().size() == monitors_ && x_.keyboard_grabbed(); }, timeout_seconds))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << overlays().size() << " of " << monitors_ << " overlays on screen, keyboard "
                                       << (x_.keyboard_grabbed() ? "held" : "free") << "; log:\n"
                                       << app_log();
}

void AppSession::drag(int x0, int y0, int x1, int y1) {
  // The stop in the middle uses integer halves, e.g. x0 = 100 and x1 = 301 pass through x = 200.
  xdotool({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1", "mousemove",
           std::to_string((x0 + x1) / 2), std::to_string((y0 + y1) / 2), "mousemove", std::to_string(x1),
           std::to_string(y1), "mouseup", "1"});
}

// Atoms are interned once per call. The walk then queries every child of every viewable window,
// one round trip per request.
std::vector<AppWindow> AppSession::app_windows() {
  xcb_connection_t* c = x_.connection();
  auto intern = [&](const char* n) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(n), n), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
  };
  const xcb_atom_t net_wm_name = intern("_NET_WM_NAME");
  const xcb_atom_t wm_window_role = intern("WM_WINDOW_ROLE");
  std::vector<AppWindow> out;
  std::function<void(xcb_window_t)> walk = [&](xcb_window_t parent) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n; ++i) {
      const xcb_window_t w = kids[i];
      xcb_get_window_attributes_reply_t* attr =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      if (!attr) continue;
      const bool viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE;
      const bool override_redirect = attr->override_redirect;
      free(attr);
      // A child of an unmapped window cannot be viewable, so its subtree is skipped as well.
      if (!viewable) continue;
      const std::string cls = get_string_property(c, w, XCB_ATOM_WM_CLASS);
      // A matching window is still descended into, so the app's windows nested inside it are found
      // too.
      if (cls.find("estrovin") != std::string::npos) {
        std::string name = get_string_property(c, w, net_wm_name);
        // Falls back to WM_NAME when _NET_WM_NAME is unset or empty.
        if (name.empty()) name = get_string_property(c, w, XCB_ATOM_WM_NAME);
        out.push_back({w, client_geometry(w), override_redirect, name, get_string_property(c, w, wm_window_role)});
      }
      walk(w);
    }
    free(tree);
  };
  walk(x_.root());
  return out;
}

// The first icon in stacking-tree order, when several instances have docked one each.
std::optional<AppWindow> AppSession::tray_icon() {
  auto icons = tray_icons();
  if (icons.empty()) return std::nullopt;
  return icons.front();
}

std::vector<AppWindow> AppSession::tray_icons() {
  std::vector<AppWindow> out;
  for (auto& w : app_windows())
    if (w.geometry.width <= 64 && w.geometry.height <= 64) out.push_back(w);
  return out;
}

std::vector<AppWindow> AppSession::overlays() {
  std::vector<AppWindow> out;
  for (auto& w : app_windows())
    if (w.role == "overlay") out.push_back(w);
  return out;
}

std::optional<AppWindow> AppSession::menu() {
  for (auto& w : app_windows())
    if (w.override_redirect && w.role.empty() && w.geometry.width < 500 && w.geometry.height > 150) return w;
  return std::nullopt;
}

std::optional<AppWindow> AppSession::toast() {
  for (auto& w : app_windows())
    if (w.role == "toast") return w;
  return std::nullopt;
}

::testing::AssertionResult AppSession::try_open_menu() {
  auto icon = tray_icon();
  if (!icon) return ::testing::AssertionFailure() << "no tray icon; log:\n" << app_log();
  const WindowGeometry& g = icon->geometry;
  // A window of ours that is just coming up (and taking the focus) can
  // close the menu again at once; a user would click once more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Right click at the icon's centre, e.g. an icon at (3800, 0) of size 24 by 24 gets clicked at
    // (3812, 12).
    xdotool({"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height / 2), "click", "3"});
    if (menu_open(2)) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the tray menu did not open; log:\n" << app_log();
}

::testing::AssertionResult AppSession::menu_open(double timeout_seconds) {
  // The failure text is built from a fresh menu() call, so it tells a missing menu apart from one
  // without the keyboard.
  if (XvfbSession::wait_until([&] { return menu().has_value() && x_.keyboard_grabbed(); }, timeout_seconds))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (menu() ? "the menu does not hold the keyboard" : "no menu") << "; log:\n"
                                       << app_log();
}

void AppSession::open_menu() { ASSERT_TRUE(try_open_menu()); }

int AppSession::wait_for_exit(double timeout_seconds) {
  int status = 0;
  // On a timeout app_ is kept, so the destructor still ends the application.
  const bool ended = XvfbSession::wait_until([&] { return ::waitpid(app_, &status, WNOHANG) == app_; }, timeout_seconds);
  if (!ended) return -1;
  app_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

::testing::AssertionResult AppSession::alive_and_answering() {
  if (app_ <= 0) return ::testing::AssertionFailure() << "the application is not running";
  int status = 0;
  // An ended app is reaped here and app_ reset, so the status is reported once and later checks
  // report it as not running.
  if (::waitpid(app_, &status, WNOHANG) == app_) {
    app_ = -1;
    return ::testing::AssertionFailure()
           << "the application ended: "
           << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                   : "exit status " + std::to_string(WEXITSTATUS(status)))
           << "; log:\n" << app_log();
  }
  // The running app must also react: its menu must open, then close after Escape, within 5 s.
  if (auto opened = try_open_menu(); !opened) return opened;
  xdotool({"key", "Escape"});
  if (!XvfbSession::wait_until([&] { return !menu().has_value(); }, 5))
    return ::testing::AssertionFailure() << "the tray menu does not close";
  return ::testing::AssertionSuccess();
}

void AppSession::choose_first_menu_entry() {
  open_menu();
  auto m = menu();
  // open_menu's ASSERT returns only from open_menu, so the menu is checked again before its
  // geometry is used.
  ASSERT_TRUE(m);
  // The first entry's middle, well inside the menu's frame.
  xdotool({"mousemove", std::to_string(m->geometry.x + 40), std::to_string(m->geometry.y + 14), "click", "1"});
}

WindowGeometry AppSession::client_geometry(xcb_window_t w) { return x_.client_geometry(w); }

uint32_t AppSession::pixel(int px, int py) {
  const std::vector<uint32_t> p = pixels({px, py, 1, 1});
  // 0xFFFFFFFF lies outside the 24-bit 0xRRGGBB range, so a failed read never matches a real
  // colour.
  return p.empty() ? 0xFFFFFFFF : p[0];
}

std::vector<uint32_t> AppSession::pixels(const WindowGeometry& a) { return x_.root_pixels(a); }

::testing::AssertionResult AppSession::screen_shows(const std::vector<ExpectedPixel>& expected,
                                                   double timeout_seconds) {
  auto all_right = [&] {
    return std::all_of(expected.begin(), expected.end(),
                       [&](const ExpectedPixel& e) { return e.looks_right(pixel(e.x, e.y)); });
  };
  if (XvfbSession::wait_until(all_right, timeout_seconds)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  // Pixels are read again, so only those still wrong at that moment are named.
  for (const ExpectedPixel& e : expected)
    if (const uint32_t got = pixel(e.x, e.y); !e.looks_right(got))
      failure << e.what << " at " << std::dec << e.x << "," << e.y << " is " << std::hex << got << "; ";
  return failure;
}

ExpectedPixel pixel_near(int x, int y, uint32_t rgb, int tolerance, std::string what) {
  // rgb and tolerance are captured by value, so the ExpectedPixel can outlive this call.
  return {x, y, [=](uint32_t got) { return near_rgb(got, rgb, tolerance); }, std::move(what)};
}

void AppSession::recolor_window(xcb_window_t w, uint32_t rgb) {
  xcb_connection_t* c = x_.connection();
  xcb_change_window_attributes(c, w, XCB_CW_BACK_PIXEL, &rgb);
  // Zero width and height clear the whole window to its new background. The exposures flag also
  // asks for Expose events.
  xcb_clear_area(c, 1, w, 0, 0, 0, 0);
  // The sync makes the server apply the change before the next pixel read.
  x_.sync();
}

void AppSession::set_root_color(uint32_t rgb) {
  recolor_window(x_.root(), rgb);
  // A compositing manager paints the desktop from the root's background
  // picture (_XROOTPMAP_ID), grey without one: one pixel of the colour,
  // tiled, kept for the session.
  xcb_connection_t* c = x_.connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_pixmap_t tile = xcb_generate_id(c);
  // The 1 by 1 pixmap takes the root's depth so it can be drawn with the root's pixel values. Its
  // fill uses a short-lived GC.
  xcb_create_pixmap(c, screen->root_depth, tile, x_.root(), 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, tile, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t all{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c, tile, gc, 1, &all);
  xcb_free_gc(c, gc);
  static constexpr char kName[] = "_XROOTPMAP_ID";
  xcb_intern_atom_reply_t* a =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
  if (a) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_.root(), a->atom, XCB_ATOM_PIXMAP, 32, 1, &tile);
    std::free(a);
  }
  x_.sync();
}

::testing::AssertionResult near_rgb(uint32_t got, uint32_t want, int tolerance) {
  // Compares the blue, green and red bytes and ignores the top byte. Example: 0x112030 against
  // 0x102030 differs by 1 in red and passes at tolerance 2.
  for (int shift : {0, 8, 16}) {
    const int a = (got >> shift) & 0xff, b = (want >> shift) & 0xff;
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
  }
  return ::testing::AssertionSuccess();
}

uint32_t dimmed(uint32_t rgb) {
  uint32_t out = 0;
  // Each channel is scaled by 0.58 and rounded, e.g. 0xc0 = 192 gives 111.36 + 0.5 → 111 = 0x6f,
  // and 0x10 = 16 gives 9.
  for (int shift : {0, 8, 16}) out |= static_cast<uint32_t>(((rgb >> shift) & 0xff) * 0.58 + 0.5) << shift;
  return out;
}

std::string AppSession::settings_text() const {
  // The file under the private HOME, read at the time of the call.
  return read_file(home_ + "/.config/kestrovin/settings.toml");
}

std::string expected_settings_text(const std::string& home, const std::string& last_color,
                                   const std::string& last_width) {
  // The text must match byte for byte. last_color and last_width go in verbatim, e.g. "0" and
  // "3.0".
  return "hotkey = \"cmd_shift_2\"\n"
         "save_dir = \"" + home + "/Desktop\"\n"
         "format = \"png\"\n"
         "magnifier = true\n"
         "remember_tool = false\n"
         "last_color = " + last_color + "\n"
         "last_width = " + last_width + "\n";
}

}  // namespace kv::testing
