// Drawing overlay frames offscreen for tests and benchmarks: a Qt Gui
// application without a display, a fixed clock, one-display overlay states
// over a screenshot, and frames rendered the way a live view shows them
// (the frozen screenshot, then the overlay over it).
#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/service.h"
#include "overlay/editor/overlay_state.h"
#include "platform/timers.h"

namespace kv::testing {

// Makes the process's QGuiApplication on first use (tests run with the
// offscreen platform).
void ensure_gui_application();

// A clock that stands still at `t`, installed for the scope.
class StillClock : public Clock {
 public:
  explicit StillClock(double t = 1000) : t_(t) {}
  double now() const override { return t_; }
  void set(double t) { t_ = t; }

 private:
  double t_;
  Service<Clock>::Scoped installed_{this};
};

// An image of w x h pixels filled with one opaque colour (0xRRGGBB).
ImageRef solid_image(uint32_t width, uint32_t height, uint32_t rgb);

// A state with one display showing `screenshot` at `scale` (its size in
// points is the image's over the scale), the mouse at `mouse`, nothing
// selected, and the given windows.
OverlayState one_display_state(const ImageRef& screenshot, double scale, Point mouse = {},
                               std::vector<WindowInfo> windows = {});

// Highlights window `window_index` of display 0 at `r`, its animation begun
// at `start`.
void highlight(OverlayState& s, uint64_t window_index, Rect r, double start, HoverMode mode = HoverMode::FadeIn,
               Rect from = {}, double corner_radius = 10);

// The frame of display `d` as its live view shows it: the frozen
// screenshot, then draw_overlay over it, at the display's scale.
QImage render_frame(const OverlayState& state, uint64_t d = 0);

// The colour at a point (in points) of a frame drawn at `scale`; the pixel
// under it.
QColor at_point(const QImage& frame, double scale, double x, double y);

// Writes the image to $KV_DRAW_DUMP/<name>.png when that variable is set,
// to look at while working on drawing.
void dump_if_asked(const QImage& image, const std::string& name);

// A busy frame over `screenshot` at `scale`: a selection with the render
// test's ten marks and a text being typed, the toolbar with a hovered
// button, and the colour popup open (which keeps the tooltip hidden).
OverlayState busy_scene(const ImageRef& screenshot, double scale);

// A new selection being dragged with the magnifier on (the toolbar is
// hidden meanwhile): the dim layer with its hole, border, handles, size
// label and the loupe.
OverlayState dragging_scene(const ImageRef& screenshot, double scale);

}  // namespace kv::testing
