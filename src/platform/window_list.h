// The on-screen windows, front-most first, as the window server reports
// them. Every property may be missing; the capture code decides what a
// missing one means.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

struct WindowBoundsEntry {
  std::optional<double> x, y, width, height;  // capture coordinates, points
};

struct WindowListEntry {
  std::optional<double> layer;      // 0 for normal application windows
  std::optional<double> owner_pid;
  std::optional<double> alpha;      // 0 to 1
  std::optional<WindowBoundsEntry> bounds;
  std::optional<std::string> owner_name;  // UTF-8
  std::string title;                // the window's own name, empty when none
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // On-screen windows except desktop elements, front to back; nothing when
  // the list cannot be had.
  virtual std::optional<std::vector<WindowListEntry>> on_screen_windows() const = 0;
};

}  // namespace kv
