// Done: the tall image of a scrolling capture is copied and pinned.
#include <new>
#include <optional>
#include <utility>

#include "image/copy_to_pasteboard.h"
#include "pin/pin.h"
#include "scroll/scroll_pin_frame.h"
#include "scroll/scroll_session.h"
#include "ui/panels.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

// The stitched rows with the last frame's footer as one image, or none
// when no frame ever came. The rows are joined once into the image's own
// memory, each chunk freed as soon as it is copied, and the image then
// shares that memory: the capture never holds its rows twice.
std::optional<ImageRef> build_image(StitchState& stitch, bool* failed) {
  std::optional<StitchedImage> rows;
  try {
    rows = take_stitched_image(stitch);
  } catch (const std::bad_alloc&) {
    *failed = true;
    return std::nullopt;
  }
  if (!rows) return std::nullopt;
  return Image::make_bgra(rows->width, rows->height, size_t{rows->width} * 4, std::move(rows->bytes), rows->length);
}

}  // namespace

void finish_scroll_capture() {
  std::optional<ScrollSession> session = take_scroll_session();
  if (!session) return;
  bool failed = false;
  std::optional<ImageRef> image = build_image(session->stitch, &failed);
  if (failed) {
    show_toast("Couldn't build the scrolling capture");
    return;
  }
  if (!image) return;  // no frame was ever stored: nothing to show

  const bool copied = copy_image_to_pasteboard(*image);
  std::optional<Rect> visible;
  if (auto screen = screen_under_mouse()) visible = screen->visible_frame;
  const Rect frame = scroll_pin_frame(
      {static_cast<double>((*image)->width()), static_cast<double>((*image)->height())}, session->scale, visible);
  create_pin(std::move(*image), frame, session->scale);
  // The pin is there either way; the toast says whether the clipboard
  // holds the capture too.
  show_toast(copied ? kScrollCopiedMessage : kScrollNotCopiedMessage);
}

}  // namespace kv
