// The icon of the application that owns a window, for the overlay's window
// label.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image.h"

namespace kv {

class ApplicationIcons {
 public:
  virtual ~ApplicationIcons() = default;
  // The icon of the application with process id `pid` (0 or less when
  // unknown) whose windows are of class `owner_name` (empty when unknown):
  // a window's own icon, else the icon theme's icon for the class; none
  // when neither has one. Premultiplied B,G,R,A. Main thread; may ask the
  // window server, so callers cache the answer.
  virtual ImageRef icon_for(int32_t pid, const std::string& owner_name) = 0;
};

}  // namespace kv
