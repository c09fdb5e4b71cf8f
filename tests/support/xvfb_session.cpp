/*
 * Starts a private X server (Xvfb) and optional helpers (openbox, xcompmgr, trayer) as child
 * processes, and gives tests an xcb connection to make, move and inspect windows and to read back
 * root pixels. The constructor runs start, which spawns Xvfb, learns its display number through a
 * pipe, connects, then adds each requested helper in turn, waiting until it shows itself through a
 * root property or a selection owner; any failure runs stop and rethrows. Every child is started
 * by spawn: helpers join the group Xvfb leads, so stop can signal them together. Most window calls
 * end with sync, so the server has handled them before they return.
 */
#include "support/xvfb_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <thread>

// The process's own environment, which spawn copies into each child with the session's DISPLAY and
// XDG_RUNTIME_DIR in place of any it had.
extern char** environ;

namespace kv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Xvfb's -displayfd gets this number in argv before fork, so spawn must make the pipe's write end
// appear under exactly this descriptor in the child.
constexpr int kDisplayFd = 9;  // where Xvfb writes its display number

// Elapsed seconds as a double, so every timed loop here can take fractional timeouts such as
// reap(pid, 0).
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Reads from fd until a newline, EOF or the timeout.
std::string read_line(int fd, double timeout_seconds) {
  // Collects chunks of up to 64 bytes; text after the first newline may come along, so callers cut
  // at that newline.
  std::string out;
  const auto start = Clock::now();
  while (out.find('\n') == std::string::npos) {
    const double left = timeout_seconds - seconds_since(start);
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // The poll timeout is the time left plus 1 ms, so a fraction of a millisecond never turns into
    // a zero-wait poll; a timeout or an interrupted poll just re-checks the clock.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // EOF (every writer closed, for example Xvfb exited) or a read error ends the wait with
    // whatever was gathered, which may lack a newline.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Waits for a child up to `timeout_seconds`; true when it was reaped (its
// wait status then goes to *status).
bool reap(pid_t pid, double timeout_seconds, int* status = nullptr) {
  // Polls with WNOHANG every 5 ms instead of blocking so the wait is bounded; a timeout of 0
  // checks exactly once.
  const auto start = Clock::now();
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      if (status) *status = st;
      return true;
    }
    // ECHILD means the pid was already reaped or is no child of ours, which counts as gone;
    // start_tray relies on this when it reaps the same pid twice.
    if (r < 0 && errno == ECHILD) return true;
    if (seconds_since(start) >= timeout_seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Builds xrandr's WIDTH/MMWxHEIGHT/MMH+X+0 geometry: x 960, width 960, height 1080 give
// "960/254x1080/286+960+0", since 1080 x 25.4 / 96 = 285.75 rounds to 286.
std::string monitor_arg(int x, int width, int height) {
  // Millimetres at 96 dpi, so Qt sees a plain logical DPI.
  const int mm_w = static_cast<int>(std::lround(width * 25.4 / 96));
  const int mm_h = static_cast<int>(std::lround(height * 25.4 / 96));
  return std::to_string(width) + "/" + std::to_string(mm_w) + "x" + std::to_string(height) + "/" +
         std::to_string(mm_h) + "+" + std::to_string(x) + "+0";
}

// Openbox without key bindings (Debian's default binds Print) and with one
// desktop; with no mouse bindings, or the usual click that focuses and
// raises a window.
std::string openbox_rc(bool click_raises) {
  // A left press on a client focuses and raises it; the empty mouse element leaves openbox no
  // mouse bindings.
  const std::string mouse =
      click_raises ? R"(<mouse><context name="Client"><mousebind button="Left" action="Press">)"
                     R"(<action name="Focus"/><action name="Raise"/></mousebind></context></mouse>)"
                   : "<mouse/>";
  // focusNew gives each new window focus and followMouse off keeps focus from following the
  // pointer, so tests decide focus themselves.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard/>
  )" + mouse + R"(
</openbox_config>
)";
}

}  // namespace

// start may throw after children, descriptors and folders exist; the destructor never runs for a
// constructor that throws, so stop undoes what was set up before the exception goes on.
XvfbSession::XvfbSession(const XvfbOptions& options) {
  try {
    start(options);
  } catch (...) {
    stop();
    throw;
  }
}

XvfbSession::~XvfbSession() { stop(); }

// The same two variables spawn puts into every child.
std::vector<std::string> XvfbSession::environment() const {
  return {"DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_dir_};
}

pid_t XvfbSession::spawn(const std::vector<std::string>& argv, Group group_kind, int stdout_fd, int keep_fd,
                         int stderr_fd) const {
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env_strings;
  // Copies this process's environment less DISPLAY and XDG_RUNTIME_DIR, so the session's values
  // replace them instead of appearing twice.
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("DISPLAY=") || v.starts_with("XDG_RUNTIME_DIR=")) continue;
    env_strings.emplace_back(v);
  }
  // Until Xvfb has reported its number display_ is empty, so Xvfb itself starts with no DISPLAY at
  // all.
  if (!display_.empty()) env_strings.push_back("DISPLAY=" + display_);
  env_strings.push_back("XDG_RUNTIME_DIR=" + runtime_dir_);
  std::vector<char*> envp, args;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // execvpe needs writable char pointers that stay valid across fork; argv_copy owns those buffers
  // in this frame.
  std::vector<std::string> argv_copy = argv;
  for (auto& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);
  // The server leads a process group that its helpers join; commands get
  // their own group.
  const pid_t group = group_kind == Group::Server ? server_pid_ : 0;
  // Read before fork so the child can tell whether it was re-parented before its death signal was
  // set.
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  // A failed fork gives -1 with no child; callers treat that as "did not start".
  if (pid < 0) return -1;
  if (pid == 0) {
    ::setpgid(0, group);
    // Should the test process die without its destructors (a crash), the
    // children go too. The signal comes when the thread that forked ends,
    // so a session belongs to a thread that outlives it (the test's own).
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, the death signal would never come, so the child
    // leaves at once with 127.
    if (::getppid() != parent) ::_exit(127);
    // Only descriptors that were given are redirected; otherwise the child shares this process's
    // stdout or stderr.
    if (stdout_fd >= 0) ::dup2(stdout_fd, STDOUT_FILENO);
    if (stderr_fd >= 0) ::dup2(stderr_fd, STDERR_FILENO);
    if (keep_fd >= 0) {
      // The pipe end may already sit at descriptor 9, and dup2 onto itself would keep its
      // close-on-exec flag, so that case clears the flag directly; dup2 to another number makes a
      // copy without the flag.
      if (keep_fd == kDisplayFd) {
        ::fcntl(kDisplayFd, F_SETFD, 0);
      } else {
        ::dup2(keep_fd, kDisplayFd);
      }
    }
    // Standard input comes from /dev/null so no child reads the test's own input; the O_CLOEXEC
    // descriptor closes at exec while the dup2'd stdin stays open.
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid, group);
  // Parent and child both call setpgid, so the group is in place whichever runs first and a group
  // signal sent right after return reaches the child.
  return pid;
}

