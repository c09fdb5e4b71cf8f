// Process-wide access to one implementation of a platform interface.
// The application installs the Qt/X11 implementations at start-up; tests
// install fakes for the length of a test with Service<T>::Scoped.
#pragma once

#include "base/fatal.h"

namespace kv {

template <typename T>
class Service {
 public:
  static T& get() {
    if (!instance_) fatal("platform service used before it was installed");
    return *instance_;
  }
  static T* get_if() { return instance_; }
  static void install(T* impl) { instance_ = impl; }

  // Installs impl until the end of the scope, then puts back what was there.
  class Scoped {
   public:
    explicit Scoped(T* impl) : previous_(instance_) { instance_ = impl; }
    ~Scoped() { instance_ = previous_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    T* previous_;
  };

 private:
  static inline T* instance_ = nullptr;
};

}  // namespace kv
