// What one capture knows about the displays and the windows it froze.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

// What a capture is for.
enum class CaptureIntent : uint8_t { Area = 0, Text = 1, Pin = 2, Scroll = 3 };

struct DisplayInfo {
  // The display in screen coordinates (origin bottom-left, y up, points).
  double frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;
  // The same rectangle in capture coordinates (origin top-left of the first
  // screen, y down): capture_y = H0 - (frame_y + frame_height).
  double capture_x = 0, capture_y = 0, capture_width = 0, capture_height = 0;
  double scale = 1;  // device pixels per point
};

// A window the overlay can pick, in capture coordinates.
struct WindowInfo {
  std::string owner_name;  // empty when unknown
  double x = 0, y = 0, width = 0, height = 0;
  int32_t owner_pid = 0;
};

}  // namespace kv
