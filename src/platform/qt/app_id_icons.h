// Application icons found by the id of an application's windows (a
// Wayland app id, an X11 class) alone: where no window tells its own icon.
#pragma once

#include <string>

#include "platform/application_icons.h"
#include "platform/image.h"

namespace kv {

// The icon theme's icon named by the id; else the icon its desktop entry
// names (a theme name, or a PNG or SVG file); else the theme's icon named by
// the id's last part ("org.example.Viewer": "viewer"). Rendered
// `pixel_size` pixels high; none when nothing names one.
ImageRef icon_for_app_id(const std::string& id, int pixel_size);

class AppIdIcons final : public ApplicationIcons {
 public:
  explicit AppIdIcons(int pixel_size = 36) : size_(pixel_size) {}
  ImageRef icon_for(int32_t, const std::string& owner_name) override { return icon_for_app_id(owner_name, size_); }

 private:
  int size_;
};

}  // namespace kv
