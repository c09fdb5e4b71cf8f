// Finishing a selection: copy, save with a panel, save to the folder, pin,
// recognise text or scrolling capture. The selection is snapped to device
// pixels, cut out of the frozen screenshot and composed with its marks while
// the overlay is still open; then the overlay closes and the outcome runs
// through the installed SelectionOutput.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/geometry.h"
#include "capture/capture_types.h"
#include "overlay/editor/overlay_state.h"

namespace kv {

// What a finished selection is made from, read from the overlay state.
struct SelectionToFinish {
  uint64_t display = 0;  // the selection display
  double scale = 1;      // its device pixels per point
  Rect snapped;          // the selection snapped to device pixels, in its view coordinates
  Rect global;           // the same area in capture coordinates
  std::vector<Annotation> annotations;  // the marks to compose, in drawing order
};

// The selection of `state` ready to finish; none without a selection. The
// state is not changed.
std::optional<SelectionToFinish> selection_to_finish(const OverlayState& state);

// A rectangle in the view coordinates of `display` moved to capture
// coordinates.
Rect global_rect(Rect view_rect, const DisplayInfo& display);

// Where a pin covers exactly the area `global` (capture coordinates): the
// same rectangle in screen coordinates, origin bottom-left of the first
// screen, whose height is `primary_height`.
Rect pin_frame(Rect global, double primary_height);

// The committed marks, then the text being typed when it is not blank. The
// mark being dragged is not included.
std::vector<Annotation> annotations_to_compose(const OverlayState& state);

// Copy, SaveWithPanel, SaveToFolder, Pin, RecognizeText or
// ScrollingCapture: builds the images with the overlay slot held, releases
// it, closes the overlay, then runs the outcome. Without an overlay, a
// selection, an installed SelectionOutput or the images, the overlay (if
// any) only closes. Must be called with the overlay slot released.
void finish_selection(OverlayAction code);

}  // namespace kv
