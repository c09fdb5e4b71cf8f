// Puts HOME back as it was when the scope ends, whatever a test set it to.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kv::testing {

class ScopedHome {
 public:
  ScopedHome() {
    if (const char* h = std::getenv("HOME")) saved_ = h;
  }
  ~ScopedHome() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace kv::testing
