// A function run once from the event loop however often it was asked for
// before it ran; never after its owner has dropped it.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace kv {

class PostedOnce {
 public:
  explicit PostedOnce(std::function<void()> fn) : state_(std::make_shared<State>(State{std::move(fn)})) {}
  PostedOnce(const PostedOnce&) = delete;
  PostedOnce& operator=(const PostedOnce&) = delete;

  void post() {
    if (state_->posted) return;
    state_->posted = true;
    QTimer::singleShot(0, [weak = std::weak_ptr<State>(state_)] {
      const std::shared_ptr<State> state = weak.lock();
      if (!state) return;
      state->posted = false;
      // The function may drop its owner, and this with it.
      std::function<void()> fn = state->fn;
      fn();
    });
  }

 private:
  struct State {
    std::function<void()> fn;
    bool posted = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace kv
