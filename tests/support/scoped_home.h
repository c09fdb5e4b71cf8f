// Puts HOME and XDG_CONFIG_HOME back as they were when the scope ends,
// whatever a test set them to. XDG_CONFIG_HOME is unset meanwhile, so the
// configuration folder follows HOME (~/.config) unless a test sets it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kv::testing {

class ScopedHome {
 public:
  ScopedHome() {
    if (const char* h = std::getenv("HOME")) home_ = h;
    if (const char* c = std::getenv("XDG_CONFIG_HOME")) config_ = c;
    unsetenv("XDG_CONFIG_HOME");
  }
  ~ScopedHome() {
    put_back("HOME", home_);
    put_back("XDG_CONFIG_HOME", config_);
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  static void put_back(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> home_, config_;
};

}  // namespace kv::testing
