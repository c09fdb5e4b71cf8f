// Where a pin's layer surface goes. A layer surface is placed by whole
// points (its margins from the output's top-left corner) and sized by
// whole points, but a pin lies at any device pixel: at scale 2 its edges
// may be odd. Its surface is therefore a little larger than the pin, by
// the shadow's margin and up to a point more, and the pin is drawn at its
// device pixel offset inside; clicks reach only the pin. Display-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/geometry.h"
#include "platform/wayland/output_layout.h"

namespace kv {

// A rectangle of whole pixels or points.
struct WholeRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WholeRect&, const WholeRect&) = default;
};

struct PinSurfaceLayout {
  size_t output = 0;  // index into the outputs
  // The surface: its top-left corner in points from the output's top-left
  // corner (the margins; negative past the output's top or left edge) and
  // its size in points.
  WholeRect surface;
  // Its buffer's size in device pixels, and where the pin lies in it.
  int64_t buffer_width = 0, buffer_height = 0;
  WholeRect pin;
  // The surface's points that take clicks: every point the pin touches.
  WholeRect input;
  friend bool operator==(const PinSurfaceLayout&, const PinSurfaceLayout&) = default;
};

// The surface of a pin of `frame` (screen coordinates) with `margin`
// points around it for its shadow, on the output it belongs on. The pin's
// device pixels: its top-left corner and its size each the points times
// the output's scale, rounded half away from zero (the same pixels a
// capture of that area takes), at least one pixel a side. The compositor
// shows a surface on its output only: the surface is cut to the output
// (the pin may then lie partly outside its buffer), so that however far a
// pin is zoomed its buffer is never larger than the output. Needs at least
// one output.
PinSurfaceLayout pin_surface_layout(const std::vector<WaylandOutput>& outputs, Rect frame, double margin);
// The same on output `output` (an index into the outputs), wherever the
// pin belongs: while a drag goes on, the pin stays on its surface.
PinSurfaceLayout pin_surface_layout_on(const std::vector<WaylandOutput>& outputs, Rect frame, double margin,
                                       size_t output);

// `layout` on a surface that also covers `shown` (points of the same
// output): the frame after a move or a resize, clear where the pin was.
// Some compositors (sway 1.7 on an output away from the layout's origin)
// repaint only the surface's new place when it moves; so the place it
// leaves is painted over once by the surface itself. `scale` is the
// output's.
PinSurfaceLayout widened_layout(const PinSurfaceLayout& layout, const WholeRect& shown, double scale);

}  // namespace kv