void XvfbSession::start(const XvfbOptions& options) {
  // mkdtemp fills the X's with a unique name and makes the folder 0700; everything the session
  // writes lives beneath it, and stop removes the whole tree.
  char tmpl[] = "/tmp/kv-xvfb-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  temp_dir_ = tmpl;
  runtime_dir_ = temp_dir_ + "/runtime";
  // XDG_RUNTIME_DIR must be private to its user, hence 0700.
  if (::mkdir(runtime_dir_.c_str(), 0700) != 0) throw std::runtime_error("cannot make " + runtime_dir_);
  log_path_ = temp_dir_ + "/session.log";
  // Append mode lets every child share one log; O_CLOEXEC keeps it out of children unless spawn
  // dup2s it onto stderr. A failed open leaves -1, and children then keep the test's stderr.
  log_fd_ = ::open(log_path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

  int fds[2];
  // Both ends are close-on-exec; spawn puts the write end at descriptor 9 without the flag, so
  // only Xvfb keeps it after exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The screen argument reads WIDTHxHEIGHTxDEPTH, e.g. 1920x1080x24; -noreset keeps the server
  // from resetting when its last client leaves.
  std::vector<std::string> argv{"Xvfb",    "-displayfd", std::to_string(kDisplayFd), "-noreset", "-nolisten",
                                "tcp",     "-screen",    "0",
                                std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                                    std::to_string(options.depth)};
  argv.insert(argv.end(), options.server_args.begin(), options.server_args.end());
  // Xvfb gets a group of its own that it leads, so its pid is also the group id the helpers later
  // join.
  server_pid_ = spawn(argv, Group::Own, -1, fds[1], log_fd_);
  ::close(fds[1]);
  // The parent's write end is closed first, so if Xvfb exits without writing, read_line sees EOF
  // instead of waiting the full 20 s; a failed spawn skips the read.
  const std::string line = server_pid_ > 0 ? read_line(fds[0], 20) : std::string();
  ::close(fds[0]);
  // An empty read or one without a newline is a partial answer and counts as failure.
  if (line.empty() || line.find('\n') == std::string::npos)
    throw std::runtime_error("Xvfb did not start (is it installed?)" + log_tail());
  // The text before the newline is the display number: a reported 1 becomes ":1".
  display_ = ":" + line.substr(0, line.find('\n'));

  // xcb_connect returns a connection object even when it fails, so its error flag is checked too.
  conn_ = xcb_connect(display_.c_str(), nullptr);
  if (!conn_ || xcb_connection_has_error(conn_)) throw std::runtime_error("cannot connect to " + display_);

  if (options.two_monitors) {
    // An odd width gives the extra column to the right monitor: 1921 splits into 960 and 961.
    const int half = options.width / 2;
    for (const auto& args : {std::vector<std::string>{"xrandr", "--setmonitor", "LEFT",
                                                      monitor_arg(0, half, options.height), "screen"},
                             std::vector<std::string>{"xrandr", "--setmonitor", "RIGHT",
                                                      monitor_arg(half, options.width - half, options.height),
                                                      "none"}}) {
      // Each xrandr call must exit with 0 before the next runs.
      const CommandResult r = run(args);
      if (r.exit_code != 0) throw std::runtime_error("xrandr --setmonitor failed");
    }
  }

  if (options.window_manager) {
    const std::string rc = temp_dir_ + "/rc.xml";
    // The temporary stream is flushed and closed at the end of this statement, before openbox
    // reads the file.
    std::ofstream(rc) << openbox_rc(options.click_raises);
    const pid_t pid = spawn({"openbox", "--config-file", rc}, Group::Server, -1, -1, log_fd_);
    if (pid < 0) throw std::runtime_error("cannot start openbox");
    // The pid is recorded before the wait so stop ends openbox even when the wait below throws.
    helpers_.push_back(pid);
    // Openbox signals that it runs by setting _NET_SUPPORTING_WM_CHECK on the root; start waits up
    // to 20 s for it.
    if (!wait_until([&] { return has_wm_check(); }, 20))
      throw std::runtime_error("openbox did not start" + log_tail());
    // Set before the probe: create_window waits for management only when this flag is true, so the
    // probe blocks until openbox has managed a window, or throws after 10 s.
    window_manager_ = true;
    // Ready once it manages a window: until then (under load, seconds
    // after it announced itself) a window mapped by the test may wait.
    TestWindowSpec probe;
    probe.width = probe.height = 1;
    destroy_window(create_window(probe));
  }

  if (options.compositor) {
    const pid_t pid = spawn({"xcompmgr"}, Group::Server, -1, -1, log_fd_);
    if (pid < 0) throw std::runtime_error("cannot start xcompmgr");
    helpers_.push_back(pid);
    // Running once it owns the compositing manager's selection.
    if (!wait_until([&] { return selection_owner("_NET_WM_CM_S0") != XCB_NONE; }, 20))
      throw std::runtime_error("xcompmgr did not start (is it installed?)" + log_tail());
  }

  // The tray comes last, after window_manager_ is known, because start_tray checks the panel's
  // placement only under a window manager.
  if (options.tray) start_tray();
}

void XvfbSession::start_tray() {
  // With a window manager, the tray is ready once the manager has placed
  // its panel: a request that reached openbox while it was starting can
  // stay unread (it is poked meanwhile), and a tray host whose panel is
  // still not placed is started again.
  const xcb_atom_t tray = atom("_NET_SYSTEM_TRAY_S0");
  // Ready when the tray selection has an owner and, under a window manager, the panel is placed;
  // every check that finds an owner but no placed panel pokes openbox.
  const auto ready = [&] {
    auto* r = xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, tray), nullptr);
    const bool owned = r && r->owner != XCB_NONE;
    std::free(r);
    if (!owned) return false;
    if (!window_manager_ || tray_panel_placed()) return true;
    poke_window_manager();
    return false;
  };
  // At most three trayer starts; one not ready within 10 s is ended and dropped from helpers_
  // before the next.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t pid = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height",
                             "32", "--SetDockType", "true"},
                            Group::Server, -1, -1, log_fd_);
    if (pid < 0) throw std::runtime_error("cannot start trayer");
    helpers_.push_back(pid);
    // The wait also ends when trayer exits; the second reap then tells a running trayer (not
    // reaped, so return) from one that died (already reaped, and ECHILD counts it gone).
    if (wait_until([&] { return ready() || reap(pid, 0); }, 10) && !reap(pid, 0)) return;
    ::kill(pid, SIGTERM);
    // SIGTERM gets 3 s; then SIGKILL and a blocking waitpid make sure the pid is reaped before it
    // is forgotten.
    if (!reap(pid, 3)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    helpers_.pop_back();
  }
  throw std::runtime_error("trayer did not start, or its panel was never placed" + log_tail());
}

