// Where the application sends a finished selection: the clipboard, the save
// dialog, the save folder, a pin, text recognition or a scrolling capture,
// each with the toast that tells the user how it went.
#pragma once

#include <optional>
#include <vector>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"
#include "overlay/editor/selection_output.h"
#include "platform/image.h"

namespace kv {

// Cuts `rect` (points, snapped to device pixels) out of a display's whole
// screenshot at `scale` and draws the marks over it; with no marks the
// result shares the screenshot's bytes. None when nothing can be made.
using ComposeSelection = ImageRef (*)(const ImageRef& screenshot, Rect rect,
                                      const std::vector<Annotation>& annotations, double scale);

class AppSelectionOutput : public SelectionOutput {
 public:
  explicit AppSelectionOutput(ComposeSelection compose) : compose_(compose) {}

  // The crop without marks shares the screenshot's bytes; the composed
  // image is that same crop when there are no marks.
  std::optional<SelectionImages> make_images(const ImageRef& screenshot,
                                             const SelectionToFinish& selection) override;
  // "Copied to clipboard" once the clipboard has it; nothing otherwise.
  void copy(ImageRef composed) override;
  // The dialog, then the keyboard back to the window active before the
  // capture; "Saved {name}", "Couldn't save: {reason}", or nothing when
  // cancelled.
  void save_with_panel(ImageRef composed) override;
  // The save folder under the default name (or the next free one), with the
  // same toasts.
  void save_to_folder(ImageRef composed) override;
  void pin(ImageRef composed, Rect frame, double scale) override;
  // Recognised in the background; its report has its own toasts.
  void recognize_text(ImageRef crop, double scale) override;
  void start_scroll_capture(Rect global, double scale) override;

 private:
  ComposeSelection compose_;
};

}  // namespace kv
