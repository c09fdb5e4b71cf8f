// Application icons from the X server: the _NET_WM_ICON of a client window
// of that process and class, else a lookup by the class name (the icon
// theme), else none. Reads on a connection of its own, with a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/application_icons.h"

namespace kv {

class XConnection;

class X11ApplicationIcons final : public ApplicationIcons {
 public:
  // `by_class` finds an icon by a window class name (none when it has none).
  // `wanted_size`: the icon edge in pixels the label draws at most.
  explicit X11ApplicationIcons(std::function<ImageRef(const std::string&)> by_class, std::string display = {},
                               uint32_t wanted_size = 36,
                               std::chrono::milliseconds reply_timeout = std::chrono::milliseconds(300));
  ~X11ApplicationIcons() override;
  X11ApplicationIcons(const X11ApplicationIcons&) = delete;
  X11ApplicationIcons& operator=(const X11ApplicationIcons&) = delete;

  ImageRef icon_for(int32_t pid, const std::string& owner_name) override;

 private:
  ImageRef window_icon(int32_t pid, const std::string& owner_name);

  std::function<ImageRef(const std::string&)> by_class_;
  std::string display_;
  uint32_t wanted_;
  std::chrono::milliseconds timeout_;
  std::unique_ptr<XConnection> conn_;
};

}  // namespace kv