void XvfbSession::stop() {
  // Each step clears its own state, so a second call to stop does nothing more.
  if (conn_) {
    xcb_disconnect(conn_);
    conn_ = nullptr;
  }
  if (server_pid_ > 0) {
    // The helpers first, so that they leave quietly instead of complaining
    // about a lost server.
    bool all = true;
    // All helpers get SIGTERM before any wait, so they shut down together and the 3 s waits
    // overlap.
    for (pid_t h : helpers_) ::kill(h, SIGTERM);
    // reap sits left of && so it runs for every helper even after one has timed out.
    for (pid_t h : helpers_) all = reap(h, 3) && all;
    ::kill(-server_pid_, SIGTERM);
    all = reap(server_pid_, 3) && all;
    // If anything outlived its 3 s, SIGKILL goes to the group and to each helper, and blocking
    // waits reap them all so no zombie remains.
    if (!all) {
      ::kill(-server_pid_, SIGKILL);
      for (pid_t h : helpers_) ::kill(h, SIGKILL);
      ::waitpid(server_pid_, nullptr, 0);
      for (pid_t h : helpers_) ::waitpid(h, nullptr, 0);
    }
    server_pid_ = -1;
    helpers_.clear();
  }
  if (log_fd_ >= 0) {
    ::close(log_fd_);
    log_fd_ = -1;
  }
  if (!temp_dir_.empty()) {
    std::error_code ec;
    // Errors are ignored so teardown always finishes; the runtime folder and log go with the tree.
    std::filesystem::remove_all(temp_dir_, ec);
    temp_dir_.clear();
  }
}

