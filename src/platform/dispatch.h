// The main queue and a background queue. Interface work happens on the main
// thread only; other threads hand work to it with post().
#pragma once

#include <functional>

namespace kv {

class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Runs fn later on the main thread, in posting order. Callable from any
  // thread.
  virtual void post_main(std::function<void()> fn) = 0;
  // Runs fn on a worker thread of user-initiated priority.
  virtual void post_background(std::function<void()> fn) = 0;
  virtual bool is_main_thread() const = 0;
};

}  // namespace kv
