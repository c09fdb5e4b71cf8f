/*
 * Finishes a selection in two phases. build_images reads the overlay state through
 * selection_to_finish and has the installed SelectionOutput make the images while the slot is
 * borrowed. The overlay is then closed, and run_outcome hands the composed image, or the plain
 * crop for text recognition, to the matching SelectionOutput call.
 */
#include "overlay/editor/finish_selection.h"

#include <utility>

#include "base/fatal.h"
#include "base/service.h"
#include "capture/screen_listing.h"
#include "overlay/editor/annotations.h"
#include "overlay/editor/dispatch.h"
#include "overlay/editor/selection.h"
#include "overlay/editor/selection_output.h"
#include "scroll/scroll_session_slot.h"

namespace kv {
namespace {

struct FinishedSelection {
  SelectionToFinish selection;
  SelectionImages images;
};

// Builds the images of the open overlay's selection, if it has one.
std::optional<FinishedSelection> build_images(const OverlayState& state, SelectionOutput& output) {
  std::optional<SelectionToFinish> selection = selection_to_finish(state);
  if (!selection) return std::nullopt;
  // The images are cut from the frozen image of the selection's own display, using the snapped
  // rectangle and the composed marks.
  std::optional<SelectionImages> images = output.make_images(state.displays[selection->display].image, *selection);
  if (!images) return std::nullopt;
  return FinishedSelection{std::move(*selection), std::move(*images)};
}

void run_outcome(OverlayAction code, FinishedSelection finished, SelectionOutput& output) {
  const SelectionToFinish& s = finished.selection;
  switch (code) {
    case OverlayAction::Copy:
      output.copy(std::move(finished.images.composed));
      return;
    case OverlayAction::SaveWithPanel:
      output.save_with_panel(std::move(finished.images.composed));
      return;
    case OverlayAction::SaveToFolder:
      output.save_to_folder(std::move(finished.images.composed));
      return;
    case OverlayAction::Pin:
      // Pin needs a frame in bottom-left screen coordinates, so the capture rectangle is flipped
      // against the primary screen's height.
      output.pin(std::move(finished.images.composed), pin_frame(s.global, primary_screen_height()), s.scale);
      return;
    case OverlayAction::RecognizeText:
      output.recognize_text(std::move(finished.images.crop), s.scale);
      return;
    case OverlayAction::ScrollingCapture:
      // A second scrolling capture is not started while a session exists; the overlay still
      // closes.
      if (!scroll_session_exists()) output.start_scroll_capture(s.global, s.scale);
      return;
    default:
      // Only the six finishing actions reach this point; perform_overlay_action routes nothing
      // else here.
      fatal("not a finishing action");
  }
}

}  // namespace

Rect global_rect(Rect view_rect, const DisplayInfo& display) {
  return {view_rect.x + display.capture_x, view_rect.y + display.capture_y, view_rect.width, view_rect.height};
}

Rect pin_frame(Rect global, double primary_height) {
  // Flips y: the rectangle's bottom edge, measured from the top, becomes its distance from the
  // bottom. For example, global {10, 20, 100, 50} with a primary height of 900 gives {10, 830,
  // 100, 50}.
  return {global.x, primary_height - (global.y + global.height), global.width, global.height};
}

std::vector<Annotation> annotations_to_compose(const OverlayState& state) {
  std::vector<Annotation> list = state.annotations;
  if (std::optional<Annotation> text = text_entry_mark(state)) list.push_back(std::move(*text));
  return list;
}

std::optional<SelectionToFinish> selection_to_finish(const OverlayState& state) {
  if (!state.selection) return std::nullopt;
  // A selection naming a display that does not exist is a broken state and stops the program
  // rather than reading out of range.
  if (state.selection_display >= state.displays.size()) fatal("selection display out of range");
  const DisplayInfo& info = state.displays[state.selection_display].info;
  SelectionToFinish out;
  out.display = state.selection_display;
  out.scale = info.scale;
  out.snapped = snap_rect_to_pixels(*state.selection, info.scale);
  out.global = global_rect(out.snapped, info);
  out.annotations = annotations_to_compose(state);
  return out;
}

void finish_selection(OverlayAction code) {
  SelectionOutput* output = Service<SelectionOutput>::get_if();
  std::optional<FinishedSelection> finished;
  {
    auto slot = overlay_slot().borrow_mut("overlay");
    // No images are built without an overlay or an installed output, so run_outcome is only
    // reached when output is not null.
    if (slot.value() && output) finished = build_images(*slot, *output);
  }
  // The overlay windows are gone before the outcome runs, whatever it is.
  close_overlay();
  if (finished) run_outcome(code, std::move(*finished), *output);
}

}  // namespace kv
