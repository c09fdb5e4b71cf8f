/*
 * Draws the top layer for one display. draw_instruments checks the tool, the drag mode, the
 * selection and the notice, and calls each helper whose condition holds: measure lines, then
 * magnifier, then hint, then notice, so later ones land on top. The measure and magnifier helpers
 * read the display's captured pixels (the pixel buffer or the frozen image) at the pixel under the
 * mouse. Every text goes through draw_label_pill, which keeps it inside `bounds`.
 */
#include "overlay/draw/instruments.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <string>

#include "overlay/draw/frozen_image.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/ruler.h"

namespace kv {
namespace {

// Stroked 1 point wide over a 3-point white line at 0.7 alpha, so the measure lines show on light
// and dark pixels alike.
constexpr Rgba kMeasureLine{1, 0.18, 0.55, 1};
// kCell is the side in points of one enlarged pixel. The grid gets a line every kCell points short
// of kLoupe.
constexpr double kLoupe = kLoupeSide, kCell = 8, kLoupeRadius = 10;
// Pixels per loupe side; the pointer's pixel is index 7, the middle one.
constexpr int64_t kLoupePixels = 15;

// Finds the run of like-coloured pixels through the pointer's pixel and draws a horizontal and a
// vertical line across it, with end ticks and a "w × h" label in pixels. Draws nothing when the
// display has no pixel buffer or measure_color_run finds no run.
void draw_measure(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds) {
  const DisplayCapture& display = state.displays[d];
  const std::optional<PixelBuffer>& pixels = cached_pixel_buffer(display);
  if (!pixels) return;
  const double scale = display.info.scale;
  const Point m = state.mouse;
  const PixelPoint p = pixel_under_point(m, scale);
  const std::optional<ColorRun> run = measure_color_run(*pixels, p.x, p.y);
  if (!run) return;
  // Adding 0.5 to the floored mouse puts 1-point lines on point centres, so they are crisp: a
  // mouse y of 10.7 gives 10.5.
  const double y0 = std::floor(m.y) + 0.5, x0 = std::floor(m.x) + 0.5;
  const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
  // Run ends go from pixels to points, and +1 takes in the far pixel's own width. For example px
  // 200, left 20, right 30 at scale 2 gives hx0 = 90 and hx1 = 115.5.
  const double hx0 = (px - run->left) / scale, hx1 = (px + run->right + 1) / scale;
  const double vy0 = (py - run->up) / scale, vy1 = (py + run->down + 1) / scale;
  QPainterPath path;
  auto segment = [&](double ax, double ay, double bx, double by) {
    path.moveTo(ax, ay);
    path.lineTo(bx, by);
  };
  segment(hx0, y0, hx1, y0);
  segment(x0, vy0, x0, vy1);
  // Each end gets a tick 10 points long, across the line.
  segment(hx0, y0 - 5, hx0, y0 + 5);
  segment(hx1, y0 - 5, hx1, y0 + 5);
  segment(x0 - 5, vy0, x0 + 5, vy0);
  segment(x0 - 5, vy1, x0 + 5, vy1);
  painter.strokePath(path, make_pen(with_alpha(kWhite, 0.7), 3));
  painter.strokePath(path, make_pen(kMeasureLine, 1));
  // The label counts device pixels, not points, and the + 1 is the pointer's own pixel. The sum is
  // done in 64 bits.
  const std::string label = std::to_string(uint64_t{run->left} + run->right + 1) + " \u00d7 " +
                            std::to_string(uint64_t{run->up} + run->down + 1);
  draw_label_pill(painter, label, bounds, x0 + 10, y0 + 10, 12);
}

// Draws a black rounded loupe at loupe_origin. It shows the frozen image's pixels around the
// pointer as kCell-point blocks, a faint grid and a two-tone box on the middle cell. Below it goes
// a label with the pointer's pixel coordinates.
void draw_magnifier(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds) {
  const DisplayCapture& display = state.displays[d];
  const double scale = display.info.scale;
  const Point m = state.mouse;
  const Point l = loupe_origin(m, bounds);
  const Rect loupe{l.x, l.y, kLoupe, kLoupe};
  const QPainterPath shape = rounded_rect_path(loupe, kLoupeRadius);
  painter.fillPath(shape, Qt::black);

  // save/restore keeps the clip and the smoothing change away from the outline and label drawn
  // after restore.
  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  const PixelPoint p = pixel_under_point(m, scale);
  const QImage frozen = frozen_image(display);
  if (!frozen.isNull()) {
    // The 15 x 15 pixels around the pointer's pixel, cut to the image.
    const int64_t sx = p.x - 7, sy = p.y - 7;
    // Clamping at the image edge: for pointer pixel (3, 3), sx = -4 and cx = 0, so the crop starts
    // 4 cells in and the loupe's left cells stay black.
    const int64_t ex = std::min<int64_t>(sx + kLoupePixels, frozen.width());
    const int64_t ey = std::min<int64_t>(sy + kLoupePixels, frozen.height());
    const int64_t cx = std::max<int64_t>(sx, 0), cy = std::max<int64_t>(sy, 0);
    // When the 15-pixel window lies wholly outside the image, nothing but black shows.
    if (ex > cx && ey > cy) {
      const QImage crop = frozen.copy(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(ex - cx),
                                      static_cast<int>(ey - cy));
      // Smoothing off makes each pixel a sharp square block instead of a blur.
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      draw_image_flipped(painter,
                 {l.x + static_cast<double>(cx - sx) * kCell, l.y + static_cast<double>(cy - sy) * kCell,
                  static_cast<double>(ex - cx) * kCell, static_cast<double>(ey - cy) * kCell},
                 crop);
    }
  }
  QPainterPath grid;
  for (double k = kCell; k < kLoupe; k += kCell) {
    grid.moveTo(l.x + k, l.y);
    grid.lineTo(l.x + k, l.y + kLoupe);
    grid.moveTo(l.x, l.y + k);
    grid.lineTo(l.x + kLoupe, l.y + k);
  }
  painter.strokePath(grid, make_pen(with_alpha(kBlack, 0.12), 0.5));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(make_pen(kBlack, 1));
  // A 10-point black box with an 8-point white box inside it frames the cell from 56 to 64, which
  // is index 7, the pointer's pixel.
  painter.drawRect(QRectF(l.x + 55, l.y + 55, 10, 10));
  painter.setPen(make_pen(kWhite, 1));
  painter.drawRect(QRectF(l.x + 56, l.y + 56, 8, 8));
  painter.restore();

  // Drawn after restore, so it is not clipped. It is inset half a point so the 1-point stroke lies
  // on the loupe's edge.
  painter.strokePath(rounded_rect_path({l.x + 0.5, l.y + 0.5, kLoupe - 1, kLoupe - 1}, kLoupeRadius),
                     make_pen(with_alpha(kWhite, 0.5), 1));
  draw_label_pill(painter, std::to_string(p.x) + ", " + std::to_string(p.y), bounds, l.x,
                  l.y + kLoupe + kLoupeLabelGap, 12);
}

// The hint is measured at 13 points, its drawing size, so that hint_origin can place the pill.
void draw_hint(QPainter& painter, const OverlayState& state, Rect bounds) {
  const std::string_view text = hint_text(state.tool, state.intent, state.windows_listed);
  const Point at = hint_origin(measure_text(text, 13), bounds);
  draw_label_pill(painter, text, bounds, at.x, at.y, 13);
}

void draw_notice(QPainter& painter, const std::string& notice, Rect bounds) {
  const Point at = notice_origin(measure_text(notice, 14), bounds);
  draw_label_pill(painter, notice, bounds, at.x, at.y, 14);
}

}  // namespace

// The measure lines show whenever the ruler is the tool. The magnifier shows only while a new
// selection is dragged, with the magnifier on and no tool. The hint shows only with no drag and no
// selection, and the notice whenever one is set.
void draw_instruments(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds) {
  if (state.tool == Tool::Ruler) draw_measure(painter, state, d, bounds);
  if (state.drag.mode == DragModeKind::NewSelection && state.magnifier && state.tool == Tool::None)
    draw_magnifier(painter, state, d, bounds);
  if (state.drag.mode == DragModeKind::None && !state.selection) draw_hint(painter, state, bounds);
  if (state.notice) draw_notice(painter, *state.notice, bounds);
}

}  // namespace kv
