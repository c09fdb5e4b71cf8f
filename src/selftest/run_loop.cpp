/*
 * Serves the main queue, timers and clock on one thread: post_main and add_timer push under mu_
 * and signal wake_, and run() drains them. Posted blocks go before due timers; when neither is
 * ready, run() sleeps on wake_ until the earliest due time or a new post.
 */
#include "selftest/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace kv {

// A timer may be handed to any thread and may outlive the loop: only its
// flag is shared; the rest is the loop's, under its lock.
struct MainRunLoop::Entry : Timer {
  void invalidate() override { valid = false; }
  bool is_valid() const override { return valid; }
  std::atomic<bool> valid{true};
  double due = 0, interval = 0;
  bool repeating = false;
  std::function<void()> fn;
};

MainRunLoop::MainRunLoop() : main_id_(std::this_thread::get_id()) {}

MainRunLoop::~MainRunLoop() {
  for (std::thread& t : background_) t.join();
  // Timers handed out may outlive the loop; they are simply dead.
  for (auto& e : timers_) e->valid = false;
}

void MainRunLoop::post_main(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mu_);
  queue_.push_back(std::move(fn));
  wake_.notify_one();
}

void MainRunLoop::post_background(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mu_);
  background_.emplace_back(std::move(fn));
}

bool MainRunLoop::is_main_thread() const { return std::this_thread::get_id() == main_id_; }

double MainRunLoop::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::shared_ptr<Timer> MainRunLoop::schedule_once(double seconds, std::function<void()> fn) {
  return add_timer(seconds, false, std::move(fn));
}

std::shared_ptr<Timer> MainRunLoop::schedule_repeating(double seconds, std::function<void()> fn) {
  return add_timer(seconds, true, std::move(fn));
}

std::shared_ptr<Timer> MainRunLoop::add_timer(double seconds, bool repeating, std::function<void()> fn) {
  auto e = std::make_shared<Entry>();
  // A negative delay counts as zero, so the timer is due on the next pass of run().
  e->interval = std::max(0.0, seconds);
  e->due = now() + e->interval;
  e->repeating = repeating;
  e->fn = std::move(fn);
  std::lock_guard<std::mutex> lock(mu_);
  timers_.push_back(e);
  wake_.notify_one();
  return e;
}

std::shared_ptr<MainRunLoop::Entry> MainRunLoop::earliest_timer() {
  // Invalidated timers leave the list here, under the lock; invalidate() itself only clears the
  // flag.
  std::erase_if(timers_, [](const std::shared_ptr<Entry>& e) { return !e->valid; });
  auto it = std::min_element(timers_.begin(), timers_.end(),
                             [](const auto& a, const auto& b) { return a->due < b->due; });
  return it == timers_.end() ? nullptr : *it;
}

void MainRunLoop::quit(int status) {
  std::lock_guard<std::mutex> lock(mu_);
  // Only the first status counts: quit(1) then quit(0) makes run() return 1.
  if (!quitting_) status_ = status;
  quitting_ = true;
  wake_.notify_one();
}

int MainRunLoop::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (quitting_) {
      // Cleared so a later run() keeps going until quit() is called again.
      quitting_ = false;
      return status_;
    }
    std::function<void()> work;
    if (!queue_.empty()) {
      work = std::move(queue_.front());
      queue_.pop_front();
    } else if (auto timer = earliest_timer()) {
      if (timer->due > now()) {
        const auto wait = std::chrono::duration<double>(timer->due - now());
        wake_.wait_for(lock, wait);
        continue;
      }
      if (timer->repeating) {
        // The next due time follows from the last, not from now: due at 10.0 with interval 0.5, it
        // next falls due at 10.5 even if it ran at 10.2.
        timer->due += timer->interval;
      } else {
        timer->valid = false;
      }
      // Copied, not moved, since a repeating timer needs its function again.
      work = timer->fn;
    } else {
      wake_.wait(lock);
      continue;
    }
    // Released so the block can post, schedule or quit without blocking on mu_.
    lock.unlock();
    work();
    work = nullptr;  // what the block holds goes before the lock is taken
    lock.lock();
  }
}

}  // namespace kv
