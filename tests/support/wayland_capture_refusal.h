// A compositor that refuses to copy outputs, for the tests of what the
// program does then: a socket of its own in front of the session's
// compositor that passes every message through, except that while it
// refuses, each screencopy frame a client asks for is answered "failed"
// (and the compositor's own answers to that frame are dropped). Clients
// that should meet it connect to socket() instead of the session's.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kv::testing {

class WaylandSession;

class WaylandCaptureRefusal {
 public:
  // Listens beside the session's socket; throws std::runtime_error when
  // it cannot.
  explicit WaylandCaptureRefusal(const WaylandSession& session);
  ~WaylandCaptureRefusal();
  WaylandCaptureRefusal(const WaylandCaptureRefusal&) = delete;
  WaylandCaptureRefusal& operator=(const WaylandCaptureRefusal&) = delete;

  // The socket's path, for WAYLAND_DISPLAY.
  const std::string& socket() const { return path_; }
  // Frames asked for from now on fail (true, the start) or are copied.
  void refuse(bool on) { refusing_ = on; }

 private:
  void run();

  std::string path_, upstream_;
  int listener_ = -1, wake_ = -1;
  std::atomic<bool> refusing_{true};
  std::thread thread_;
};

}  // namespace kv::testing
