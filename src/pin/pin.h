// Pinned images: captured images floating above other windows.
#pragma once

#include "base/geometry.h"
#include "platform/image.h"

namespace kv {

// Shows `image` in a new pin whose window covers `frame` (screen
// coordinates, points); `scale` is image pixels per point. The pin owns the
// image from now on. Main thread.
void create_pin(ImageRef image, Rect frame, double scale);

}  // namespace kv
