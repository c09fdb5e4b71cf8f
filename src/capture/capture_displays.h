// Freezing the screen: one image per display, all requested at once. A
// finished capture goes to the installed CaptureConsumer; this side knows
// nothing of what it becomes.
#pragma once

#include <vector>

#include "capture/capture_job.h"
#include "capture/capture_types.h"
#include "platform/image.h"

namespace kv {

// One finished capture: its job (for an interactive capture the displays,
// the windows and the intent) and one image per display, in display order.
// A display that gave no image has an empty entry; a capture without a
// display has no entries at all.
struct FinishedCapture {
  std::vector<ImageRef> images;
  CaptureJobVariant job;
};

// Decides what a finished capture becomes (the application's coordinator).
// Called on the main thread, once per capture.
class CaptureConsumer {
 public:
  virtual ~CaptureConsumer() = default;
  virtual void capture_finished(FinishedCapture capture) = 0;
};

// Asks for one image of each display's capture rectangle, all at once, and
// marks a capture as in progress. When the last image is in, the flag is
// cleared and the set goes to the CaptureConsumer. A capture whose images
// have not all arrived after kCaptureTimeoutSeconds (or the screenshot
// service's own reply_wait_seconds) ends then: the flag is cleared and the
// consumer gets the images that came, the others empty; later images are
// only released. Without a display nothing is requested or
// marked, and the empty set reaches the consumer from the main queue. Main
// thread.
void capture_displays(const std::vector<DisplayInfo>& displays, CaptureJobVariant job);

// Whether a capture is still collecting its images.
bool capture_in_progress();

constexpr double kCaptureTimeoutSeconds = 5.0;

}  // namespace kv
