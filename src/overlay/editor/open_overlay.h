// Opening the overlay once every display image of a capture has arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/capture_types.h"
#include "platform/image.h"
#include "platform/panel.h"

namespace kv {

// Makes the overlay view of one display: the live view in the application,
// a fake in tests.
class OverlayViewFactory {
 public:
  virtual ~OverlayViewFactory() = default;
  virtual std::shared_ptr<ViewHooks> make_overlay_view(uint64_t display_index) = 0;
};

// Covers display i with a panel showing images[i] and an overlay view,
// builds the overlay state from the settings and the pointer, and gives the
// keyboard to the display under the pointer. `windows_listed`: whether the
// window system told its windows at all. Main thread.
void open_overlay(std::vector<ImageRef> images, std::vector<DisplayInfo> displays, std::vector<WindowInfo> windows,
                  CaptureIntent intent, bool windows_listed = true);

}  // namespace kv