std::string XvfbSession::log_tail() const {
  std::ifstream in(log_path_);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (all.empty()) return {};
  // Only the last 2000 bytes, led by a colon and a newline, so the text reads as the end of an
  // error message such as "openbox did not start:"; an empty or missing log adds nothing.
  return ":\n" + all.substr(all.size() > 2000 ? all.size() - 2000 : 0);
}

void XvfbSession::export_for_qt(const std::string& screen_scale_factors) const {
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // An empty argument leaves any existing value in place rather than clearing it.
  if (!screen_scale_factors.empty()) setenv("QT_SCREEN_SCALE_FACTORS", screen_scale_factors.c_str(), 1);
}

CommandResult XvfbSession::run(const std::vector<std::string>& argv, double timeout_seconds) const {
  CommandResult result;
  int fds[2];
  // A failed pipe or spawn returns the result untouched.
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  // Only stdout goes to the pipe; the command leads its own group so a timeout can kill everything
  // it started.
  const pid_t pid = spawn(argv, Group::Own, fds[1]);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return result;
  }
  const auto start = Clock::now();
  bool timed_out = false;
  for (;;) {
    const double left = timeout_seconds - seconds_since(start);
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // The extra millisecond keeps a sub-millisecond remainder from becoming a zero-wait poll; a
    // timeout or interruption re-checks the clock.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // EOF means every writer closed the pipe, normally because the command and anything it started
    // exited.
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // The reap gets only what is left of the timeout; a timed-out read or a child still alive is
  // killed with its whole group and reaped, and exit_code stays unset.
  if (timed_out || !reap(pid, std::max(0.0, timeout_seconds - seconds_since(start)), &status)) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return result;
  }
  // Only a normal exit sets exit_code; a command ended by a signal leaves it at its initial value.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// The condition is tried before the clock, so even a zero timeout tests it once.
