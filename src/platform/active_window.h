// The window that has the keyboard on the desktop, whichever program owns
// it, and giving the keyboard back to it.
#pragma once

#include <cstdint>
#include <optional>

namespace kv {

class ActiveWindow {
 public:
  virtual ~ActiveWindow() = default;
  using Id = uint64_t;
  // The active window now, or none.
  virtual std::optional<Id> active_window() = 0;
  // Asks for `window` to become the active window again.
  virtual void activate_window(Id window) = 0;
};

}  // namespace kv
