/*
 * Runs a capture for a list of displays and hands the result to the installed CaptureConsumer. One
 * CaptureSlots and one CaptureRequest are shared by a timeout timer and one completion per
 * display; whichever first takes the request's job ends the capture, clears the in-progress flag
 * and calls the consumer, and the other side then only releases images. The flag lives in a Slot,
 * so changing it while it is being read is fatal.
 */
#include "capture/capture_displays.h"

#include <memory>
#include <utility>

#include "base/fatal.h"
#include "base/geometry.h"
#include "base/service.h"
#include "base/slot.h"
#include "capture/capture_request.h"
#include "platform/dispatch.h"
#include "platform/screenshot.h"
#include "platform/timers.h"

namespace kv {
namespace {

// Set while a capture collects its images; main thread.
Slot<bool>& in_progress_slot() {
  // Its value stays empty until the first capture sets it, which is why the reader defaults to
  // false.
  static Slot<bool> slot;
  return slot;
}

void set_in_progress(bool value) { in_progress_slot().borrow_mut("capture in progress").value() = value; }

void hand_on(std::vector<ImageRef> images, CaptureJobVariant job) {
  Service<CaptureConsumer>::get().capture_finished({std::move(images), std::move(job)});
}

void on_display_gathered(CaptureDelivery delivery) {
  auto gathered = store_display_image(std::move(delivery));
  // Only the delivery that completes the set while the job is still there gets past this.
  if (!gathered) return;
  set_in_progress(false);
  if (!Service<Dispatch>::get().is_main_thread()) fatal("main thread");
  hand_on(std::move(gathered->first), std::move(gathered->second));
}

// Ends a capture whose images have not all arrived: the job is taken here,
// so a late completion only releases its image.
void on_capture_timeout(const std::shared_ptr<CaptureSlots>& slots, const std::shared_ptr<CaptureRequest>& request) {
  auto job = request->take_job();
  if (!job) return;  // gathered in time
  set_in_progress(false);
  // take_arrived keeps the slots' size, so late deliveries still land in range and count down; the
  // last of them finds no job.
  hand_on(slots->take_arrived(), std::move(*job));
}

}  // namespace

bool capture_in_progress() {
  auto flag = in_progress_slot().borrow("capture in progress");
  return flag.value().value_or(false);
}

void capture_displays(const std::vector<DisplayInfo>& displays, CaptureJobVariant job) {
  if (displays.empty()) {
    // No request would ever complete.
    Service<Dispatch>::get().post_main([job = std::move(job)]() mutable { hand_on({}, std::move(job)); });
    return;
  }
  // Set before any request, so the flag is up by the time any posted delivery runs.
  set_in_progress(true);
  auto slots = std::make_shared<CaptureSlots>(displays.size());
  auto request = std::make_shared<CaptureRequest>(std::move(job));
  ScreenshotService& service = Service<ScreenshotService>::get();
  // The screenshot service's own wait takes precedence; kCaptureTimeoutSeconds applies otherwise.
  Service<Timers>::get().schedule_once(service.reply_wait_seconds().value_or(kCaptureTimeoutSeconds),
                                       [slots, request] { on_capture_timeout(slots, request); });
  for (size_t i = 0; i < displays.size(); ++i) {
    const DisplayInfo& d = displays[i];
    service.captureImageInRect({d.capture_x, d.capture_y, d.capture_width, d.capture_height},
                               make_display_completion(slots, request, i, on_display_gathered));
  }
}

}  // namespace kv
