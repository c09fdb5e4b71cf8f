// Whether the program may see the screen.
#pragma once

#include <string>

namespace kv {

class ScreenAccess {
 public:
  virtual ~ScreenAccess() = default;
  // Whether access is granted now.
  virtual bool preflight() const = 0;
  // Asks the system for access; the answer comes later, if at all.
  virtual void request() = 0;
  // The system's settings page for screen access, or empty.
  virtual std::string settings_url() const = 0;
};

}  // namespace kv
