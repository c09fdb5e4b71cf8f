// The private X sessions: the one `make run` starts when there is no
// display (scripts/run.sh), and the tests' own (XvfbSession). Both start
// Kestrovin only once the window manager has placed the tray's panel, also
// when the window manager starts slowly, as it does on a fresh machine
// whose font cache is stale.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "support/xvfb_session.h"

extern char** environ;

namespace kv::testing {
namespace {

// A folder that goes with the scope.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kv-session-XXXXXX";
    if (::mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every program that loads fonts while it lives (openbox among them) finds
// an empty font cache and scans every font as it starts.
class StaleFontCache {
 public:
  StaleFontCache() {
    if (const char* v = std::getenv("FONTCONFIG_FILE")) saved_ = v;
    const std::string conf = dir_.path() + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                           "  <dir>/usr/share/fonts</dir>\n"
                           "  <cachedir>" << dir_.path() << "/cache</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  }
  ~StaleFontCache() {
    if (saved_)
      setenv("FONTCONFIG_FILE", saved_->c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  }

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

std::string string_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  std::string out;
  if (r) out.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return out;
}

struct Found {
  xcb_window_t id = 0;
  WindowGeometry on_screen;  // root coordinates
  bool override_redirect = false;
};

// The class part of a WM_CLASS value ("instance\0class\0").
std::string class_of(const std::string& wm_class) {
  const size_t start = wm_class.find('\0');
  if (start == std::string::npos) return {};
  const size_t end = wm_class.find('\0', start + 1);
  return wm_class.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Every viewable window anywhere in the tree whose WM_CLASS has the class
// `wm_class`.
std::vector<Found> viewable_windows(xcb_connection_t* c, const std::string& wm_class) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::vector<Found> out;
  std::function<void(xcb_window_t)> walk = [&](xcb_window_t parent) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      const xcb_window_t w = kids[i];
      auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      const bool override_redirect = a && a->override_redirect;
      std::free(a);
      if (!viewable) continue;
      if (class_of(string_property(c, w, XCB_ATOM_WM_CLASS)) == wm_class) {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        if (g && t) out.push_back({w, {t->dst_x, t->dst_y, g->width, g->height}, override_redirect});
        std::free(g);
        std::free(t);
      }
      walk(w);
    }
    std::free(tree);
  };
  walk(root);
  return out;
}

const std::string kPanelClass = "trayer";
const std::string kAppClass = "Kestrovin";

bool inside_screen(const WindowGeometry& g, int width, int height) {
  return g.width > 1 && g.height > 1 && g.x >= 0 && g.y >= 0 && g.x + g.width <= width && g.y + g.height <= height;
}

// The application's tray icon, wholly on a 1920 x 1080 screen.
std::optional<Found> icon_on_screen(xcb_connection_t* c) {
  for (const Found& w : viewable_windows(c, kAppClass))
    if (w.on_screen.width <= 64 && w.on_screen.height <= 64 && inside_screen(w.on_screen, 1920, 1080)) return w;
  return std::nullopt;
}

bool menu_open(xcb_connection_t* c) {
  for (const Found& w : viewable_windows(c, kAppClass))
    if (w.override_redirect && w.on_screen.height > 150) return true;
  return false;
}

// True when the server behind the connection has gone.
bool server_gone(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return xcb_connection_has_error(c) != 0;
}

TEST(TestSession, TheTrayPanelIsPlacedBeforeTheSessionIsReadyEvenWhenTheWindowManagerStartsSlowly) {
  StaleFontCache slow_start;
  XvfbOptions o;
  o.width = 1920;
  o.height = 1080;
  o.window_manager = true;
  o.tray = true;
  XvfbSession x(o);
  const auto panels = viewable_windows(x.connection(), kPanelClass);
  ASSERT_EQ(panels.size(), 1u) << "the tray's panel is not on screen";
  // Placed by the window manager: in a frame, at the top right.
  const WindowGeometry frame = x.top_level_geometry(panels[0].id);
  EXPECT_EQ(frame.y, 0);
  EXPECT_EQ(frame.x + frame.width, 1920);
  EXPECT_NE(frame, (WindowGeometry{0, 0, 1, 32})) << "the panel stayed where it starts";
}

// Tests wait for the keyboard to be held before they type into a menu or
// an overlay; asking must neither miss a grab nor keep the keyboard.
TEST(TestSession, KeyboardGrabbedSeesAnotherClientsGrabAndLeavesTheKeyboardFree) {
  XvfbSession x;
  xcb_connection_t* other = xcb_connect(x.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  auto grab = [&] {
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(r);
    return ok;
  };
  EXPECT_FALSE(x.keyboard_grabbed());
  ASSERT_TRUE(grab()) << "the question left the keyboard taken";
  EXPECT_TRUE(x.keyboard_grabbed());
  EXPECT_TRUE(x.keyboard_grabbed()) << "asked twice";
  xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EXPECT_FALSE(x.keyboard_grabbed());
  EXPECT_TRUE(grab()) << "free again after the question";
  xcb_disconnect(other);
}

// `make run` without a display: scripts/run.sh with Kestrovin, in a process
// group of its own as a command started from a terminal is.
class MakeRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.path().empty());
    ASSERT_FALSE(runtime_.path().empty());
    ::chmod(runtime_.path().c_str(), 0700);
    for (char** e = environ; *e; ++e) {
      const std::string_view v(*e);
      if (v.starts_with("DISPLAY=") || v.starts_with("HOME=") || v.starts_with("XDG_RUNTIME_DIR=") ||
          v.starts_with("QT_QPA_PLATFORM="))
        continue;
      env_.emplace_back(v);
    }
    env_.push_back("HOME=" + home_.path());
    env_.push_back("XDG_RUNTIME_DIR=" + runtime_.path());

    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    run_ = spawn({KV_RUN_SCRIPT, KV_APP_PATH}, err[1]);
    ::close(err[1]);
    err_ = err[0];
    ASSERT_GT(run_, 0);
    // It names the display once Kestrovin is about to start there.
    const std::string marker = "running on virtual display :";
    ASSERT_TRUE(XvfbSession::wait_until([&] { return read_err(), said_.find(marker) != std::string::npos; }, 60))
        << said_;
    const size_t at = said_.find(marker) + marker.size() - 1;
    display_ = said_.substr(at, said_.find_first_of(" \n", at) - at);
    conn_ = xcb_connect(display_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn_)) << display_;
  }

