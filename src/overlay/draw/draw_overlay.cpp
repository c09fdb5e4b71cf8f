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

constexpr Rgba kDim{0, 0, 0, 0.42};

// The highlight as drawn now: eased rectangle and alpha.
struct EasedHighlight {
  Rect rect;
  double alpha = 1;
  double radius = 0;
};

EasedHighlight eased_highlight(const HoverHighlight& hover) {
  const double e = highlight_easing(highlight_progress(hover.start_time, Service<Clock>::get().now()));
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

// "{w} × {h}" of a size in points at `scale`, in whole device pixels.
std::string pixel_size_text(double width, double height, double scale) {
  return std::to_string(saturating_i64(round_half_away(width * scale))) + " \u00d7 " +
         std::to_string(saturating_i64(round_half_away(height * scale)));
}

QRectF qrect(Rect r) { return QRectF(r.x, r.y, r.width, r.height); }

void draw_dim_layer(QPainter& painter, Rect bounds, const std::optional<Rect>& hole_rect,
                    const std::optional<EasedHighlight>& hole_highlight) {
  QPainterPath dim;
  dim.setFillRule(Qt::OddEvenFill);
  dim.addRect(qrect(bounds));
  if (hole_rect)
    dim.addRect(qrect(*hole_rect));
  else if (hole_highlight)
    add_rounded_rect_path(dim, hole_highlight->rect, hole_highlight->radius);
  painter.fillPath(dim, to_qcolor(kDim));
}

void draw_window_label(QPainter& painter, const OverlayState& state, uint64_t d, Rect bounds,
                       const EasedHighlight& h) {
  if (state.hover.window_index >= state.windows.size()) fatal("highlighted window index out of range");
  const WindowInfo& window = state.windows[state.hover.window_index];
  const double scale = state.displays[d].info.scale;
  const std::string title = window.owner_name.empty() ? "Window" : window.owner_name;
  const Size title_size = measure_text(title, 13);
  const std::string size_text = pixel_size_text(h.rect.width, h.rect.height, scale);
  const Size size_size = measure_text(size_text, 12);
  const QImage icon = window_icon(window.owner_pid, window.owner_name);
  const double lead = icon.isNull() ? 10 : 35;
  const double pw = lead + title_size.width + 9 + size_size.width + 12, ph = 30;
  const Rect r = h.rect;
  const double wanted_y = r.y - 30 - 12 >= bounds.y + 4 ? r.y - 30 - 12 : r.y + 12;
  const double wanted_x = r.x + r.width / 2 - pw / 2;
  // The pill's own clamp, with the label's fixed height.
  const Rect label = label_pill_rect({pw - 16, ph - 8}, bounds, wanted_x, wanted_y);
  const double mid_y = label.y + label.height / 2;

  painter.save();
  painter.setOpacity(h.alpha);
  painter.fillPath(rounded_rect_path(label, 15), to_qcolor(dark_panel_color));
  painter.strokePath(rounded_rect_path({label.x + 0.5, label.y + 0.5, std::max(label.width - 1, 0.0),
                                        std::max(label.height - 1, 0.0)},
                                       15),
                     make_pen(with_alpha(kWhite, 0.14), 1));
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
  const double size = state.stroke_width * 3.5 + 10;
  const Rgba color = with_alpha(palette_color(state.color_index).rgba, 1);
  const std::string& text = *state.text_entry;
  const Point o = state.text_origin;
  draw_text(painter, text, color, o.x, o.y, size);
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
  return !state.text_entry && !is_drawing_tool(state.tool) && state.drag.mode != DragModeKind::Drawing;
}

void draw_selection(QPainter& painter, const OverlayState& state, Rect bounds) {
  const Rect s = *state.selection;
  const DisplayCapture& display = state.displays[state.selection_display];
  const double scale = display.info.scale;

  painter.save();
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
    const Point centres[8] = {{l, t}, {r, t}, {l, b}, {r, b}, {mx, t}, {mx, b}, {l, my}, {r, my}};
    painter.setBrush(Qt::white);
    painter.setPen(make_pen(with_alpha(kBlack, 0.6), 1));
    for (const Point& c : centres) painter.drawRect(QRectF(c.x - 3.5, c.y - 3.5, 7, 7));
    painter.setBrush(Qt::NoBrush);
  }

  const std::string size_text = pixel_size_text(s.width, s.height, scale);
  const bool above = s.y - 26 >= bounds.y + 2;
  draw_label_pill(painter, size_text, bounds, above ? s.x : s.x + 6, above ? s.y - 26 : s.y + 6, 12);

  draw_toolbar(painter, state, bounds);
}

}  // namespace

void draw_overlay(const OverlayState& state, uint64_t d, QPainter& painter, Rect bounds) {
  if (d >= state.displays.size() || state.selection_display >= state.displays.size() ||
      state.mouse_display >= state.displays.size())
    fatal("overlay display index out of range");
  const bool holds = state.selection && d == state.selection_display;
  const bool under_mouse = d == state.mouse_display;
  const bool ruler = state.tool == Tool::Ruler;
  const bool highlight_here =
      !holds && under_mouse && state.hover.mode != HoverMode::None && state.hover.display_index == d;
  std::optional<EasedHighlight> highlight;
  if (highlight_here) highlight = eased_highlight(state.hover);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  if (state.selection || !ruler)
    draw_dim_layer(painter, bounds, holds ? state.selection : std::nullopt, highlight);
  if (highlight) draw_window_highlight(painter, state, d, bounds, *highlight);
  if (holds) draw_selection(painter, state, bounds);
  if (under_mouse) draw_instruments(painter, state, d, bounds);

  painter.restore();
}

}  // namespace kv
