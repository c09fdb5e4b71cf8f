// Process-wide access to one implementation of a platform interface.
// The application installs the Qt/X11 implementations at start-up; tests
// install fakes for the length of a test with Service<T>::Scoped.
#pragma once

#include <atomic>

#include "base/fatal.h"

namespace kv {

template <typename T>
class Service {
 public:
  static T& get() {
    T* impl = instance_.load(std::memory_order_acquire);
    if (!impl) fatal("platform service used before it was installed");
    return *impl;
  }
  static T* get_if() { return instance_.load(std::memory_order_acquire); }
  static void install(T* impl) { instance_.store(impl, std::memory_order_release); }

  // Installs impl until the end of the scope, then puts back what was there.
  class Scoped {
   public:
    explicit Scoped(T* impl) : previous_(get_if()) { install(impl); }
    ~Scoped() { install(previous_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    T* previous_;
  };

 private:
  // Read from worker threads too (capture completions post to the main
  // queue), so installing and reading are atomic.
  static inline std::atomic<T*> instance_{nullptr};
};

}  // namespace kv
