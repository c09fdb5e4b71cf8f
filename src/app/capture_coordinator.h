// When a capture may start, and what a finished capture becomes.
#pragma once

#include <optional>

#include "capture/capture_displays.h"
#include "capture/capture_types.h"
#include "platform/active_window.h"
#include "ui/texts.h"

namespace kv {

// Starts an interactive capture for `intent` (the menu actions and the
// shortcut). It refuses silently while a capture collects its images, an
// overlay is open or a scrolling capture runs; without screen access it
// shows the permission alert instead. Main thread.
void start_capture(CaptureIntent intent);

// The desktop's active window when the last interactive capture started
// (none before the first, or when no window was active): where the keyboard
// goes back to once a dialog that finishes the capture has closed.
std::optional<ActiveWindow::Id> window_active_before_capture();

// The application's consumer of finished captures: an interactive capture
// opens the overlay, or shows the failure toast (kCaptureFailedMessage)
// when a display gave no image; the capture test's capture gets its answer.
class CaptureCoordinator : public CaptureConsumer {
 public:
  void capture_finished(FinishedCapture capture) override;
};

}  // namespace kv
