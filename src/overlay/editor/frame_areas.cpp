/*
 * Works out which rectangles of an overlay view each drawn part covers, and a fingerprint of
 * everything its pixels depend on. frame_layout builds one FramePart per visible element for a
 * display: the dim-layer hole, the hover highlight with its window label, the selection, the
 * toolbar, the ruler lines, the loupe, the hint and the notice. It uses the same placement
 * functions as the drawing, grown by kPad. changed_areas compares two such layouts part by part
 * and returns the clipped, de-duplicated rectangles to repaint.
 */
#include "overlay/editor/frame_areas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "overlay/editor/frame_geometry.h"
#include "overlay/editor/ruler.h"
#include "overlay/editor/toolbar_layout.h"
#include "overlay/editor/window_highlight.h"

namespace kv {
namespace {

// Room for antialiased edges, strokes on an outline and glyphs reaching
// past their advance.
constexpr double kPad = 2;

// FNV-1a over the values a part's pixels depend on.
class Look {
 public:
  // FNV-1a, with the 64-bit prime applied after xor-ing each byte. The result only serves to tell
  // two looks apart; equal values are taken as the same pixels.
  Look& add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 0x100000001b3ull;
    return *this;
  }
  Look& add(double v) {
    // 0.0 and -0.0 compare equal but differ in their bits; without this, two identical frames
    // could hash differently and repaint for nothing.
    if (v == 0) v = 0;  // -0 looks like 0
    return add(&v, sizeof v);
  }
  Look& add(uint64_t v) { return add(&v, sizeof v); }
  Look& add(bool v) { return add(uint64_t{v}); }
  // The length goes in before the bytes, so "ab" + "c" and "a" + "bc" feed different sequences.
  Look& add(std::string_view s) { return add(uint64_t{s.size()}).add(s.data(), s.size()); }
  Look& add(Point p) { return add(p.x).add(p.y); }
  Look& add(Rect r) { return add(r.x).add(r.y).add(r.width).add(r.height); }
  Look& add(const Rgba& c) { return add(c.red).add(c.green).add(c.blue).add(c.alpha); }
  Look& add(const Annotation& a) {
    // Every field of the mark is hashed whatever its kind, so any edit to a mark changes the look.
    add(uint64_t{static_cast<uint8_t>(a.kind)}).add(uint64_t{a.points.size()});
    for (const Point& p : a.points) add(p);
    return add(a.start).add(a.end).add(std::string_view(a.text)).add(a.origin).add(a.center).add(uint64_t{a.number})
        .add(a.color).add(a.width);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

Rect grown(Rect r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

Rect united(Rect a, Rect b) {
  const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.max_x(), b.max_x()) - x, std::max(a.max_y(), b.max_y()) - y};
}

Rect lerp(Rect from, Rect to, double e) {
  return {from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e, from.width + (to.width - from.width) * e,
          from.height + (to.height - from.height) * e};
}

Rect pill(const OverlayTextMetrics& m, std::string_view text, double size, Rect bounds, Point at) {
  return grown(label_pill_rect(m.text_size(text, size), bounds, at.x, at.y), kPad);
}

// The highlight as drawn at `now`, and whether a glide is still under way
// (then it may be drawn anywhere between its two rectangles).
struct Eased {
  Rect rect;
  double alpha = 1;
  bool gliding = false;
};

Eased eased(const HoverHighlight& hover, double now) {
  const double t = highlight_progress(hover.start_time, now);
  const double e = highlight_easing(t);
  // Glide moves the rectangle from from_rect to rect at full alpha and is still gliding while t <
  // 1. Any other mode keeps the final rectangle and fades its alpha in with the eased value.
  if (hover.mode == HoverMode::Glide) return {lerp(hover.from_rect, hover.rect, e), 1, t < 1};
  return {hover.rect, e, false};
}

// A size text at least as wide as any "{w} × {h}" with numbers of no more
// digits than these: each digit the widest one.
std::string widest_size_text(const OverlayTextMetrics& m, int64_t w, int64_t h) {
  // Measured at 12 points, the size the size label is drawn at. The first digit reaching the
  // largest width wins ties.
  char widest = '0';
  double best = -1;
  for (char c = '0'; c <= '9'; ++c) {
    const double cw = m.text_size(std::string_view(&c, 1), 12).width;
    if (cw > best) best = cw, widest = c;
  }
  // Counts the decimal digits, plus one for a minus sign. For example, w = 1440 and h = 900 with
  // widest digit d give "dddd × ddd".
  auto digits = [](int64_t v) { return std::to_string(v < 0 ? -v : v).size() + (v < 0 ? 1 : 0); };
  return std::string(digits(w), widest) + " \u00d7 " + std::string(digits(h), widest);
}

// The window label's area. A glide moves and resizes the label with the
// rectangle: its x follows the centre, its y one of two rules on either
// side of the top edge, so the area holds every place in between, with the
// widest size text the glide can show.
Rect label_area(const OverlayState& s, const OverlayTextMetrics& m, Rect bounds, const Eased& h, double scale) {
  // Only reached when window_index is within windows; add_hole_and_highlight checks this before
  // calling.
  const WindowInfo& w = s.windows[s.hover.window_index];
  const std::string title = w.owner_name.empty() ? "Window" : w.owner_name;
  const Size title_size = m.text_size(title, 13);
  // Counted with an icon: a label without one is narrower, around the same
  // centre, or pushed to the same edge.
  if (!h.gliding) {
    // Settled highlight: the exact size text of the current rectangle is enough.
    const Size size = m.text_size(pixel_size_text(h.rect.width, h.rect.height, scale), 12);
    return grown(window_label_rect(h.rect, title_size, size, true, bounds), kPad);
  }
  const Rect from = s.hover.from_rect, to = s.hover.rect;
  // During a glide the size shown passes through every value between the two ends, so the widest
  // text with as many digits as the larger end bounds them all.
  const int64_t most_w = saturating_i64(round_half_away(std::max(from.width, to.width) * scale));
  const int64_t most_h = saturating_i64(round_half_away(std::max(from.height, to.height) * scale));
  const Size size = m.text_size(widest_size_text(m, most_w, most_h), 12);
  Rect area = united(window_label_rect(from, title_size, size, true, bounds),
                     window_label_rect(to, title_size, size, true, bounds));
  // Between the two, the label may stand above the window or just inside
  // its top edge.
  const double top_lo = std::min(from.y, to.y), top_hi = std::max(from.y, to.y);
  for (double top : {top_lo, top_hi, std::clamp(bounds.y + 46, top_lo, top_hi)})
    for (double y : {top - 42, top + 12}) {
      // The width and height given exclude the pill's padding (16 and 8), so the pill comes out at
      // the label's full width and fixed height of 30. Only its clamped y extent is merged into
      // the area.
      const Rect at = label_pill_rect({area.width - 16, 22}, bounds, area.x, y);
      area = united(area, {area.x, at.y, area.width, at.height});
    }
  return grown(area, kPad);
}

void add_hole_and_highlight(FrameLayout& out, const OverlayState& s, uint64_t d, double now,
                            const OverlayTextMetrics& m, Rect bounds, bool holds) {
  // The highlight is only drawn on the display under the mouse that the hover belongs to, and
  // never on a display holding the selection.
  const bool highlight_here = !holds && d == s.mouse_display && s.hover.mode != HoverMode::None &&
                              s.hover.display_index == d;
  if (out.dimmed && holds) {
    // The leading 0 (here) and 1 (for the hover hole) keep the two kinds of hole from sharing a
    // look when their rectangles are equal. As holds and highlight_here exclude each other, a
    // frame has at most one Hole part.
    out.parts.push_back({FramePart::Hole, {grown(*s.selection, kPad)}, Look().add(uint64_t{0}).add(*s.selection).value()});
  }
  if (!highlight_here) return;
  const Eased h = eased(s.hover, now);
  // While gliding, the whole span between the start and end rectangles is covered, since the
  // highlight may be drawn anywhere in it.
  const Rect extent = h.gliding ? united(s.hover.from_rect, s.hover.rect) : h.rect;
  if (out.dimmed) {
    out.parts.push_back({FramePart::Hole, {grown(extent, kPad)},
                         Look().add(uint64_t{1}).add(h.rect).add(s.hover.corner_radius).value()});
  }
  FramePart highlight{FramePart::Highlight, {},
                      Look().add(h.rect).add(h.alpha).add(s.hover.corner_radius).add(s.hover.window_index).value()};
  if (h.gliding) {
    highlight.areas.push_back(grown(extent, kHighlightGlowReach + kPad));
  } else {
    // The glow and the two lines stay on and outside the outline: the
    // window's inside, clear of the rounded corners, is not painted.
    const Rect outer = grown(h.rect, kHighlightGlowReach + kPad);
    const double in = s.hover.corner_radius + kPad + 1;
    // Insetting by the corner radius keeps the rounded corners inside the four bands. For example,
    // rect {0, 0, 200, 100} with radius 10 gives in = 13 and inner {13, 13, 174, 74}.
    const Rect inner{h.rect.x + in, h.rect.y + in, h.rect.width - 2 * in, h.rect.height - 2 * in};
    if (inner.width > 0 && inner.height > 0) {
      // Four bands form a ring: full-width strips above and below inner, and strips left and right
      // of it at inner's height.
      highlight.areas.push_back({outer.x, outer.y, outer.width, inner.y - outer.y});
      highlight.areas.push_back({outer.x, inner.max_y(), outer.width, outer.max_y() - inner.max_y()});
      highlight.areas.push_back({outer.x, inner.y, inner.x - outer.x, inner.height});
      highlight.areas.push_back({inner.max_x(), inner.y, outer.max_x() - inner.max_x(), inner.height});
    } else {
      // A window too small to leave an inner rectangle is covered whole.
      highlight.areas.push_back(outer);
    }
  }
  // A hover without a listed window draws no label, so none is counted.
  if (s.hover.window_index < s.windows.size())
    highlight.areas.push_back(label_area(s, m, bounds, h, s.displays[d].info.scale));
  out.parts.push_back(std::move(highlight));
}

void add_selection_and_toolbar(FrameLayout& out, const OverlayState& s, const OverlayTextMetrics& m, Rect bounds) {
  const Rect sel = *s.selection;
  const double scale = s.displays[s.selection_display].info.scale;
  // Handles are drawn only when no text is being typed, no drawing tool is chosen and no mark is
  // being dragged.
  const bool handles = !s.text_entry && !is_drawing_tool(s.tool) && s.drag.mode != DragModeKind::Drawing;
  Look look;
  look.add(sel).add(scale).add(handles).add(uint64_t{s.annotations.size()});
  for (const Annotation& a : s.annotations) look.add(a);
  // The presence flags go in, so having no mark being dragged and having one hash differently.
  look.add(s.drawing.has_value());
  if (s.drawing) look.add(*s.drawing);
  look.add(s.text_entry.has_value());
  // The colour and width only affect the selection part through the typed text, so they are only
  // counted while an entry is open.
  if (s.text_entry) look.add(std::string_view(*s.text_entry)).add(s.text_origin).add(s.color_index).add(s.stroke_width);
  // The marks, typed text and caret stay inside the selection; the border
  // and the handles reach 4 points beyond it.
  out.parts.push_back({FramePart::Selection,
                       {grown(sel, 4 + kPad),
                        pill(m, pixel_size_text(sel.width, sel.height, scale), 12, bounds, size_label_origin(sel, bounds))},
                       look.value()});

  const std::optional<ToolbarLayout> layout = layout_toolbar(s);
  if (!layout) return;
  // The look is left at 0 here and filled in once the buttons have been hashed.
  FramePart toolbar{FramePart::Toolbar, {grown(layout->column, kPad), grown(layout->row, kPad)}, 0};
  Look t;
  t.add(uint64_t{static_cast<uint8_t>(s.tool)}).add(s.color_index).add(s.color_popup_open).add(uint64_t{s.hovered_button});
  // This condition is part of what the toolbar draws, so a change to it changes the toolbar's
  // look.
  t.add(s.annotations.empty() && !s.text_entry);
  bool colour_button = false;
  const ToolbarButton* hovered = nullptr;
  for (const ToolbarButton& b : layout->buttons) {
    t.add(b.frame).add(uint64_t{b.kind});
    colour_button = colour_button || b.kind == kButtonColor;
    // Only a button that has a row, which holds the tooltip, can show a tooltip.
    if (s.hovered_button != kNoToolbarButton && b.kind == s.hovered_button && b.row) hovered = &b;
  }
  // The open popup shows no tooltip.
  if (s.color_popup_open && colour_button) {
    toolbar.areas.push_back(grown(color_popup_frame(*layout, bounds).popup, kPad));
  } else if (hovered) {
    const Size text = m.text_size(hovered->row->tooltip, 12);
    toolbar.areas.push_back(pill(m, hovered->row->tooltip, 12, bounds,
                                 tooltip_origin(hovered->frame, in_tool_column(*layout, hovered->frame), text, bounds)));
  }
  toolbar.look = t.value();
  out.parts.push_back(std::move(toolbar));
}

void add_instruments(FrameLayout& out, const OverlayState& s, uint64_t d, const OverlayTextMetrics& m, Rect bounds) {
  const DisplayCapture& display = s.displays[d];
  const double scale = display.info.scale;
  const Point mouse = s.mouse;
  if (s.tool == Tool::Ruler) {
    const std::optional<PixelBuffer>& pixels = cached_pixel_buffer(display);
    const PixelPoint p = pixel_under_point(mouse, scale);
    const std::optional<ColorRun> run = pixels ? measure_color_run(*pixels, p.x, p.y) : std::nullopt;
    if (run) {
      // The lines run through the middle of the point under the mouse, at .5, which keeps them on
      // the point grid.
      const double y0 = std::floor(mouse.y) + 0.5, x0 = std::floor(mouse.x) + 0.5;
      const double px = static_cast<double>(p.x), py = static_cast<double>(p.y);
      // The run is counted in device pixels around p; dividing by scale gives points. The +1 takes
      // in the pixel under the mouse, so the run spans left + 1 + right pixels.
      const double hx0 = (px - run->left) / scale, hx1 = (px + run->right + 1) / scale;
      const double vy0 = (py - run->up) / scale, vy1 = (py + run->down + 1) / scale;
      // Both counts are widened to uint64_t before adding, so the sum cannot overflow the run's
      // own field type.
      const std::string label = std::to_string(uint64_t{run->left} + run->right + 1) + " \u00d7 " +
                                std::to_string(uint64_t{run->up} + run->down + 1);
      // The lines with their halo (3 points wide) and the end ticks (5 points
      // to each side).
      out.parts.push_back({FramePart::Measure,
                           {grown({hx0, y0 - 5, hx1 - hx0, 10}, 1.5 + kPad), grown({x0 - 5, vy0, 10, vy1 - vy0}, 1.5 + kPad),
                            pill(m, label, 12, bounds, {x0 + 10, y0 + 10})},
                           Look().add(uint64_t(p.x)).add(uint64_t(p.y)).add(x0).add(y0).add(label).value()});
    }
  }
  // The loupe only shows while a new selection is being dragged with the magnifier on and no tool
  // chosen.
  if (s.drag.mode == DragModeKind::NewSelection && s.magnifier && s.tool == Tool::None) {
    const Point l = loupe_origin(mouse, bounds);
    const PixelPoint p = pixel_under_point(mouse, scale);
    const std::string label = std::to_string(p.x) + ", " + std::to_string(p.y);
    out.parts.push_back({FramePart::Loupe,
                         {grown({l.x, l.y, kLoupeSide, kLoupeSide}, kPad),
                          pill(m, label, 12, bounds, {l.x, l.y + kLoupeSide + kLoupeLabelGap})},
                         Look().add(l).add(uint64_t(p.x)).add(uint64_t(p.y)).value()});
  }
  // The hint only shows while there is no drag and no selection.
  if (s.drag.mode == DragModeKind::None && !s.selection) {
    const std::string_view text = hint_text(s.tool, s.intent, s.windows_listed);
    out.parts.push_back(
        {FramePart::Hint, {pill(m, text, 13, bounds, hint_origin(m.text_size(text, 13), bounds))}, Look().add(text).value()});
  }
  if (s.notice) {
    out.parts.push_back({FramePart::Notice,
                         {pill(m, *s.notice, 14, bounds, notice_origin(m.text_size(*s.notice, 14), bounds))},
                         Look().add(std::string_view(*s.notice)).value()});
  }
}

const FramePart* find(const FrameLayout& f, FramePart::Kind k) {
  for (const FramePart& p : f.parts)
    if (p.kind == k) return &p;
  return nullptr;
}

bool same_areas(const FramePart& a, const FramePart& b) {
  return a.areas.size() == b.areas.size() && std::equal(a.areas.begin(), a.areas.end(), b.areas.begin());
}

bool contains(Rect outer, Rect inner) {
  return outer.x <= inner.x && outer.y <= inner.y && inner.max_x() <= outer.max_x() && inner.max_y() <= outer.max_y();
}

}  // namespace

FrameLayout frame_layout(const OverlayState& s, uint64_t d, double now, const OverlayTextMetrics& m) {
  FrameLayout out;
  if (d >= s.displays.size()) return out;
  const DisplayInfo& info = s.displays[d].info;
  const Rect bounds{0, 0, info.frame_width, info.frame_height};
  const bool holds = s.selection && d == s.selection_display;
  // The screen stays undimmed only in ruler mode without a selection.
  out.dimmed = s.selection || s.tool != Tool::Ruler;
  add_hole_and_highlight(out, s, d, now, m, bounds, holds);
  if (holds) add_selection_and_toolbar(out, s, m, bounds);
  if (d == s.mouse_display) add_instruments(out, s, d, m, bounds);
  return out;
}

std::vector<Rect> changed_areas(const FrameLayout& before, const FrameLayout& after, Rect bounds) {
  // When the dim layer appears or goes, every pixel changes, so the whole view is repainted.
  if (before.dimmed != after.dimmed) return {bounds};
  std::vector<Rect> changed;
  // find takes the first part of each kind. This is enough because frame_layout adds at most one
  // part of each kind.
  for (uint8_t k = FramePart::Hole; k <= FramePart::Notice; ++k) {
    const FramePart* b = find(before, static_cast<FramePart::Kind>(k));
    const FramePart* a = find(after, static_cast<FramePart::Kind>(k));
    // A part that exists in both frames with the same look and the same areas is skipped.
    // Otherwise its old areas are repainted to erase it and its new areas to draw it.
    if (b && a && b->look == a->look && same_areas(*a, *b)) continue;
    for (const FramePart* p : {b, a})
      if (p) changed.insert(changed.end(), p->areas.begin(), p->areas.end());
  }
  std::vector<Rect> out;
  for (Rect r : changed) {
    const double x0 = std::max(r.x, bounds.x), y0 = std::max(r.y, bounds.y);
    const double x1 = std::min(r.max_x(), bounds.max_x()), y1 = std::min(r.max_y(), bounds.max_y());
    // Rectangles that lie wholly outside the view, or that clip to nothing, are dropped.
    if (!(x1 > x0 && y1 > y0)) continue;
    const Rect cut{x0, y0, x1 - x0, y1 - y0};
    // A rectangle inside one already kept adds nothing. Kept rectangles inside the new one are
    // removed, so the list has no rectangle contained in another.
    if (std::any_of(out.begin(), out.end(), [&](Rect o) { return contains(o, cut); })) continue;
    std::erase_if(out, [&](Rect o) { return contains(cut, o); });
    out.push_back(cut);
  }
  return out;
}

}  // namespace kv
