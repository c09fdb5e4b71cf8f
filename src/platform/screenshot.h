// Still images of a part of the screen, taken off the main thread.
#pragma once

#include <functional>
#include <optional>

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
  // How long a capture waits for this service's images before it gives up
  // on them, in seconds; none: the program's usual wait. A service whose
  // requests may wait on the user (a desktop's question whether Kestrovin
  // may take screenshots) waits longer, and answers each request in time.
  virtual std::optional<double> reply_wait_seconds() const { return std::nullopt; }
  // Whether a request at launch makes later captures faster; false where
  // every request shows (a desktop that flashes the screen for each).
  virtual bool warms_up() const { return true; }
};

}  // namespace kv