bool XvfbSession::wait_until(const std::function<bool()>& condition, double timeout_seconds) {
  const auto start = Clock::now();
  for (;;) {
    if (condition()) return true;
    if (seconds_since(start) >= timeout_seconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

xcb_connection_t* XvfbSession::connection() { return conn_; }

// The root of the connection's first screen.
xcb_window_t XvfbSession::root() { return xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root; }

// A GetInputFocus round trip: its reply comes only after the server has handled every earlier
// request, so their effects are visible; the reply itself is discarded.
void XvfbSession::sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

xcb_atom_t XvfbSession::atom(const char* name) {
  // only_if_exists is 0, so unknown names are created; NONE comes back only when the request
  // fails.
  auto* r = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                  nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(r);
  return a;
}

namespace {

std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
  // Asks for up to 65536 32-bit units from offset 0 without deleting; a missing property, or one
  // of another format or type, gives an empty vector.
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1u << 16), nullptr);
  std::vector<uint32_t> out;
  if (r && r->format == 32 && r->type == type) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    // The value length is in bytes, so dividing by 4 gives the count of 32-bit items.
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

}  // namespace

bool XvfbSession::has_wm_check() {
  // Only the presence of this root property is checked, not the window it names.
  return !property32(conn_, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).empty();
}

bool XvfbSession::is_managed(xcb_window_t window) {
  const auto list = property32(conn_, root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
  // Managed means listed in the stacking list, framed with four extents (left, right, top, bottom)
  // and viewable.
  if (std::find(list.begin(), list.end(), window) == list.end()) return false;
  if (property32(conn_, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL).size() != 4) return false;
  auto* a = xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr);
  const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return viewable;
}

std::optional<xcb_window_t> XvfbSession::tray_panel() {
  // trayer's panel: a top-level window (or one in a frame) of class
  // "panel", "trayer".
  static constexpr std::string_view kClass{"panel\0trayer\0", 13};
  // Root children plus their children, so the panel is found both before and after the window
  // manager wraps it in a frame.
  std::vector<xcb_window_t> candidates;
  auto* t = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root()), nullptr);
  if (!t) return std::nullopt;
  const xcb_window_t* kids = xcb_query_tree_children(t);
  for (int i = 0; i < xcb_query_tree_children_length(t); ++i) {
    candidates.push_back(kids[i]);
    auto* f = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, kids[i]), nullptr);
    if (!f) continue;
    const xcb_window_t* inner = xcb_query_tree_children(f);
    candidates.insert(candidates.end(), inner, inner + xcb_query_tree_children_length(f));
    std::free(f);
  }
  std::free(t);
  for (const xcb_window_t w : candidates) {
    // Reads up to 16 units (64 bytes) of WM_CLASS; a match needs exactly these 13 bytes, both
    // terminating zero bytes included.
    auto* r = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16), nullptr);
    const bool match =
        r && std::string_view(static_cast<const char*>(xcb_get_property_value(r)),
                              static_cast<size_t>(xcb_get_property_value_length(r))) == kClass;
    std::free(r);
    if (match) return w;
  }
  return std::nullopt;
}