  void TearDown() override {
    if (run_ > 0) {
      ::kill(-run_, SIGKILL);
      ::waitpid(run_, nullptr, 0);
    }
    if (conn_) {
      // Whatever the test did, the session must not outlive it.
      EXPECT_TRUE(XvfbSession::wait_until([&] { return server_gone(conn_); }, 10)) << display_ << " still runs";
      xcb_disconnect(conn_);
    }
    if (err_ >= 0) ::close(err_);
  }

  pid_t spawn(const std::vector<std::string>& argv, int stderr_fd = -1, bool own_group = true) {
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (auto& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (own_group) ::setpgid(0, 0);
      if (stderr_fd >= 0) ::dup2(stderr_fd, STDERR_FILENO);
      const int devnull = ::open("/dev/null", O_RDWR);
      ::dup2(devnull, STDIN_FILENO);
      ::dup2(devnull, STDOUT_FILENO);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (pid > 0 && own_group) ::setpgid(pid, pid);
    return pid;
  }

  void read_err() {
    pollfd p{err_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      char buf[512];
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n <= 0) break;
      said_.append(buf, static_cast<size_t>(n));
    }
  }

  // Waits for the script to end; its exit status, or -1.
  int wait_for_run(double seconds) {
    int status = 0;
    if (!XvfbSession::wait_until([&] { return ::waitpid(run_, &status, WNOHANG) == run_; }, seconds)) return -1;
    run_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  StaleFontCache slow_start_;
  TempDir home_, runtime_;
  std::vector<std::string> env_;
  pid_t run_ = -1;
  int err_ = -1;
  std::string said_, display_;
  xcb_connection_t* conn_ = nullptr;
};

TEST_F(MakeRun, TheIconIsOnScreenKestrovinAnswersAndCtrlCEndsEverything) {
  ASSERT_TRUE(XvfbSession::wait_until([&] { return icon_on_screen(conn_).has_value(); }, 15))
      << "no tray icon on screen; said:\n" << said_;
  // A second launch pops the running one's menu up.
  env_.push_back("DISPLAY=" + display_);
  const pid_t again = spawn({KV_APP_PATH}, -1, false);
  int status = -1;
  ASSERT_EQ(::waitpid(again, &status, 0), again);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return menu_open(conn_); }, 10)) << "the menu did not open";

  // Ctrl-C: the terminal interrupts the whole group.
  ::kill(-run_, SIGINT);
  EXPECT_EQ(wait_for_run(15), 130);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return server_gone(conn_); }, 10)) << "the session outlived Ctrl-C";
  read_err();
  EXPECT_EQ(said_.find("connection broke"), std::string::npos) << "the server went before Kestrovin:\n" << said_;
}

TEST_F(MakeRun, TheSessionEndsWhenMakeRunIsKilled) {
  ::kill(-run_, SIGKILL);
  EXPECT_EQ(wait_for_run(5), 128 + SIGKILL);
  EXPECT_TRUE(XvfbSession::wait_until([&] { return server_gone(conn_); }, 10)) << "the session outlived make run";
}

}  // namespace
}  // namespace kv::testing
