/*
 * Paints one display's overlay view in fixed layers, bottom to top: the dim layer with a hole, the
 * hovered window's highlight with glow and label, the selection with its marks, border, handles,
 * size label and toolbar, then the instruments on the display under the mouse. draw_overlay checks
 * the display indices, decides which layers apply to this display, and eases the hover highlight
 * once, so the dim hole and the highlight share one rectangle. The helpers only read OverlayState,
 * and each change to painter state is wrapped in save and restore so that opacity, clips and hints
 * do not leak between layers.
 */
#include "overlay/draw/draw_overlay.h"

#include <QPainter>
#include <algorithm>
#include <string>

#include "base/fatal.h"
#include "base/service.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/draw/frozen_image.h"
#include "overlay/draw/highlight_glow.h"
#include "overlay/draw/instruments.h"
#include "overlay/draw/primitives.h"
#include "overlay/draw/toolbar_drawing.h"
#include "overlay/draw/window_icon_cache.h"
#include "overlay/editor/overlay_state.h"
#include "overlay/editor/window_highlight.h"
#include "platform/timers.h"

namespace kv {
namespace {

constexpr Rgba kDim{0, 0, 0, kOverlayDimAlpha};

// The highlight as drawn now: eased rectangle and alpha.
struct EasedHighlight {
  Rect rect;
  double alpha = 1;
  double radius = 0;
};

// Progress since hover.start_time goes through the easing to give e. Glide moves the rectangle:
// each field is from + (to - from) * e, so x 0 to x 100 at e 0.5 gives x 50, and alpha stays 1.
// Other modes keep the target rectangle and fade it in with alpha e.
EasedHighlight eased_highlight(const HoverHighlight& hover, double now) {
  const double e = highlight_easing(highlight_progress(hover.start_time, now));
  EasedHighlight h;
  h.radius = hover.corner_radius;
  if (hover.mode == HoverMode::Glide) {
    const Rect f = hover.from_rect, t = hover.rect;
    h.rect = {f.x + (t.x - f.x) * e, f.y + (t.y - f.y) * e, f.width + (t.width - f.width) * e,
              f.height + (t.height - f.height) * e};
  } else {
    h.rect = hover.rect;
    h.alpha = e;
  }
  return h;
}

QRectF qrect(Rect r) { return QRectF(r.x, r.y, r.width, r.height); }

// The dim layer, black at 0.42 over the view but for the hole. Away from
// the hole it is plain rectangles on whole device pixels, which fill row by
// row; only the box around the hole, out to the next whole pixels and one
// more, goes through the path with its antialiased edge. The pixels are
// those of one path over the whole view.
void draw_dim_layer(QPainter& painter, Rect bounds, const std::optional<Rect>& hole_rect,
                    const std::optional<EasedHighlight>& hole_highlight) {
  const QColor dim = to_qcolor(kDim);
  std::optional<Rect> hole = hole_rect;
  if (!hole && hole_highlight) hole = hole_highlight->rect;
  // The fast path needs a plain scale and translate. A rotation or shear (type above TxScale), a
  // scale that is not positive, or no hole at all falls back to one odd-even path covering the
  // view minus the hole.
  const double scale = painter.deviceTransform().m11();
  if (!hole || !(scale > 0) || painter.deviceTransform().type() > QTransform::TxScale) {
    QPainterPath whole;
    whole.setFillRule(Qt::OddEvenFill);
    whole.addRect(qrect(bounds));
    if (hole_rect)
      whole.addRect(qrect(*hole_rect));
    else if (hole_highlight)
      add_rounded_rect_path(whole, hole_highlight->rect, hole_highlight->radius);
    painter.fillPath(whole, dim);
    return;
  }
  // The box: the hole rounded out to device pixels, one more each side, and
  // kept inside the view.
  auto out = [&](double v, double dir) { return (dir < 0 ? std::floor(v * scale) - 1 : std::ceil(v * scale) + 1) / scale; };
  // At scale 2, hole x 10.3 gives floor(20.6) - 1 = 19 device pixels, which is 9.5 points; max_x
  // 50.2 gives ceil(100.4) + 1 = 102, which is 51 points. The far edges are clamped from the near
  // ones, so the box never has a negative size.
  const double x0 = std::clamp(out(hole->x, -1), bounds.x, bounds.max_x());
  const double y0 = std::clamp(out(hole->y, -1), bounds.y, bounds.max_y());
  const double x1 = std::clamp(out(hole->max_x(), 1), x0, bounds.max_x());
  const double y1 = std::clamp(out(hole->max_y(), 1), y0, bounds.max_y());
  // Four rectangles cover the view outside the box: full-width bands above and below, and left and
  // right strips at the box's height. They do not overlap, so no pixel is dimmed twice.
  painter.fillRect(QRectF(bounds.x, bounds.y, bounds.width, y0 - bounds.y), dim);
  painter.fillRect(QRectF(bounds.x, y1, bounds.width, bounds.max_y() - y1), dim);
  painter.fillRect(QRectF(bounds.x, y0, x0 - bounds.x, y1 - y0), dim);
  painter.fillRect(QRectF(x1, y0, bounds.max_x() - x1, y1 - y0), dim);
  QPainterPath around;
  around.setFillRule(Qt::OddEvenFill);
  around.addRect(QRectF(x0, y0, x1 - x0, y1 - y0));
  // Reaching this point without a selection hole means the highlight set `hole`, so hole_highlight
  // is present.
  if (hole_rect)
    around.addRect(qrect(*hole_rect));
  else
    add_rounded_rect_path(around, hole_highlight->rect, hole_highlight->radius);
  painter.fillPath(around, dim);
}

void draw_window_label(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds,
                       const EasedHighlight& h) {
  // A hover index past the window list is treated as a broken invariant, not skipped.
  if (state.hover.window_index >= state.windows.size()) fatal("highlighted window index out of range");
  const WindowInfo& window = state.windows[state.hover.window_index];
  const double scale = state.displays[d].info.scale;
  // A window with no owner name is labelled "Window". The size text gives the eased rectangle in
  // pixels at this display's scale.
  const std::string title = window.owner_name.empty() ? "Window" : window.owner_name;
  const Size title_size = measure_text(title, 13);
  const std::string size_text = pixel_size_text(h.rect.width, h.rect.height, scale);
  const Size size_size = measure_text(size_text, 12);
  const QImage icon = window_icon(window.owner_pid, window.owner_name);
  const Rect label = window_label_rect(h.rect, title_size, size_size, !icon.isNull(), bounds);
  const double mid_y = label.y + label.height / 2;

  painter.save();
  // The label fades with the highlight. The restore below keeps this opacity and the pixmap hint
  // out of later layers.
  painter.setOpacity(h.alpha);
  painter.fillPath(rounded_rect_path(label, 15), to_qcolor(dark_panel_color));
  // The 1-point border is inset by half its width so it lies inside the label. Widths clamp at 0
  // for tiny labels.
  painter.strokePath(rounded_rect_path({label.x + 0.5, label.y + 0.5, std::max(label.width - 1, 0.0),
                                        std::max(label.height - 1, 0.0)},
                                       15),
                     make_pen(with_alpha(kWhite, 0.14), 1));
  // Text starts 10 points in, or 35 with an icon: the 18-point icon at +10 ends at +28, which
  // leaves a 7-point gap.
  double tx = label.x + 10;
  if (!icon.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    draw_image_flipped(painter, {label.x + 10, mid_y - 9, 18, 18}, icon);
    tx = label.x + 35;
  }
  draw_text(painter, title, kWhite, tx, mid_y - title_size.height / 2, 13);
  draw_text(painter, size_text, with_alpha(kWhite, 0.55), tx + title_size.width + 9, mid_y - size_size.height / 2,
            12);
  painter.restore();
}

void draw_window_highlight(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds,
                           const EasedHighlight& h) {
  const Rect r = h.rect;
  const double a = h.alpha;
  draw_highlight_glow(painter, bounds, r, h.radius, a);
  // A 2-point accent ring is centred 1 point outside the window, then a faint white 1-point line
  // is drawn just inside it. Both follow the eased alpha.
  painter.strokePath(rounded_rect_path({r.x - 1, r.y - 1, std::max(r.width + 2, 0.0), std::max(r.height + 2, 0.0)},
                                       h.radius + 1),
                     make_pen(with_alpha(accent_color, a), 2));
  painter.strokePath(rounded_rect_path({r.x + 0.5, r.y + 0.5, std::max(r.width - 1, 0.0), std::max(r.height - 1, 0.0)},
                                       std::max(h.radius - 0.5, 0.0)),
                     make_pen(with_alpha(kWhite, 0.35 * a), 1));
  draw_window_label(painter, state, d, bounds, h);
}

// The typed text and its caret.
void draw_text_entry(QPainter& painter, const OverlayState& state) {
  // The font size grows with the stroke width: width 4 gives 4 * 3.5 + 10 = 24.
  const double size = state.stroke_width * 3.5 + 10;
  const Rgba color = with_alpha(palette_color(state.color_index).rgba, 1);
  const std::string& text = *state.text_entry;
  const Point o = state.text_origin;
  draw_text(painter, text, color, o.x, o.y, size);
  // The caret sits after the last line. Its x is the origin plus that line's width plus 1, and its
  // y is the origin plus (lines - 1) line heights, with the height measured from "Ag". For "ab\n"
  // the last line is empty, so the caret goes to the start of line two without measuring.
  const size_t last_break = text.rfind('\n');
  const std::string last_line = last_break == std::string::npos ? text : text.substr(last_break + 1);
  const auto lines = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
  const double lh = measure_text("Ag", size).height;
  const double lw = last_line.empty() ? 0 : measure_text(last_line, size).width;
  const double cx = o.x + lw + 1, cy = o.y + (lines - 1) * lh;
  painter.setPen(make_pen(color, 2));
  painter.drawLine(QPointF(cx, cy + 2), QPointF(cx, cy + lh - 2));
}

bool shows_handles(const OverlayState& state) {
  // Resize handles are hidden while typing, while a drawing tool is chosen, or during a drawing
  // drag.
  return !state.text_entry && !is_drawing_tool(state.tool) && state.drag.mode != DragModeKind::Drawing;
}

void draw_selection(QPainter& painter, const OverlayState& state, Rect bounds) {
  const Rect s = *state.selection;
  const DisplayCapture& display = state.displays[state.selection_display];
  const double scale = display.info.scale;

  painter.save();
  // Marks, the stroke in progress and the typed text are clipped to the selection. The frozen
  // image is passed so pixelate marks can read it. Committed annotations come first, so the stroke
  // in progress lies over them.
  painter.setClipRect(qrect(s), Qt::IntersectClip);
  const QImage frozen = frozen_image(display);
  for (const Annotation& a : state.annotations) draw_annotation(painter, a, frozen, scale);
  if (state.drawing) draw_annotation(painter, *state.drawing, frozen, scale);
  if (state.text_entry) draw_text_entry(painter, state);
  painter.restore();

  painter.setBrush(Qt::NoBrush);
  painter.setPen(make_pen(with_alpha(kBlack, 0.5), 1));
  painter.drawRect(QRectF(s.x - 1.5, s.y - 1.5, std::max(s.width + 3, 0.0), std::max(s.height + 3, 0.0)));
  painter.setPen(make_pen(kWhite, 1));
  painter.drawRect(QRectF(s.x - 0.5, s.y - 0.5, std::max(s.width + 1, 0.0), std::max(s.height + 1, 0.0)));

  if (shows_handles(state)) {
    const double l = s.x, t = s.y, r = s.max_x(), b = s.max_y(), mx = s.x + s.width / 2, my = s.y + s.height / 2;
    // Eight 7-point squares are centred on the corners and the edge midpoints.
    const Point centres[8] = {{l, t}, {r, t}, {l, b}, {r, b}, {mx, t}, {mx, b}, {l, my}, {r, my}};
    painter.setBrush(Qt::white);
    painter.setPen(make_pen(with_alpha(kBlack, 0.6), 1));
    for (const Point& c : centres) painter.drawRect(QRectF(c.x - 3.5, c.y - 3.5, 7, 7));
    painter.setBrush(Qt::NoBrush);
  }

  const Point at = size_label_origin(s, bounds);
  draw_label_pill(painter, pixel_size_text(s.width, s.height, scale), bounds, at.x, at.y, 12);

  // The toolbar is drawn last in this layer, so it lies over the size label and the marks.
  draw_toolbar(painter, state, bounds);
}

}  // namespace

void draw_overlay(const OverlayState& state, uint64_t d, QPainter& painter, Rect bounds) {
  // Takes the moment from the clock's current reading.
  draw_overlay(state, d, painter, bounds, Service<Clock>::get().now());
}

void draw_overlay(const OverlayState& state, uint64_t d, QPainter& painter, Rect bounds, double now) {
  if (d >= state.displays.size() || state.selection_display >= state.displays.size() ||
      state.mouse_display >= state.displays.size())
    fatal("overlay display index out of range");
  const bool holds = state.selection && d == state.selection_display;
  const bool under_mouse = d == state.mouse_display;
  const bool ruler = state.tool == Tool::Ruler;
  // The hover highlight shows only on the display under the mouse, only when that display holds no
  // selection, and only if the hover belongs to this display.
  const bool highlight_here =
      !holds && under_mouse && state.hover.mode != HoverMode::None && state.hover.display_index == d;
  std::optional<EasedHighlight> highlight;
  if (highlight_here) highlight = eased_highlight(state.hover, now);

  // Antialiasing is set once here for every layer and undone by the matching restore.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  // The dim layer is skipped only for the ruler tool with no selection. A selection on another
  // display leaves this one dimmed with no hole, unless a highlight cuts one.
  if (state.selection || !ruler)
    draw_dim_layer(painter, bounds, holds ? state.selection : std::nullopt, highlight);
  if (highlight) draw_window_highlight(painter, state, d, bounds, *highlight);
  if (holds) draw_selection(painter, state, bounds);
  if (under_mouse) draw_instruments(painter, state, d, bounds);

  painter.restore();
}

}  // namespace kv
