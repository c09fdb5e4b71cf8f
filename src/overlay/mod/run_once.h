// One-shot timer callables that run at most once: each carries a pending
// flag that its first run clears.
#pragma once

#include <functional>
#include <memory>

namespace kv {

inline std::function<void()> run_once(std::function<void()> fn) {
  auto pending = std::make_shared<bool>(true);
  return [pending, fn = std::move(fn)] {
    if (!*pending) return;
    *pending = false;
    fn();
  };
}

}  // namespace kv
