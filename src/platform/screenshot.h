// Still images of a part of the screen, taken off the main thread.
#pragma once

#include <functional>

#include "base/geometry.h"
#include "platform/image.h"

namespace kv {

class ScreenshotService {
 public:
  virtual ~ScreenshotService() = default;
  // Captures `rect` (capture coordinates: points, origin at the top-left
  // corner of the first screen, y downward) and calls `completion` on a
  // worker thread with an image in device pixels, or with none when the
  // capture failed. Several requests may be in flight at once and complete
  // in any order. Captured images are opaque.
  virtual void captureImageInRect(Rect rect, std::function<void(ImageRef)> completion) = 0;
};

}  // namespace kv
