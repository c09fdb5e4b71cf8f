// The main queue is Qt's event loop; background work runs on Qt's global
// thread pool.
#pragma once

#include "platform/dispatch.h"
#include "platform/timers.h"

namespace kv {

class QtDispatch : public Dispatch {
 public:
  void post_main(std::function<void()> fn) override;
  void post_background(std::function<void()> fn) override;
  bool is_main_thread() const override;
};

class SteadyClock : public Clock {
 public:
  double now() const override;
};

class QtTimers : public Timers {
 public:
  std::shared_ptr<Timer> schedule_once(double seconds, std::function<void()> fn) override;
  std::shared_ptr<Timer> schedule_repeating(double seconds, std::function<void()> fn) override;
};

}  // namespace kv
