// Where a finished selection goes: its images and the six outcomes. The
// application installs one with Service<SelectionOutput>; without one,
// finishing a selection only closes the overlay.
#pragma once

#include <optional>

#include "base/geometry.h"
#include "overlay/editor/finish_selection.h"
#include "platform/image.h"

namespace kv {

struct SelectionImages {
  ImageRef crop;      // the frozen screenshot cut to the selection, without marks
  ImageRef composed;  // the crop with the marks drawn on it, at device scale
};

class SelectionOutput {
 public:
  virtual ~SelectionOutput() = default;

  // Cuts `selection.snapped` (times `selection.scale`, in image pixels) out
  // of `screenshot`, the display's whole frozen image, and composes
  // `selection.annotations` onto a copy of it. None when the rectangle is
  // empty or outside the image, or the composition fails. Runs while the
  // overlay slot is held: it reads only its arguments.
  virtual std::optional<SelectionImages> make_images(const ImageRef& screenshot,
                                                     const SelectionToFinish& selection) = 0;

  // The outcomes run after the overlay has closed.
  virtual void copy(ImageRef composed) = 0;
  virtual void save_with_panel(ImageRef composed) = 0;
  virtual void save_to_folder(ImageRef composed) = 0;
  // `frame` in screen coordinates covers the selected area exactly.
  virtual void pin(ImageRef composed, Rect frame, double scale) = 0;
  // Text recognition reads the screenshot without the marks; `scale` is the
  // crop's device pixels per point.
  virtual void recognize_text(ImageRef crop, double scale) = 0;
  // A scrolling capture of `global` (capture coordinates) at `scale`; only
  // asked for when none runs.
  virtual void start_scroll_capture(Rect global, double scale) = 0;
};

}  // namespace kv
