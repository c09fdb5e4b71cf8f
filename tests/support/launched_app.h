// The whole application in a private X session, for benchmarks that use it
// as a user does: started as a user starts it (a fresh HOME, the session's
// display and runtime folder, none of the caller's Qt settings, its output
// in a log in that HOME), and typed at through XTEST by a client of the
// benchmark's own.
#pragma once

#include <sys/types.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <initializer_list>
#include <string>

#include "support/xvfb_session.h"

namespace kv::testing {

// A private X session as a desktop has one: `width` x `height`, a window
// manager and a tray host.
XvfbOptions desktop_session(int width, int height);

class LaunchedApp {
 public:
  // Starts `program` on the session's display; throws std::runtime_error
  // when it cannot.
  LaunchedApp(const XvfbSession& x, const std::string& program);
  // Ends the application (SIGTERM, then SIGKILL) and removes its HOME.
  ~LaunchedApp();
  LaunchedApp(const LaunchedApp&) = delete;
  LaunchedApp& operator=(const LaunchedApp&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& home() const { return home_; }
  std::string log_path() const { return home_ + "/app.log"; }
  bool running() const;
  // A field of the application's /proc status ("VmRSS", "RssShmem", ...)
  // in MB; -1 when there is none.
  double status_mb(const std::string& field) const;

 private:
  std::string home_;
  pid_t pid_ = -1;
};

// Presses keys through XTEST on connection `c`.
class XTestKeyboard {
 public:
  explicit XTestKeyboard(xcb_connection_t* c);
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  // Presses the keys in order, then releases them in reverse, and sends
  // it all; throws std::runtime_error for a key missing from the keymap.
  void keys(std::initializer_list<xcb_keysym_t> syms);

 private:
  xcb_connection_t* c_;
  xcb_key_symbols_t* syms_;
};

}  // namespace kv::testing
