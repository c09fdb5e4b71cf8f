// Test states for the overlay logic: two displays side by side (1440 x 900
// at scale 2, the primary, and 1920 x 1080 at scale 1 to its right), a
// synthetic frozen image for each, and a few windows.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/service.h"
#include "overlay/editor/frame_areas.h"
#include "overlay/editor/overlay_state.h"
#include "platform/events.h"
#include "platform/image.h"

namespace kv::testing {

// A BGRA bitmap being painted, later frozen into an Image.
struct Canvas {
  uint32_t width, height;
  std::vector<uint8_t> bytes;
  Canvas(uint32_t w, uint32_t h, Rgb fill) : width(w), height(h), bytes(size_t{w} * h * 4) {
    fill_rect(0, 0, w, h, fill);
  }
  void set(int64_t x, int64_t y, Rgb c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &bytes[(size_t(y) * width + size_t(x)) * 4];
    p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = 255;
  }
  void fill_rect(int64_t x, int64_t y, int64_t w, int64_t h, Rgb c) {
    for (int64_t j = y; j < y + h; ++j)
      for (int64_t i = x; i < x + w; ++i) set(i, j, c);
  }
  ImageRef image() const {
    std::shared_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    return Image::make_bgra(width, height, size_t{width} * 4, std::move(data), bytes.size());
  }
};

inline DisplayInfo display_info(double frame_x, double frame_y, double w, double h, double scale,
                                double primary_height) {
  DisplayInfo d;
  d.frame_x = frame_x, d.frame_y = frame_y, d.frame_width = w, d.frame_height = h;
  d.capture_x = frame_x, d.capture_y = primary_height - (frame_y + h);
  d.capture_width = w, d.capture_height = h;
  d.scale = scale;
  return d;
}

inline WindowInfo window(std::string owner, double x, double y, double w, double h) {
  WindowInfo info;
  info.owner_name = std::move(owner);
  info.x = x, info.y = y, info.width = w, info.height = h;
  info.owner_pid = 100;
  return info;
}

// The windows of the test desktop, in capture coordinates, front-most first.
// Display 0 spans capture (0, 0)-(1440, 900); display 1 spans
// (1440, -180)-(3360, 900).
inline std::vector<WindowInfo> test_windows() {
  return {
      window("Editor", 100, 100, 600, 400),     // display 0, in front of Browser
      window("Browser", 500, 300, 700, 500),    // display 0
      window("Terminal", 1300, 200, 400, 300),  // across both displays
      window("Mail", 1600, 0, 800, 600),        // display 1
      window("Dock", -40, 860, 300, 100),       // partly off display 0
  };
}

// The frozen images, made once per process (they are immutable and shared
// by every state, as the images of one capture would be). Display 0 shows
// Editor with rounded corners of 12 pt on a mid-grey desktop.
inline const std::vector<ImageRef>& test_images() {
  static const std::vector<ImageRef> images = [] {
    Canvas d0(2880, 1800, {90, 90, 90});
    // Editor at (100, 100, 600, 400) pt = (200, 200, 1200, 800) px, white,
    // with its top corners cut round at a 24 px (12 pt) radius.
    d0.fill_rect(200, 200, 1200, 800, {250, 250, 250});
    const double r = 24;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const double dx = r - (x + 0.5), dy = r - (y + 0.5);
        if (dx * dx + dy * dy > r * r) {
          d0.set(200 + x, 200 + y, {90, 90, 90});
          d0.set(200 + 1199 - x, 200 + y, {90, 90, 90});
        }
      }
    Canvas d1(1920, 1080, {30, 60, 120});
    d1.fill_rect(160, 180, 800, 600, {240, 240, 240});  // Mail
    return std::vector<ImageRef>{d0.image(), d1.image()};
  }();
  return images;
}

// A freshly opened overlay on the test desktop: no selection, tool none,
// mouse at (0, 0) of display 0.
inline OverlayState make_test_state(CaptureIntent intent = CaptureIntent::Area) {
  OverlayState s;
  const auto& images = test_images();
  const DisplayInfo infos[2] = {display_info(0, 0, 1440, 900, 2, 900), display_info(1440, 0, 1920, 1080, 1, 900)};
  for (int i = 0; i < 2; ++i) {
    DisplayCapture d;
    d.image = images[i];
    d.info = infos[i];
    s.displays.push_back(std::move(d));
  }
  s.windows = test_windows();
  s.intent = intent;
  return s;
}

inline MouseEvent mouse_at(double x, double y, uint64_t flags = 0) {
  MouseEvent e;
  e.location = {x, y};
  e.modifier_flags = flags;
  return e;
}

// A key as the views deliver it.
inline KeyEvent key_event(uint16_t code, std::string chars, std::string key, uint64_t flags = 0) {
  KeyEvent k;
  k.key_code = code;
  k.characters = std::move(chars);
  k.characters_ignoring_modifiers = std::move(key);
  k.modifier_flags = flags;
  return k;
}
inline KeyEvent letter_key(char c, uint64_t flags = 0) {
  return key_event(kKeyOther, std::string(1, c), std::string(1, c), flags);
}

// Text sizes for the repaint areas without fonts: 0.6 of the size wide a
// byte, 1.2 of it high.
class RoughMetrics : public OverlayTextMetrics {
 public:
  Size text_size(std::string_view text, double size) const override {
    return {0.6 * size * static_cast<double>(text.size()), 1.2 * size};
  }
};

// Puts a state into the overlay slot for timer callables, and empties the
// slot again at the end of the test.
struct OverlayInSlot {
  explicit OverlayInSlot(OverlayState s) {
    auto m = overlay_slot().borrow_mut("overlay");
    m.value() = std::move(s);
  }
  ~OverlayInSlot() {
    auto m = overlay_slot().borrow_mut("overlay");
    m.value().reset();
  }
  // Runs fn on the state under an exclusive borrow.
  template <typename F>
  auto with(F&& fn) {
    auto m = overlay_slot().borrow_mut("overlay");
    return fn(*m);
  }
};

}  // namespace kv::testing
