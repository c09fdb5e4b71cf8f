// A main run loop of the program's own, for the command-line modes that run
// without the GUI toolkit (the capture test): the main queue, timers and
// the monotonic clock, all served on the thread that made it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch.h"
#include "platform/timers.h"

namespace kv {

class MainRunLoop final : public Dispatch, public Timers, public Clock {
 public:
  // The thread that makes the loop is its main thread.
  MainRunLoop();
  // Joins the background work still running; posted blocks and timers that
  // never ran are dropped.
  ~MainRunLoop() override;
  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;

  void post_main(std::function<void()> fn) override;
  // Each block runs on a thread of its own.
  void post_background(std::function<void()> fn) override;
  bool is_main_thread() const override;

  std::shared_ptr<Timer> schedule_once(double seconds, std::function<void()> fn) override;
  std::shared_ptr<Timer> schedule_repeating(double seconds, std::function<void()> fn) override;

  double now() const override;

  // Runs posted blocks in posting order and timers when they are due, on the
  // main thread, until quit(); returns the status given to quit(). Blocks
  // posted before the loop runs are kept for it.
  int run();
  // Makes run() return `status` once the block that calls it is done.
  // Callable from any thread.
  void quit(int status);

 private:
  struct Entry;
  std::shared_ptr<Timer> add_timer(double seconds, bool repeating, std::function<void()> fn);
  // The timer due first, if any, dropping invalidated ones. Lock held.
  std::shared_ptr<Entry> earliest_timer();

  const std::thread::id main_id_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::shared_ptr<Entry>> timers_;
  std::vector<std::thread> background_;
  bool quitting_ = false;
  int status_ = 0;
};

}  // namespace kv
