// Watching an area of an output through the compositor's damage reports
// (screencopy's copy_with_damage): which reports tell of a change there,
// and whether the change is news. Reports come on the capture's worker,
// rearming from the main thread.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/wayland/output_layout.h"

namespace kv {

// A rectangle of an output's device pixels.
struct DevicePixelArea {
  int64_t x = 0, y = 0, width = 0, height = 0;
  // Whether the rectangle (x, y, width, height) shares a pixel with it.
  bool meets(int64_t ox, int64_t oy, int64_t ow, int64_t oh) const {
    return ow > 0 && oh > 0 && ox < x + width && ox + ow > x && oy < y + height && oy + oh > y;
  }
  friend bool operator==(const DevicePixelArea&, const DevicePixelArea&) = default;
};

// The device pixels of `output` that `copy` (of that output) takes: the
// same ones its image holds.
DevicePixelArea copied_pixels(const OutputCopy& copy, const WaylandOutput& output);

// One watched area: reports a change once, then not again until rearmed.
class DamageWatchState {
 public:
  explicit DamageWatchState(DevicePixelArea area) : area_(area) {}
  // A damage report of the output: true when it meets the area and the
  // watch is armed (it is disarmed then); false for damage elsewhere, while
  // disarmed, and once ended.
  bool damaged(int64_t x, int64_t y, int64_t width, int64_t height);
  // Where the compositor tells no damage: a change is assumed, reported
  // as damage in the area would be.
  bool assume_changed();
  // Changes from now on are reported again.
  void rearm();
  // Nothing more is reported.
  void end();
  bool ended() const;

 private:
  const DevicePixelArea area_;
  mutable std::mutex mu_;
  bool armed_ = true;
  bool ended_ = false;
};

}  // namespace kv
