// Turning annotations into pixels: one mark drawn into a painter, and the
// image that leaves the overlay (the selection's crop with its marks).
// Both work in the view points of the selection display, origin top-left,
// y downward; a display's screenshot has scale x points pixels each way.
#pragma once

#include <vector>

#include "base/geometry.h"
#include "overlay/editor/overlay_state.h"
#include "platform/image.h"

class QImage;
class QPainter;

namespace kv {

// Draws one mark. `screenshot` is the display's whole frozen image (only a
// pixelate reads it); `scale` the display's device pixels per point.
void draw_annotation(QPainter& painter, const Annotation& annotation, const QImage& screenshot, double scale);

// The pixels of `screenshot` under `rect` (points, normally already snapped
// to device pixels), cut to the image, with the annotations drawn over them
// in order at device scale; premultiplied B,G,R,A. With no annotations the
// result is the plain crop, sharing the screenshot's bytes. None when the
// rectangle holds no pixel of the image or the bitmap cannot be made.
ImageRef compose_selection_image(const ImageRef& screenshot, Rect rect, const std::vector<Annotation>& annotations,
                                 double scale);

// The device-pixel rectangle of `rect` at `scale`: each value rounded half
// away from zero.
struct DeviceRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};
DeviceRect device_rect(Rect rect, double scale);

}  // namespace kv
