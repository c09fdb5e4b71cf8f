// Pinned images: captured images floating above other windows, until the
// user closes them.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "platform/image.h"

namespace kv {

// Shows `image` in a new pin whose window covers `frame` (screen
// coordinates, points); `scale` is image pixels per point. The pin owns the
// image from now on, takes the keyboard, and stays above ordinary windows
// on every workspace. A frame no window can have is bounded first (see
// bounded_pin_frame). Main thread.
void create_pin(ImageRef image, Rect frame, double scale);

// Closes the open pin `pin_id`: its window is hidden at once and freed once
// the running event handler has returned, so a pin's own handlers may close
// it. An id that is not open changes nothing. Main thread.
void close_pin(uint64_t pin_id);

// Closes every open pin, as close_pin does (at quit). Main thread.
void close_all_pins();

// The ids of the open pins, in creation order.
std::vector<uint64_t> open_pin_ids();

}  // namespace kv
