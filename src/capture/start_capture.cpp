/*
 * Starts an interactive capture and opens the overlay on its images. start_capture refuses while a
 * capture, an overlay or a scroll session exists, and shows the permission alert when the
 * preflight fails; it then lists displays and windows, sets this file's in-progress flag, arms a
 * fixed timeout and requests one image per display. The gathered set or the timeout, whichever
 * takes the job first, clears the flag. A missing image or a timeout ends in a failure toast
 * instead of an overlay. Display and window listing follow the same rules as in screen listing.
 */
#include "capture/start_capture.h"

#include <unistd.h>

#include <memory>

#include "base/fatal.h"
#include "base/geometry.h"
#include "base/service.h"
#include "capture/capture_request.h"
#include "overlay/editor/open_overlay.h"
#include "overlay/editor/overlay_state.h"
#include "platform/dispatch.h"
#include "platform/screen_access.h"
#include "platform/screens.h"
#include "platform/screenshot.h"
#include "platform/timers.h"
#include "scroll/scroll_session_slot.h"
#include "ui/permission_alert.h"
#include "ui/toast.h"

namespace kv {
namespace {

// Main-thread flag, cleared only by the gather or the timeout.
bool in_progress = false;

void on_capture_gathered(CaptureDelivery delivery) {
  auto gathered = store_display_image(std::move(delivery));
  if (!gathered) return;
  in_progress = false;
  if (!Service<Dispatch>::get().is_main_thread()) fatal("main thread");
  auto& [images, job] = *gathered;
  for (const ImageRef& image : images) {
    // An empty entry for any display shows the failure toast and opens no overlay.
    if (!image) {
      show_toast(kCaptureFailedMessage);
      return;  // the images and the job are released here
    }
  }
  auto* capture_job = std::get_if<CaptureJob>(&job);
  // A CaptureTestJob gathered here is released without an overlay.
  if (!capture_job) return;  // not an interactive capture's
  auto& capture = *capture_job;
  open_overlay(std::move(images), std::move(capture.displays), std::move(capture.windows), capture.intent);
}

// Ends a capture whose images have not all arrived: the job is taken here,
// so a late completion only releases its image.
void on_capture_timeout(const std::shared_ptr<CaptureRequest>& request) {
  // Images arriving after this are only released by store_display_image.
  if (!request->take_job()) return;  // gathered in time
  in_progress = false;
  show_toast(kCaptureFailedMessage);
}

}  // namespace

bool capture_in_progress() { return in_progress; }

double primary_screen_height() {
  auto screens = Service<Screens>::get().screens();
  return screens.empty() ? 0 : screens.front().frame.height;
}

std::vector<DisplayInfo> list_displays() {
  const std::vector<ScreenInfo> screens = Service<Screens>::get().screens();
  // With no screen h0 is 0 and the loop adds nothing, so the list is empty.
  const double h0 = screens.empty() ? 0 : screens.front().frame.height;
  std::vector<DisplayInfo> out;
  for (const ScreenInfo& s : screens) {
    const Rect& f = s.frame;
    out.push_back({f.x, f.y, f.width, f.height, f.x, h0 - (f.y + f.height), f.width, f.height,
                   s.backing_scale_factor});
  }
  return out;
}

std::vector<WindowInfo> filter_capture_windows(const std::vector<WindowListEntry>& entries, int64_t own_pid) {
  std::vector<WindowInfo> out;
  for (const WindowListEntry& e : entries) {
    // Dropped in turn: windows outside layer 0, the own process's, near-invisible ones, those with
    // any bound missing and those under 40 points either way.
    if (!e.layer || *e.layer != 0) continue;
    const int64_t pid = e.owner_pid ? saturating_i64(*e.owner_pid) : 0;
    if (pid == own_pid) continue;
    if (e.alpha && *e.alpha <= 0.01) continue;
    if (!e.bounds || !e.bounds->x || !e.bounds->y || !e.bounds->width || !e.bounds->height) continue;
    const WindowBoundsEntry& b = *e.bounds;
    if (*b.width < 40 || *b.height < 40) continue;
    WindowInfo w;
    w.owner_name = e.owner_name.value_or("");
    w.x = *b.x, w.y = *b.y, w.width = *b.width, w.height = *b.height;
    w.owner_pid = static_cast<int32_t>(pid);  // the low 32 bits
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<WindowInfo> list_capture_windows() {
  auto* list = Service<WindowList>::get_if();
  auto entries = list ? list->on_screen_windows() : std::nullopt;
  // Without a window list the overlay simply gets no windows to pick.
  if (!entries) return {};
  return filter_capture_windows(*entries, static_cast<int64_t>(getpid()));
}

void start_capture(CaptureIntent intent) {
  if (in_progress) return;
  // An open overlay or a running scroll session blocks a new capture without any message.
  if (overlay_slot().has_value()) return;
  if (scroll_session_exists()) return;
  // When the screen-access preflight fails, the permission alert is shown and nothing is captured.
  if (!Service<ScreenAccess>::get().preflight()) {
    show_permission_alert();
    return;
  }
  auto displays = list_displays();
  if (displays.empty()) {
    // Nothing to capture: no request would ever complete.
    show_toast(kCaptureFailedMessage);
    return;
  }
  auto windows = list_capture_windows();
  // Set only after every check, so an early return leaves no capture marked as running.
  in_progress = true;

  auto slots = std::make_shared<CaptureSlots>(displays.size());
  // The rectangles are copied out before the displays are moved into the job.
  std::vector<Rect> rects;
  for (const DisplayInfo& d : displays) rects.push_back({d.capture_x, d.capture_y, d.capture_width, d.capture_height});
  auto request = std::make_shared<CaptureRequest>(CaptureJob{std::move(displays), std::move(windows), intent});

  // The timer holds the request, so it can end the capture even if no completion ever arrives.
  Service<Timers>::get().schedule_once(kCaptureTimeoutSeconds, [request] { on_capture_timeout(request); });
  ScreenshotService& service = Service<ScreenshotService>::get();
  // The completions share the slots and the request; each delivers to on_capture_gathered on the
  // main queue.
  for (size_t i = 0; i < rects.size(); ++i)
    service.captureImageInRect(rects[i], make_display_completion(slots, request, i, on_capture_gathered));
}

}  // namespace kv
