/*
 * Maps a screencopy copy to the device pixels of the output it covers. Each watched area keeps an
 * armed flag under a mutex, so a change is reported once and not again until rearmed.
 */
#include "platform/wayland/damage_watch.h"

#include <cmath>

namespace kv {

DevicePixelArea copied_pixels(const OutputCopy& copy, const WaylandOutput& output) {
  if (!copy.region) return {0, 0, output.pixel_width, output.pixel_height};
  const double s = output.scale();
  // Region points are scaled and rounded, then the crop offset is added: x 100 at scale 1.5 with
  // crop_x 2 gives 152.
  return {int64_t(std::round(copy.region->x * s)) + copy.crop_x, int64_t(std::round(copy.region->y * s)) + copy.crop_y,
          copy.crop_width, copy.crop_height};
}

bool DamageWatchState::damaged(int64_t x, int64_t y, int64_t width, int64_t height) {
  std::lock_guard<std::mutex> lock(mu_);
  if (ended_ || !armed_ || !area_.meets(x, y, width, height)) return false;
  armed_ = false;
  return true;
}

// An area with no width or height never meets itself, so it never reports here.
bool DamageWatchState::assume_changed() { return damaged(area_.x, area_.y, area_.width, area_.height); }

void DamageWatchState::rearm() {
  std::lock_guard<std::mutex> lock(mu_);
  armed_ = true;
}

void DamageWatchState::end() {
  std::lock_guard<std::mutex> lock(mu_);
  ended_ = true;
}

bool DamageWatchState::ended() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ended_;
}

}  // namespace kv
