// The monotonic clock and main-run-loop timers.
#pragma once

#include <functional>
#include <memory>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds; only differences mean anything.
  virtual double now() const = 0;
};

// A scheduled timer. Dropping the handle does not stop it; invalidate() does.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
  virtual bool is_valid() const = 0;
};

class Timers {
 public:
  virtual ~Timers() = default;
  // Runs fn once on the main thread after `seconds`.
  virtual std::shared_ptr<Timer> schedule_once(double seconds, std::function<void()> fn) = 0;
  // Runs fn every `seconds` on the main thread until invalidated.
  virtual std::shared_ptr<Timer> schedule_repeating(double seconds, std::function<void()> fn) = 0;
};

}  // namespace kv
