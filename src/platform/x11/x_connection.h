// One xcb connection of the platform layer's own (never the GUI's), with
// replies awaited against a deadline: a stopped or wedged server makes a
// request fail instead of hanging its thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace kv {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XReply = std::unique_ptr<T, FreeDeleter>;

class XConnection {
 public:
  using Clock = std::chrono::steady_clock;
  using Deadline = Clock::time_point;

  // Connects to `display` (empty: $DISPLAY); none when no server answers.
  // Connecting itself is not bounded by a deadline.
  static std::unique_ptr<XConnection> open(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  xcb_connection_t* get() const { return c_; }
  xcb_screen_t* screen() const { return screen_; }
  xcb_window_t root() const { return screen_->root; }

  // A connection that failed (I/O error, a reply that never came) is
  // useless: its requests may still be answered later, out of turn.
  bool broken() const;

  // Waits until the reply or error of request `sequence` has arrived, or the
  // deadline has passed (which breaks the connection). Null on an error or
  // a timeout.
  void* wait_raw(unsigned sequence, Deadline deadline);
  template <typename R>
  XReply<R> wait(unsigned sequence, Deadline deadline) {
    return XReply<R>(static_cast<R*>(wait_raw(sequence, deadline)));
  }
  // A round trip: every request sent before it has been processed. False
  // when the deadline passed or the connection failed.
  bool sync(Deadline deadline);
  // Drops queued events and errors of unchecked requests, which nobody
  // reads on these connections.
  void discard_events();

  // The atom of a name (interned once and remembered); XCB_ATOM_NONE on
  // failure.
  xcb_atom_t atom(const char* name, Deadline deadline);
  // Interns every name not known yet in one round trip.
  void intern_atoms(const std::vector<const char*>& names, Deadline deadline);

 private:
  XConnection(xcb_connection_t* c, xcb_screen_t* screen) : c_(c), screen_(screen) {}
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  bool broken_ = false;
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

}  // namespace kv