bool XvfbSession::tray_panel_placed() {
  // Placed: managed, at the top edge and away from the origin, where the
  // panel waits until the window manager has handled it.
  const auto panel = tray_panel();
  if (!panel || !is_managed(*panel)) return false;
  const WindowGeometry g = top_level_geometry(*panel);
  // A panel at (1800, 0) counts as placed; one still at (0, 0) does not.
  return g.y == 0 && g.x > 0;
}

void XvfbSession::poke_window_manager() {
  // Openbox can leave a request that arrived while it was starting unread
  // until its socket stirs again; a property change on the root (which it
  // watches) stirs it.
  const uint32_t v = 0;
  // The value is irrelevant, only the change on the root matters; xcb_flush sends it now since no
  // reply is awaited.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root(), atom("_KV_TEST_POKE"), XCB_ATOM_CARDINAL, 32, 1, &v);
  xcb_flush(conn_);
}

xcb_window_t XvfbSession::create_window(const TestWindowSpec& spec) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  const xcb_window_t w = xcb_generate_id(conn_);
  // The server paints the background itself, so no event loop is needed
  // for the window to show its colour.
  const uint32_t values[] = {spec.pixel.value_or(spec.rgb & 0xffffffu), spec.override_redirect ? 1u : 0u};
  // The value list follows the mask's bit order, back pixel before override-redirect, as X
  // requires; spec.pixel is used as is when set, otherwise rgb's low 24 bits.
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<int16_t>(spec.x),
                    static_cast<int16_t>(spec.y), static_cast<uint16_t>(spec.width), static_cast<uint16_t>(spec.height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  // The picture replaces the plain background before mapping, so the first paint already shows it.
  if (!spec.picture.empty()) set_background_picture(w, spec);
  if (!spec.wm_class.empty()) {
    // WM_CLASS holds the instance then the class, each ended by a zero byte, the form tray_panel
    // compares against.
    std::string v = spec.wm_instance + std::string(1, '\0') + spec.wm_class + std::string(1, '\0');
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(v.size()), v.data());
  }
  if (spec.pid)
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &*spec.pid);
  // The title goes into both the UTF-8 _NET_WM_NAME and the older Latin-1 WM_NAME.
  if (!spec.title.empty()) {
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<uint32_t>(spec.title.size()), spec.title.data());
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(spec.title.size()), spec.title.data());
  }
  if (!spec.type.empty()) {
    const xcb_atom_t type = atom(spec.type.c_str());
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
  }
  if (spec.opacity) {
    // Opacity 0 to 1 maps onto the full 32-bit range: 1.0 gives 4294967295 and 0.5 gives
    // 2147483648.
    const uint32_t v = static_cast<uint32_t>(std::lround(*spec.opacity * 4294967295.0));
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1,
                        &v);
  }
  // WM_NORMAL_HINTS with a user-given position and size, so the window
  // manager keeps them.
  uint32_t hints[18] = {1 | 2 | 4 | 8, static_cast<uint32_t>(spec.x), static_cast<uint32_t>(spec.y),
                        static_cast<uint32_t>(spec.width), static_cast<uint32_t>(spec.height)};
  // The first word holds the hint flags and the next four x, y, width and height; the other 13 of
  // the 18 words stay zero.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  if (spec.map) xcb_map_window(conn_, w);
  // The round trip makes the window and its properties exist on the server before the test or the
  // check below looks at it.
  sync();
  // Override-redirect windows bypass the manager and unmapped ones are never managed, so only
  // mapped normal windows are waited for; each failed check pokes openbox.
  if (spec.map && window_manager_ && !spec.override_redirect) {
    if (!wait_until([&] { return is_managed(w) || (poke_window_manager(), false); }, 10))
      throw std::runtime_error("the window manager did not manage a test window");
  }
  return w;
}

