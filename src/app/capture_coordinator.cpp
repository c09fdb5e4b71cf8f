/*
 * Decides when an interactive capture may start and routes each finished one. start_capture stops
 * while busy and checks screen access. It then records the active window in a function-local slot
 * and passes the displays and windows to capture_displays as a CaptureJob. The finished capture
 * comes back to CaptureCoordinator, which opens the overlay for a CaptureJob and gives any other
 * job to the capture test.
 */
#include "app/capture_coordinator.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/service.h"
#include "base/slot.h"
#include "capture/screen_listing.h"
#include "overlay/editor/open_overlay.h"
#include "overlay/editor/overlay_state.h"
#include "platform/screen_access.h"
#include "scroll/scroll_session_slot.h"
#include "selftest/capture_test.h"
#include "ui/permission_alert.h"
#include "ui/toast.h"

namespace kv {
namespace {

// The window noted by start_capture; empty when none was active.
Slot<ActiveWindow::Id>& active_window_slot() {
  static Slot<ActiveWindow::Id> slot;
  return slot;
}

bool busy() { return capture_in_progress() || overlay_slot().has_value() || scroll_session_exists(); }

void open_captured_overlay(std::vector<ImageRef> images, CaptureJob job) {
  // A capture is complete only when it has at least one image and none of them is null.
  const bool complete =
      !images.empty() && std::all_of(images.begin(), images.end(), [](const ImageRef& i) { return i != nullptr; });
  if (!complete) {
    show_toast(kCaptureFailedMessage);
    return;  // the images and the job are released here
  }
  open_overlay(std::move(images), std::move(job.displays), std::move(job.windows), job.intent, job.windows_listed);
}

}  // namespace

void start_capture(CaptureIntent intent) {
  if (busy()) return;
  if (!Service<ScreenAccess>::get().preflight()) {
    show_permission_alert();
    return;
  }
  // Noted before the overlay takes the keyboard.
  {
    ActiveWindow* active = Service<ActiveWindow>::get_if();
    // The borrow lives only in this block, so it ends before the listing and capturing below.
    auto slot = active_window_slot().borrow_mut("active window");
    slot.value() = active ? active->active_window() : std::nullopt;
  }
  std::vector<DisplayInfo> displays = list_displays();
  std::optional<std::vector<WindowInfo>> windows = list_capture_windows();
  const bool listed = windows.has_value();
  // A failed window listing becomes an empty list, with listed false, which keeps it apart from a
  // listing that found no windows.
  capture_displays(displays, CaptureJob{displays, std::move(windows).value_or(std::vector<WindowInfo>{}), intent, listed});
}

std::optional<ActiveWindow::Id> window_active_before_capture() {
  auto slot = active_window_slot().borrow("active window");
  return slot.value();
}

void CaptureCoordinator::capture_finished(FinishedCapture capture) {
  std::visit(
      [&](auto& job) {
        using Job = std::decay_t<decltype(job)>;
        if constexpr (std::is_same_v<Job, CaptureJob>) {
          open_captured_overlay(std::move(capture.images), std::move(job));
        } else {
          finish_capture_test(capture.images, job);
        }
      },
      capture.job);
}

}  // namespace kv
