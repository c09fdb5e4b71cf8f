/*
 * Turns pointer events into marks. start_mark begins a mark on press, extend_mark reshapes it as
 * the pointer moves, and release_mark keeps it unless it is too small. The mark in progress lives
 * in state.drawing and finished ones in state.annotations; each added mark empties state.redo.
 * Text waits in state.text_entry until commit_text_entry makes it a mark, which choosing a tool
 * and starting a mark do first.
 */
#include "overlay/editor/annotations.h"

#include <cmath>
#include <utility>

#include "overlay/editor/overlay_geometry.h"
#include "overlay/editor/text_entry.h"

namespace kv {

namespace {

// π/4, the 45-degree step used for shift snapping.
constexpr double kQuarterPi = 0.7853981633974483;
// Pen and marker samples closer than this to the last kept one are dropped.
constexpr double kPointSpacing = 1;
// On release, a line shorter than this, or a box narrower than kSmallestBox in either direction,
// is discarded.
constexpr double kSmallestLine = 3;
constexpr double kSmallestBox = 3;

// Colour and width are read from the state when the mark is made, so later palette or width
// changes leave it as it is.
Annotation new_mark(const OverlayState& state, AnnotationKind kind) {
  Annotation a;
  a.kind = kind;
  a.color = palette_color(state.color_index).rgba;
  a.width = state.stroke_width;
  return a;
}

// The mark a two-point tool makes.
AnnotationKind two_point_kind(Tool tool) {
  switch (tool) {
    case Tool::Line: return AnnotationKind::Line;
    case Tool::Arrow: return AnnotationKind::Arrow;
    case Tool::Rectangle: return AnnotationKind::Rectangle;
    case Tool::Ellipse: return AnnotationKind::Ellipse;
    // Only the five two-point tools reach this, so the default case stands for Pixelate.
    default: return AnnotationKind::Pixelate;
  }
}

Annotation two_point_mark(const OverlayState& state, AnnotationKind kind, Point q) {
  Annotation a = new_mark(state, kind);
  a.start = a.end = q;
  return a;
}

}  // namespace

// Choosing a drawing tool with no selection changes nothing but still asks for a redraw. Choosing
// the current tool again turns it off.
OverlayAction choose_tool(OverlayState& state, Tool tool) {
  commit_text_entry(state);
  state.color_popup_open = false;
  if (is_drawing_tool(tool) && !state.selection) return OverlayAction::Redraw;
  state.tool = state.tool == tool ? Tool::None : tool;
  return OverlayAction::Redraw;
}

void add_annotation(OverlayState& state, Annotation mark) {
  state.annotations.push_back(std::move(mark));
  state.redo.clear();
}

// Points are clamped into the selection, so no mark starts outside it.
void start_mark(OverlayState& state, Point p) {
  if (!is_drawing_tool(state.tool) || !state.selection) return;
  commit_text_entry(state);
  const Point q = clamp_into(p, *state.selection);
  // Whatever still stands in `drawing` (a press without its release) goes.
  state.drawing.reset();
  switch (state.tool) {
    case Tool::Pen:
    case Tool::Marker: {
      Annotation a = new_mark(state, state.tool == Tool::Pen ? AnnotationKind::Pen : AnnotationKind::Marker);
      a.points.push_back(q);
      state.drawing = std::move(a);
      break;
    }
    case Tool::Line:
    case Tool::Arrow:
    case Tool::Rectangle:
    case Tool::Ellipse:
    case Tool::Pixelate:
      state.drawing = two_point_mark(state, two_point_kind(state.tool), q);
      break;
    // Opens an empty text entry at the point. There is no drawing, so the drag mode is left alone.
    case Tool::Text:
      state.text_origin = q;
      state.text_entry = std::string();
      break;
    // A numbered step is complete on press and is added at once, with no drag.
    case Tool::NumberedStep: {
      Annotation a = new_mark(state, AnnotationKind::NumberedStep);
      a.center = q;
      a.number = next_step_number(state.annotations);
      add_annotation(state, std::move(a));
      break;
    }
    default:
      break;
  }
  // Only pen, marker and two-point marks enter Drawing, after resetting every other drag field.
  if (state.drawing) {
    state.drag = DragMode{};
    state.drag.mode = DragModeKind::Drawing;
  }
}

void extend_mark(OverlayState& state, Point p, bool shift) {
  if (!state.drawing || !state.selection) return;
  const Point q = clamp_into(p, *state.selection);
  Annotation& m = *state.drawing;
  switch (m.kind) {
    case AnnotationKind::Pen:
    case AnnotationKind::Marker:
      // Steps closer than kPointSpacing are skipped.
      if (m.points.empty() || std::hypot(q.x - m.points.back().x, q.y - m.points.back().y) >= kPointSpacing)
        m.points.push_back(q);
      break;
    case AnnotationKind::Line:
    case AnnotationKind::Arrow:
      if (!shift) {
        m.end = q;
      } else {
        // Snap the direction to a multiple of 45 degrees, keeping the length.
        const double dx = q.x - m.start.x, dy = q.y - m.start.y;
        // For a drag of (10, 9): the angle is about 0.733 rad, and 0.733 / 0.785 rounds to 1,
        // giving 45 degrees. The length of about 13.45 puts the end about (9.51, 9.51) from the
        // start.
        const double a = std::atan2(dy, dx);
        const double snapped = round_half_away(a / kQuarterPi) * kQuarterPi;
        const double len = std::sqrt(dx * dx + dy * dy);
        m.end = {m.start.x + len * std::cos(snapped), m.start.y + len * std::sin(snapped)};
      }
      break;
    case AnnotationKind::Rectangle:
    case AnnotationKind::Ellipse:
    case AnnotationKind::Pixelate:
      // With shift, square_corner takes the place of the pointer as the end corner.
      m.end = shift ? square_corner(m.start, q) : q;
      break;
    default:
      break;
  }
}

// The negated >= tests also count NaN sizes as too small. A pen or marker with one sample (a
// click) is dropped. Other kinds are never too small.
bool mark_too_small(const Annotation& m) {
  switch (m.kind) {
    case AnnotationKind::Pen:
    case AnnotationKind::Marker:
      return m.points.size() < 2;
    case AnnotationKind::Line:
    case AnnotationKind::Arrow:
      return !(std::sqrt((m.end.x - m.start.x) * (m.end.x - m.start.x) +
                         (m.end.y - m.start.y) * (m.end.y - m.start.y)) >= kSmallestLine);
    case AnnotationKind::Rectangle:
    case AnnotationKind::Ellipse:
    case AnnotationKind::Pixelate:
      return !(std::fabs(m.end.x - m.start.x) >= kSmallestBox && std::fabs(m.end.y - m.start.y) >= kSmallestBox);
    default:
      return false;
  }
}

// drawing is cleared before the size test, so a dropped mark leaves nothing in progress.
void release_mark(OverlayState& state) {
  if (!state.drawing) return;
  Annotation mark = std::move(*state.drawing);
  state.drawing.reset();
  if (mark_too_small(mark)) return;
  add_annotation(state, std::move(mark));
}

// Blank text gives no mark. Colour and width are those at commit time, not when the entry opened.
std::optional<Annotation> text_entry_mark(const OverlayState& state) {
  if (!state.text_entry || is_blank_text(*state.text_entry)) return std::nullopt;
  Annotation a = new_mark(state, AnnotationKind::Text);
  a.text = *state.text_entry;
  a.origin = state.text_origin;
  return a;
}

// The entry is closed even when it is blank, so empty text just vanishes.
void commit_text_entry(OverlayState& state) {
  std::optional<Annotation> mark = text_entry_mark(state);
  state.text_entry.reset();
  if (mark) add_annotation(state, std::move(*mark));
}

// An open text entry is thrown away first, and marks are left alone. The discarded text does not
// go to redo.
void undo_annotation(OverlayState& state) {
  if (state.text_entry) {
    state.text_entry.reset();
    return;
  }
  if (state.annotations.empty()) return;
  state.redo.push_back(std::move(state.annotations.back()));
  state.annotations.pop_back();
}

// add_annotation empties redo, so redo only works straight after undos.
void redo_annotation(OverlayState& state) {
  if (state.redo.empty()) return;
  state.annotations.push_back(std::move(state.redo.back()));
  state.redo.pop_back();
}

// Steps numbered 1, 2 and 5 give 6; gaps left by undone steps are not filled.
uint32_t next_step_number(const std::vector<Annotation>& annotations) {
  // Numbers are unsigned, so "no step yet" and "largest 0" both give 1.
  uint32_t largest = 0;
  for (const Annotation& a : annotations)
    if (a.kind == AnnotationKind::NumberedStep) largest = std::max(largest, a.number);
  return largest + 1;
}

}  // namespace kv
