/*
 * Carries out each way of finishing a selection. make_images crops the screenshot and draws the
 * marks through the compose function given at construction. The other methods pass the resulting
 * image on to the clipboard, the save dialog or folder, a pin, background text recognition or a
 * scrolling capture. Both save paths go through report, so they show the same toasts.
 */
#include "app/app_selection_output.h"

#include <utility>

#include "app/capture_coordinator.h"
#include "image/copy_to_pasteboard.h"
#include "image/packed_image.h"
#include "image/quick_save.h"
#include "image/save_outcome.h"
#include "image/save_with_panel.h"
#include "ocr/text_report.h"
#include "pin/pin.h"
#include "scroll/scroll_session.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

// When the outcome gives no message, no toast appears.
void report(const SaveOutcome& outcome) {
  if (std::optional<std::string> message = save_outcome_message(outcome)) show_toast(*message);
}

}  // namespace

std::optional<SelectionImages> AppSelectionOutput::make_images(const ImageRef& screenshot,
                                                               const SelectionToFinish& selection) {
  // An empty mark list asks for the plain crop; if that fails, neither image is made.
  ImageRef crop = compose_(screenshot, selection.snapped, {}, selection.scale);
  if (!crop) return std::nullopt;
  // With no marks the composed image is the crop itself, so compose runs once instead of twice.
  ImageRef composed =
      selection.annotations.empty() ? crop : compose_(screenshot, selection.snapped, selection.annotations, selection.scale);
  if (!composed) return std::nullopt;
  return SelectionImages{std::move(crop), std::move(composed)};
}

void AppSelectionOutput::copy(ImageRef composed) {
  if (copy_image_to_pasteboard(composed)) show_toast(kCopiedToClipboardMessage);
}

void AppSelectionOutput::save_with_panel(ImageRef composed) {
  report(save_image_with_panel(composed, window_active_before_capture()));
}

void AppSelectionOutput::save_to_folder(ImageRef composed) { report(quick_save_image(composed)); }

void AppSelectionOutput::pin(ImageRef composed, Rect frame, double scale) {
  // A selection without marks shares the screenshot's bytes; the pin keeps
  // only its own pixels, so the screenshot's memory goes back for the next
  // capture.
  create_pin(packed_image_copy(composed), frame, scale);
}

void AppSelectionOutput::recognize_text(ImageRef crop, double scale) {
  recognize_text_in_background(std::move(crop), scale);
}

// The kv:: qualifier selects the free function; unqualified, the name would refer to this member
// and call itself.
void AppSelectionOutput::start_scroll_capture(Rect global, double scale) { kv::start_scroll_capture(global, scale); }

}  // namespace kv