void XvfbSession::set_background_picture(xcb_window_t w, const TestWindowSpec& spec) {
  // One pixel per window pixel is required: a 3 x 2 window needs 6.
  if (spec.picture.size() != static_cast<size_t>(spec.width) * spec.height)
    throw std::runtime_error("a test window's picture does not fit its size");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
  const xcb_pixmap_t pixmap = xcb_generate_id(conn_);
  xcb_create_pixmap(conn_, screen->root_depth, pixmap, w, static_cast<uint16_t>(spec.width),
                    static_cast<uint16_t>(spec.height));
  const xcb_gcontext_t gc = xcb_generate_id(conn_);
  xcb_create_gc(conn_, gc, pixmap, 0, nullptr);
  // Rows of 32-bit pixels (B,G,R,X in memory), in bands that each fit one
  // request.
  const size_t row_bytes = static_cast<size_t>(spec.width) * 4;
  // The maximum request length counts 4-byte units, and 64 bytes are held back for the request
  // header: with 262140 bytes and a 1920-wide picture (7680 bytes a row), a band is 34 rows.
  const size_t max_bytes = static_cast<size_t>(xcb_get_maximum_request_length(conn_)) * 4 - 64;
  // At least one row a band, even if a single row exceeds the limit.
  const int band = std::max(1, static_cast<int>(max_bytes / row_bytes));
  for (int y0 = 0; y0 < spec.height; y0 += band) {
    const int rows = std::min(band, spec.height - y0);
    xcb_put_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(spec.width),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y0), 0, screen->root_depth,
                  static_cast<uint32_t>(row_bytes * rows),
                  reinterpret_cast<const uint8_t*>(spec.picture.data() + static_cast<size_t>(y0) * spec.width));
  }
  // The window's background becomes the pixmap; freeing the gc and pixmap afterwards only drops
  // this client's handles.
  xcb_change_window_attributes(conn_, w, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_free_gc(conn_, gc);
  xcb_free_pixmap(conn_, pixmap);  // the window keeps it as its background
}

std::optional<xcb_window_t> XvfbSession::active_window() {
  // A missing property and a NONE value both give nothing.
  const std::vector<uint32_t> v = property32(conn_, root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
  if (v.empty() || v[0] == XCB_WINDOW_NONE) return std::nullopt;
  return v[0];
}

xcb_window_t XvfbSession::selection_owner(const char* selection) {
  xcb_get_selection_owner_reply_t* r =
      xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atom(selection)), nullptr);
  const xcb_window_t owner = r ? r->owner : xcb_window_t{XCB_NONE};
  std::free(r);
  return owner;
}

