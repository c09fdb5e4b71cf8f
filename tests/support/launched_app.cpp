/*
 * Runs the application under test as a child with a fresh temporary HOME and the X session's
 * environment, reads its memory figures from /proc, and types at it through XTEST. LaunchedApp
 * owns both the child and that HOME: the constructor makes the folder before spawning, because the
 * log lives there, and the destructor stops the child before deleting the folder.
 */
#include "support/launched_app.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

extern char** environ;

namespace kv::testing {

XvfbOptions desktop_session(int width, int height) {
  XvfbOptions o;
  o.width = width;
  o.height = height;
  o.window_manager = true;
  o.tray = true;
  return o;
}

LaunchedApp::LaunchedApp(const XvfbSession& x, const std::string& program) {
  char tmpl[] = "/tmp/kv-bench-home.XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  home_ = tmpl;
  std::vector<std::string> env;
  // The caller's display, runtime folder, home, configuration folder and every QT_ variable are
  // dropped, so the session's values and the new HOME appended next are the only ones the child
  // sees.
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("DISPLAY=") || v.starts_with("XDG_RUNTIME_DIR=") || v.starts_with("HOME=") ||
        v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("QT_"))
      continue;
    env.emplace_back(v);
  }
  for (auto& v : x.environment()) env.push_back(v);
  env.push_back("HOME=" + home_);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr}, envp;
  for (auto& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  const std::string log = log_path();
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (pid_ <= 0) {
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
    throw std::runtime_error("cannot start " + program);
  }
}

LaunchedApp::~LaunchedApp() {
  ::kill(pid_, SIGTERM);
  // After SIGTERM, XvfbSession::wait_until is given 5 and a non-blocking waitpid; if that does not
  // report the child reaped, SIGKILL and a blocking waitpid follow so no zombie is left.
  if (!XvfbSession::wait_until([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ec;
  std::filesystem::remove_all(home_, ec);
}

bool LaunchedApp::running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }

double LaunchedApp::status_mb(const std::string& field) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return -1;
}

XTestKeyboard::XTestKeyboard(xcb_connection_t* c) : c_(c), syms_(xcb_key_symbols_alloc(c)) {}

XTestKeyboard::~XTestKeyboard() { xcb_key_symbols_free(syms_); }

void XTestKeyboard::keys(std::initializer_list<xcb_keysym_t> syms) {
  std::vector<xcb_keycode_t> codes;
  // Every key is looked up before any is pressed, so a missing key throws without leaving earlier
  // keys held down; each returned code array is freed, and only its first code is used.
  for (xcb_keysym_t s : syms) {
    xcb_keycode_t* k = xcb_key_symbols_get_keycode(syms_, s);
    if (!k || !*k) {
      std::free(k);
      throw std::runtime_error("no key code for a key");
    }
    codes.push_back(*k);
    std::free(k);
  }
  for (xcb_keycode_t k : codes) xcb_test_fake_input(c_, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  for (auto k = codes.rbegin(); k != codes.rend(); ++k)
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, *k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  xcb_flush(c_);
}

}  // namespace kv::testing
