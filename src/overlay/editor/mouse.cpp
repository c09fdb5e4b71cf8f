/*
 * Carries the overlay through a drag. Mouse down decides what a press means and records it in
 * state.drag through begin_drag. Mouse dragged reshapes the selection or extends a mark according
 * to that drag's kind. Mouse up clears the drag and finishes it by snapping, picking a window or
 * releasing the mark. overlay_cursor_for tests the toolbar, popup, handles and selection in much
 * the same order as a press, so the cursor reflects what a press there would do.
 */
#include "overlay/editor/mouse.h"

#include <cmath>

#include "overlay/editor/annotations.h"
#include "overlay/editor/notice.h"
#include "overlay/editor/overlay_geometry.h"
#include "overlay/editor/ruler.h"
#include "overlay/editor/selection.h"
#include "overlay/editor/stroke_width.h"
#include "overlay/editor/toolbar_layout.h"
#include "overlay/editor/window_highlight.h"

namespace kv {

namespace {

// A new selection narrower or shorter than this, in points, counts as a click.
constexpr double kSmallestSelection = 3;

void begin_drag(OverlayState& state, DragMode drag) {
  // A mark can only be in progress while its own drag is; a press that
  // starts another drag leaves none behind.
  state.drawing.reset();
  state.drag = drag;
}

// Kinds 1 to 10 are cast straight to Tool, so those button kinds must keep the tools' numbers. An
// unknown kind gives Nothing.
OverlayAction press_toolbar_button(OverlayState& state, uint8_t kind) {
  // Drawing tools need a selection, which the toolbar always has.
  if (kind >= 1 && kind <= 10) return choose_tool(state, static_cast<Tool>(kind));
  switch (kind) {
    case kButtonColor:
      state.color_popup_open = !state.color_popup_open;
      return OverlayAction::Redraw;
    case kButtonUndo:
      undo_annotation(state);
      return OverlayAction::Redraw;
    case kButtonCopyText:
      return OverlayAction::RecognizeText;
    case kButtonPin:
      return OverlayAction::Pin;
    case kButtonScroll:
      return OverlayAction::ScrollingCapture;
    case kButtonSave:
      return OverlayAction::SaveWithPanel;
    case kButtonCopy:
      return OverlayAction::Copy;
    case kButtonClose:
      return OverlayAction::Close;
    case kButtonQuit:
      schedule_quit_after_delay();
      // The overlay closes at once, and the application ends later from the timer.
      return OverlayAction::Close;
    default:
      return OverlayAction::Nothing;
  }
}

// After a new selection, the Text, Pin and Scroll intents finish the capture at once. Area keeps
// the selection for editing.
OverlayAction intent_outcome(CaptureIntent intent) {
  switch (intent) {
    case CaptureIntent::Text:
      return OverlayAction::RecognizeText;
    case CaptureIntent::Pin:
      return OverlayAction::Pin;
    case CaptureIntent::Scroll:
      return OverlayAction::ScrollingCapture;
    case CaptureIntent::Area:
    default:
      return OverlayAction::Redraw;
  }
}

// TopRight, BottomLeft and any other handle fall to the NE–SW diagonal.
CursorKind resize_cursor(SelectionHandle h) {
  switch (h) {
    case SelectionHandle::Top:
    case SelectionHandle::Bottom:
      return CursorKind::ResizeUpDown;
    case SelectionHandle::Left:
    case SelectionHandle::Right:
      return CursorKind::ResizeLeftRight;
    case SelectionHandle::TopLeft:
    case SelectionHandle::BottomRight:
      return CursorKind::ResizeDiagonalNWSE;
    default:
      return CursorKind::ResizeDiagonalNESW;
  }
}

}  // namespace

OverlayAction overlay_mouse_down(OverlayState& state, uint64_t display, const MouseEvent& event) {
  if (display >= state.displays.size()) return OverlayAction::Nothing;
  const Point p = event.location;
  state.mouse_display = display;
  state.mouse = p;

  // The popup takes the press first, on whichever display it lands.
  const ColorPopupHit popup = hit_color_popup(state, p);
  // A popup hit that is not a swatch only closes the popup, and the press carries on to the tests
  // below.
  if (popup.kind != ColorPopupHit::Unavailable) {
    state.color_popup_open = false;
    if (popup.kind == ColorPopupHit::Swatch) {
      state.color_index = popup.swatch;
      return OverlayAction::Redraw;
    }
  }

  // The toolbar exists only on the selection's display.
  if (display == state.selection_display) {
    if (auto layout = layout_toolbar(state)) {
      const uint8_t kind = toolbar_button_at(*layout, p);
      if (kind != kNoToolbarButton) return press_toolbar_button(state, kind);
    }
  }

  // The ruler takes every press not already taken by the popup or toolbar.
  if (state.tool == Tool::Ruler) {
    ruler_click(state, display, p);
    return OverlayAction::Redraw;
  }

  if (state.selection && state.selection_display == display) {
    const Rect sel = *state.selection;
    // Handles cannot be grabbed while an entry is open, so the press goes to the tool instead.
    if (!state.text_entry) {
      const SelectionHandle h = hit_selection_handle(state, p);
      if (h != SelectionHandle::None) {
        begin_drag(state, DragMode{DragModeKind::Resize, {}, sel, h});
        return OverlayAction::Redraw;
      }
    }
    // A drawing tool starts a mark on any press on the selection's display, inside the selection
    // or out.
    if (is_drawing_tool(state.tool)) {
      start_mark(state, p);
      return OverlayAction::Redraw;
    }
    // Only with no tool does a press inside the selection move it.
    if (state.tool == Tool::None && sel.contains(p)) {
      begin_drag(state, DragMode{DragModeKind::Move, p, sel, SelectionHandle::None});
      return OverlayAction::Redraw;
    }
  }

  // A press off the selection never discards marks.
  if (!state.annotations.empty() || state.text_entry) return OverlayAction::Nothing;
  // The new selection moves to the pressed display, and the old one is dropped before the drag
  // starts.
  state.selection_display = display;
  state.selection.reset();
  // A press lies on its view; the clamp only guards against a point the
  // window system reports a fraction past the edge, which would otherwise
  // carry the selection off the display.
  const Size size = display_size(state, display);
  const Point start = clamp_into(p, {0, 0, size.width, size.height});
  begin_drag(state, DragMode{DragModeKind::NewSelection, start, {}, SelectionHandle::None});
  return OverlayAction::Redraw;
}

// W and H are the selection display's size even when the event comes from another view. Move uses
// the raw pointer and then keep_inside. For example, start_rect {100, 100, 200, 150} pressed at
// (150, 150) and dragged to (1500, 160) on 1440×900 gives x = 1450, which is clamped to 1240, with
// y = 110.
OverlayAction overlay_mouse_dragged(OverlayState& state, uint64_t display, const MouseEvent& event) {
  if (display >= state.displays.size()) return OverlayAction::Nothing;
  const Size size = display_size(state, state.selection_display);
  const double W = size.width, H = size.height;
  const Point p = event.location;
  state.mouse_display = display;
  state.mouse = p;
  const Point c = clamp_into(p, {0, 0, W, H});
  const DragMode& drag = state.drag;

  switch (drag.mode) {
    case DragModeKind::None:
      return OverlayAction::Nothing;
    case DragModeKind::NewSelection: {
      const Point s = drag.start;
      // With Shift a square, cut where it meets the display's edge.
      const Point f = shift_held(event.modifier_flags) ? clamp_into(square_corner(s, c), {0, 0, W, H}) : c;
      state.selection = rect_between(s, f);
      return OverlayAction::Redraw;
    }
    case DragModeKind::Move: {
      Rect moved = drag.start_rect;
      moved.x += p.x - drag.start.x;
      moved.y += p.y - drag.start.y;
      state.selection = keep_inside(moved, size);
      return OverlayAction::Redraw;
    }
    // Moves the grabbed edges to the clamped pointer and rebuilds the rectangle with rect_between,
    // so passing the opposite edge flips the rectangle instead of giving a negative size. For
    // example, {100, 100, 200, 100} with Left dragged to x = 350 gives x0 = 350 and x1 = 300,
    // which is {300, 100, 50, 100}.
    case DragModeKind::Resize: {
      const Rect& r = drag.start_rect;
      double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
      switch (drag.handle) {
        case SelectionHandle::Top: y0 = c.y; break;
        case SelectionHandle::Bottom: y1 = c.y; break;
        case SelectionHandle::Right: x1 = c.x; break;
        case SelectionHandle::Left: x0 = c.x; break;
        case SelectionHandle::TopRight: x1 = c.x, y0 = c.y; break;
        case SelectionHandle::TopLeft: x0 = c.x, y0 = c.y; break;
        case SelectionHandle::BottomRight: x1 = c.x, y1 = c.y; break;
        case SelectionHandle::BottomLeft: x0 = c.x, y1 = c.y; break;
        default: break;
      }
      state.selection = rect_between({x0, y0}, {x1, y1});
      return OverlayAction::Redraw;
    }
    case DragModeKind::Drawing:
      // The mark gets the unclamped point.
      extend_mark(state, p, shift_held(event.modifier_flags));
      return OverlayAction::Redraw;
  }
  return OverlayAction::Nothing;
}

OverlayAction overlay_mouse_up(OverlayState& state, uint64_t display, const MouseEvent& event) {
  if (display >= state.displays.size()) return OverlayAction::Nothing;
  const Point p = event.location;
  const DragModeKind was = state.drag.mode;
  // The drag is cleared before finishing, so each case reads only `was`.
  state.drag = DragMode{};

  switch (was) {
    case DragModeKind::NewSelection: {
      const auto& sel = state.selection;
      // The negated >= tests also treat a NaN size as too small. For example, a 2×40 drag picks a
      // window.
      if (!sel || !(sel->width >= kSmallestSelection) || !(sel->height >= kSmallestSelection)) {
        // A click or a tiny drag picks the window under the pointer.
        const auto hit = window_at_point(state, display, p);
        // With no window under the pointer, the selection is dropped and the intent is not
        // applied.
        if (!hit) {
          state.selection.reset();
          return OverlayAction::Redraw;
        }
        state.selection = hit->rect;
        // The window's rectangle lands on the release's display, which may differ from the pressed
        // one.
        state.selection_display = display;
      }
      snap_selection_to_pixels(state);
      return intent_outcome(state.intent);
    }
    case DragModeKind::Move:
    case DragModeKind::Resize:
      snap_selection_to_pixels(state);
      return OverlayAction::Redraw;
    case DragModeKind::Drawing:
      release_mark(state);
      return OverlayAction::Redraw;
    case DragModeKind::None:
    default:
      return OverlayAction::Redraw;
  }
}

OverlayAction overlay_mouse_moved(OverlayState& state, uint64_t display, const MouseEvent& event) {
  if (display >= state.displays.size()) return OverlayAction::Nothing;
  const Point p = event.location;
  state.mouse_display = display;
  state.mouse = p;
  // Reset on every move, so the highlight clears off the toolbar or on another display.
  state.hovered_button = kNoToolbarButton;
  if (display == state.selection_display)
    if (auto layout = layout_toolbar(state)) state.hovered_button = toolbar_button_at(*layout, p);
  return OverlayAction::Redraw;
}

OverlayAction overlay_scroll_wheel(OverlayState& state, uint64_t display, const ScrollEvent& event) {
  const double dy = event.scrolling_delta_y;
  // The negated test also rejects a NaN delta. Otherwise dy goes to step_stroke_width unscaled.
  if (display >= state.displays.size() || !(std::fabs(dy) >= 1)) return OverlayAction::Nothing;
  return step_stroke_width(state, dy);
}

// Over the toolbar's column or row, or over a swatch, the cursor is an arrow. Off the selection's
// display, or with no selection, it is a crosshair. Over a handle it is a resize cursor, except
// while typing or drawing. Inside the selection it is an open hand with no tool and an I-beam for
// Text.
CursorKind overlay_cursor_for(const OverlayState& state, uint64_t display, Point p) {
  if (display >= state.displays.size()) return CursorKind::Crosshair;
  if (display == state.selection_display)
    if (auto layout = layout_toolbar(state))
      if (layout->column.contains(p) || layout->row.contains(p)) return CursorKind::Arrow;
  if (hit_color_popup(state, p).kind == ColorPopupHit::Swatch) return CursorKind::Arrow;
  if (display != state.selection_display || !state.selection) return CursorKind::Crosshair;
  if (!state.text_entry && state.drag.mode != DragModeKind::Drawing) {
    const SelectionHandle h = hit_selection_handle(state, p);
    if (h != SelectionHandle::None) return resize_cursor(h);
  }
  if (state.selection->contains(p)) {
    if (state.tool == Tool::None) return CursorKind::OpenHand;
    if (state.tool == Tool::Text) return CursorKind::IBeam;
    return CursorKind::Crosshair;
  }
  return CursorKind::Crosshair;
}

}  // namespace kv