bool XvfbSession::keyboard_grabbed() {
  // The grab and its release go out together, so the server handles them
  // one after the other: when nobody held the keyboard no other client can
  // find it taken by us.
  const xcb_grab_keyboard_cookie_t cookie =
      xcb_grab_keyboard(conn_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  xcb_ungrab_keyboard(conn_, XCB_CURRENT_TIME);
  xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(conn_, cookie, nullptr);
  if (!r) return false;
  const uint8_t status = r->status;
  std::free(r);
  // Success means the keyboard was free and is released by the ungrab sent with it; a missing
  // reply counts as not grabbed.
  return status == XCB_GRAB_STATUS_ALREADY_GRABBED || status == XCB_GRAB_STATUS_FROZEN;
}

void XvfbSession::destroy_window(xcb_window_t window) {
  xcb_destroy_window(conn_, window);
  sync();
}

void XvfbSession::unmap_window(xcb_window_t window) {
  xcb_unmap_window(conn_, window);
  sync();
}

void XvfbSession::raise_window(xcb_window_t window) {
  const uint32_t mode = XCB_STACK_MODE_ABOVE;
  // Stack mode Above with no sibling puts the window above all its siblings.
  xcb_configure_window(conn_, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
  sync();
}

void XvfbSession::iconify_window(xcb_window_t window) {
  // A WM_CHANGE_STATE client message sent to the root with the substructure masks is the ICCCM
  // request for the manager to iconify a window.
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = atom("WM_CHANGE_STATE");
  ev.data.data32[0] = 3;  // IconicState
  xcb_send_event(conn_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  sync();
  const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
  const xcb_atom_t state = atom("_NET_WM_STATE");
  // Iconified means _NET_WM_STATE_HIDDEN appears in the window's state; each miss pokes openbox,
  // and 10 s without it throws.
  const bool done = wait_until([&] {
    const auto s = property32(conn_, window, state, XCB_ATOM_ATOM);
    if (std::find(s.begin(), s.end(), hidden) != s.end()) return true;
    poke_window_manager();
    return false;
  }, 10);
  if (!done) throw std::runtime_error("the window manager did not iconify a test window");
}

void XvfbSession::set_cardinal_property(xcb_window_t window, const char* name, uint32_t value) {
  // Replaces the property with one 32-bit value; sync makes it visible before return.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_CARDINAL, 32, 1, &value);
  sync();
}

void XvfbSession::set_atom_property(xcb_window_t window, const char* name, const std::vector<std::string>& atom_names) {
  std::vector<xcb_atom_t> atoms;
  for (const auto& n : atom_names) atoms.push_back(atom(n.c_str()));
  // An empty name list writes an empty atom property rather than deleting it.
  xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, atom(name), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  sync();
}

WindowGeometry XvfbSession::top_level_geometry(xcb_window_t window) {
  const xcb_window_t r = root();
  xcb_window_t w = window;
  // Climbs parent links until the parent is the root, so a framed window reports its frame's
  // geometry; a failed query gives the default geometry.
  for (;;) {
    auto* t = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, w), nullptr);
    if (!t) return {};
    const xcb_window_t parent = t->parent;
    std::free(t);
    if (parent == r || parent == XCB_NONE) break;
    w = parent;
  }
  auto* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
  if (!g) return {};
  // Width and height include the border on both sides: 100 wide with border 1 gives 102.
  WindowGeometry out{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
  std::free(g);
  return out;
}

WindowGeometry XvfbSession::client_geometry(xcb_window_t w) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, w), nullptr);
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(conn_, xcb_translate_coordinates(conn_, w, root(), 0, 0), nullptr);
  WindowGeometry out;
  // Position is the window's origin translated to root coordinates and size its inner size without
  // border; any failed reply leaves the default geometry.
  if (g && t) out = {t->dst_x, t->dst_y, g->width, g->height};
  std::free(g);
  std::free(t);
  return out;
}

std::vector<uint32_t> XvfbSession::root_pixels(const WindowGeometry& a) {
  // All planes (~0) of the area in Z-pixmap format; an area reaching outside the root gets no
  // reply and the result is empty.
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      conn_,
      xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), static_cast<int16_t>(a.x), static_cast<int16_t>(a.y),
                    static_cast<uint16_t>(a.width), static_cast<uint16_t>(a.height), ~0u),
      nullptr);
  if (!r) return {};
  // 24-bit screens keep 4 bytes a pixel, B, G, R and padding.
  const uint8_t* d = xcb_get_image_data(r);
  std::vector<uint32_t> out(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
  // Each pixel becomes 0xRRGGBB from bytes B, G, R: bytes 10 20 30 00 give 0x302010; data shorter
  // than 4 bytes a pixel gives an empty vector.
  if (static_cast<size_t>(xcb_get_image_data_length(r)) >= out.size() * 4)
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = (uint32_t(d[4 * i + 2]) << 16) | (uint32_t(d[4 * i + 1]) << 8) | d[4 * i];
  else
    out.clear();
  std::free(r);
  return out;
}

}  // namespace kv::testing
