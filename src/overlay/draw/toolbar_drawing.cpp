/*
 * Draws the toolbar from layout_toolbar's result: both panels first, then each button's fill and
 * its symbol or colour dot. Last comes at most one overlay: the colour popup when it is open and a
 * colour button exists, otherwise the hovered button's tooltip. Colours come from palette_color at
 * state.color_index, and symbols from symbol_image by the button row's name.
 */
#include "overlay/draw/toolbar_drawing.h"

#include <QPainter>
#include <algorithm>
#include <optional>

#include "overlay/draw/primitives.h"
#include "overlay/draw/symbol_images.h"
#include "overlay/editor/toolbar_layout.h"

namespace kv {
namespace {

// The opacity of the undo symbol while there is nothing to undo.
constexpr double kUndoDimmed = 0.35;

// Held through the button loop so that the tooltip is drawn after every button and lies over them.
struct Tooltip {
  Rect frame;
  const char* text;
  bool in_column;
};

// The outline is inset half a point so its 1-point stroke stays inside the fill. Sizes are clamped
// at 0 so a panel under 1 point gives no negative rectangle.
void draw_panel(QPainter& painter, Rect p) {
  painter.fillPath(rounded_rect_path(p, 9), to_qcolor(dark_panel_color));
  painter.strokePath(
      rounded_rect_path({p.x + 0.5, p.y + 0.5, std::max(p.width - 1, 0.0), std::max(p.height - 1, 0.0)}, 9),
      make_pen(with_alpha(kWhite, 0.12), 1));
}

// A 16-point dot centred in the button with its alpha forced to 1, then a white 1.5-point ring 1
// point outside it.
void draw_colour_dot(QPainter& painter, Rect b, Rgba colour) {
  const QRectF dot(b.x + b.width / 2 - 8, b.y + b.height / 2 - 8, 16, 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(to_qcolor(with_alpha(colour, 1)));
  painter.drawEllipse(dot);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(make_pen(kWhite, 1.5));
  painter.drawEllipse(dot.adjusted(-1, -1, 1, 1));
}

void draw_colour_popup(QPainter& painter, const OverlayState& state, const ToolbarLayout& layout, Rect bounds) {
  const ColorPopupFrame f = color_popup_frame(layout, bounds);
  painter.fillPath(rounded_rect_path(f.popup, 8), to_qcolor(dark_panel_color));
  // Reads cells 0 to 7. The current colour gets a solid white 2-point ring, the others a faint
  // 1-point one.
  for (uint64_t i = 0; i < 8; ++i) {
    const Rect cell = f.cells[i];
    const QRectF dot(cell.x + 4, cell.y + 4, 16, 16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(to_qcolor(with_alpha(palette_color(i).rgba, 1)));
    painter.drawEllipse(dot);
    painter.setBrush(Qt::NoBrush);
    const bool current = i == state.color_index;
    painter.setPen(make_pen(with_alpha(kWhite, current ? 1 : 0.3), current ? 2 : 1));
    painter.drawEllipse(dot.adjusted(-1, -1, 1, 1));
  }
}

void draw_tooltip(QPainter& painter, const Tooltip& tip, Rect bounds) {
  const Point at = tooltip_origin(tip.frame, tip.in_column, measure_text(tip.text, 12), bounds);
  draw_label_pill(painter, tip.text, bounds, at.x, at.y, 12);
}

}  // namespace

void draw_toolbar(QPainter& painter, const OverlayState& state, Rect bounds) {
  const std::optional<ToolbarLayout> layout = layout_toolbar(state);
  if (!layout) return;
  draw_panel(painter, layout->column);
  draw_panel(painter, layout->row);

  std::optional<Tooltip> tooltip;
  bool has_colour_button = false;
  // Undo also discards an open text entry, so the undo symbol stays at full opacity while an entry
  // is open, even with no marks.
  const bool nothing_to_undo = state.annotations.empty() && !state.text_entry;
  for (const ToolbarButton& button : layout->buttons) {
    const Rect b = button.frame;
    const uint8_t k = button.kind;
    // Kinds 1 to 10 are tool buttons, matched against the tool's numeric value. The colour button
    // counts as selected while its popup is open.
    const bool selected = (k >= 1 && k <= 10 && k == static_cast<uint8_t>(state.tool)) ||
                          (k == kButtonColor && state.color_popup_open);
    // The kNoToolbarButton test stops a "nothing hovered" value from matching a button.
    const bool hovered = state.hovered_button != kNoToolbarButton && state.hovered_button == k;
    if (selected || hovered) {
      // Inset 2 points with radius 6; the accent fill of a selected button wins over the hover
      // fill.
      const Rect fill{b.x + 2, b.y + 2, std::max(b.width - 4, 0.0), std::max(b.height - 4, 0.0)};
      painter.fillPath(rounded_rect_path(fill, 6), to_qcolor(selected ? accent_color : with_alpha(kWhite, 0.14)));
    }
    if (k == kButtonColor) {
      has_colour_button = true;
      draw_colour_dot(painter, b, palette_color(state.color_index).rgba);
    } else if (auto symbol = symbol_image(button.row->symbol)) {
      const Size s = symbol->size;
      draw_symbol(painter, *symbol, {b.x + b.width / 2 - s.width / 2, b.y + b.height / 2 - s.height / 2, s.width, s.height},
                  k == kButtonUndo && nothing_to_undo ? kUndoDimmed : 1);
    }
    // in_tool_column tells tooltip_origin on which side of the button to place the tip.
    if (hovered) tooltip = Tooltip{b, button.row->tooltip, in_tool_column(*layout, b)};
  }
  // While the popup is open no tooltip shows: the colour button's own would
  // cover half of the swatches.
  if (state.color_popup_open && has_colour_button) draw_colour_popup(painter, state, *layout, bounds);
  else if (tooltip) draw_tooltip(painter, *tooltip, bounds);
}

}  // namespace kv
