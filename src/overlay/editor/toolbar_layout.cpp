/*
 * Places the tool column and action row beside the selection, gives each of the 19 table rows a 32
 * pt button frame, and positions the colour popup next to the column. Each panel is tried outside
 * the selection first, then clamped to the display, then moved if it overlaps the other.
 * hit_color_popup recomputes the whole layout from the state on every call.
 */
#include "overlay/editor/toolbar_layout.h"

#include "overlay/editor/overlay_geometry.h"

namespace kv {

// Order matters: the first 11 rows (tools 1 to 9, colour, undo) fill the column top to bottom, and
// the other 8 fill the row left to right.
const std::array<ToolbarRow, kToolbarButtonCount> kToolbarTable = {{
    {"pencil.tip", "Pen  P", 1},
    {"line.diagonal", "Line  L", 2},
    {"arrow.up.right", "Arrow  A", 3},
    {"rectangle", "Rectangle  R", 4},
    {"circle", "Ellipse  O", 5},
    {"highlighter", "Marker  M", 6},
    {"textformat", "Text  T", 7},
    {"checkerboard.rectangle", "Pixelate  B", 8},
    {"1.circle", "Numbered step  N", 9},
    {"", "Color  1 to 8", kButtonColor},
    {"arrow.uturn.backward", "Undo  Ctrl+Z", kButtonUndo},
    {"power", "Quit Kestrovin", kButtonQuit},
    {"ruler", "Ruler  U", 10},
    {"text.viewfinder", "Copy text  X", kButtonCopyText},
    {"pin", "Pin to screen  F", kButtonPin},
    {"scroll", "Scrolling capture  S", kButtonScroll},
    {"square.and.arrow.down", "Save  Ctrl+S", kButtonSave},
    {"doc.on.doc", "Copy  Ctrl+C", kButtonCopy},
    {"xmark", "Close  Esc", kButtonClose},
}};

namespace {

constexpr double kGap = 8;
constexpr double kColumnWidth = 40, kColumnHeight = 360;
// Sizes fit the buttons: 11 × 32 + 2 × 4 = 360 high for the column, and 8 × 32 + 2 × 4 = 264 wide
// for the row.
constexpr double kRowWidth = 264, kRowHeight = 40;
constexpr double kButton = 32, kInset = 4;
// The popup holds 8 cells of 24 plus two 4 pt insets: 200 wide, and 24 + 8 = 32 high.
constexpr double kPopupWidth = 200, kPopupHeight = 32, kCell = 24;

// Strict: touching ranges do not overlap.
bool ranges_overlap(double a0, double a1, double b0, double b1) { return std::min(a1, b1) > std::max(a0, b0); }

}  // namespace

std::optional<ToolbarLayout> layout_toolbar(const OverlayState& state) {
  if (!state.selection || state.drag.mode == DragModeKind::NewSelection) return std::nullopt;
  const Rect sel = *state.selection;
  // Not `sel.width < 1`: a width that is not a number gives no layout either.
  if (!(sel.width >= 1)) return std::nullopt;
  const Size display = display_size(state, state.selection_display);
  const double W = display.width, H = display.height;
  const double xR = sel.x + sel.width, yB = sel.y + sel.height;

  const double colW = std::min(W, kColumnWidth), colH = std::min(H, kColumnHeight);
  const double rowW = std::min(W, kRowWidth), rowH = std::min(H, kRowHeight);
  auto col_x = [&](double v) { return clamp_to(v, 0, W - colW); };
  auto col_y = [&](double v) { return clamp_to(v, 0, H - colH); };
  auto row_x = [&](double v) { return clamp_to(v, 0, W - rowW); };
  auto row_y = [&](double v) { return clamp_to(v, 0, H - rowH); };

  // Column: right of the selection, else left of it, else inside its right edge.
  double c = xR + kGap;
  // Example: a selection from x 1500, 400 wide, on a 1920 pt display gives c = 1908, and 1908 + 40
  // > 1920, so the column moves to 1500 − 48 = 1452.
  if (c + kColumnWidth > W) {
    c = sel.x - kGap - kColumnWidth;
    if (c < 0) c = xR - kGap - kColumnWidth;
  }
  const double colX = col_x(c);
  const double colY = col_y(sel.y);

  // Row: below the selection, else above it, else inside its bottom edge.
  double r = yB + kGap;
  if (r + kRowHeight > H) {
    r = sel.y - kGap - kRowHeight;
    if (r < 0) r = yB - kGap - kRowHeight;
  }
  double rowY = row_y(r);
  // The row is right-aligned with the selection's right edge before clamping.
  double rowX = row_x(xR - kRowWidth);

  auto x_overlap = [&](double rx) { return ranges_overlap(rx, rx + rowW, colX, colX + colW); };
  auto y_overlap = [&](double ry) { return ranges_overlap(ry, ry + rowH, colY, colY + colH); };

  // Retries in order: right of the column, left of it, below it aligned to the selection's left
  // edge, then above it. The first that clears the column wins.
  if (x_overlap(rowX) && y_overlap(rowY)) {
    const double t1 = row_x(colX + colW + kGap);
    const double t2 = row_x(colX - kGap - kRowWidth);
    const double t3x = row_x(sel.x);
    const double t3y = row_y(colY + colH + kGap);
    const double t4y = row_y(colY - kGap - kRowHeight);
    if (!x_overlap(t1)) {
      rowX = t1;
    } else if (!x_overlap(t2)) {
      rowX = t2;
    } else if (!(x_overlap(t3x) && y_overlap(t3y))) {
      rowX = t3x, rowY = t3y;
    } else if (!y_overlap(t4y)) {
      rowX = t3x, rowY = t4y;
    }
    // Otherwise the row stays where it was and overlaps the column.
  }

  ToolbarLayout layout;
  for (int i = 0; i < kToolbarButtonCount; ++i) {
    ToolbarButton& b = layout.buttons[i];
    b.row = &kToolbarTable[i];
    b.kind = kToolbarTable[i].kind;
    // Column button i sits at y = colY + 4 + 32 i, so undo (i = 10) is at colY + 324.
    if (i < kToolColumnButtons) {
      b.frame = {colX + kInset, colY + kInset + kButton * i, kButton, kButton};
    } else {
      const int j = i - kToolColumnButtons;
      b.frame = {rowX + kInset + kButton * j, rowY + kInset, kButton, kButton};
    }
  }
  layout.column = {colX, colY, colW, colH};
  layout.row = {rowX, rowY, rowW, rowH};
  return layout;
}

bool in_tool_column(const ToolbarLayout& layout, Rect b) {
  const Rect c = layout.column;
  return c.x <= b.x && b.x <= c.max_x() && c.y <= b.y && b.y <= c.max_y();
}

uint8_t toolbar_button_at(const ToolbarLayout& layout, Point p) {
  for (const ToolbarButton& b : layout.buttons)
    if (b.frame.contains(p)) return b.kind;
  return kNoToolbarButton;
}

ColorPopupFrame color_popup_frame(const ToolbarLayout& layout, Rect box) {
  const double popW = std::min(box.width, kPopupWidth), popH = std::min(box.height, kPopupHeight);
  // Prefers the left of the column and falls back to the right when that would start before the
  // box.
  double x0 = layout.column.x - kGap - kPopupWidth;
  if (x0 < box.x) x0 = layout.column.x + layout.column.width + kGap;
  double y0 = layout.column.y;
  // Aligns the popup with the colour button, or with the column's top if none is found.
  for (const ToolbarButton& b : layout.buttons)
    if (b.kind == kButtonColor) {
      y0 = b.frame.y;
      break;
    }
  ColorPopupFrame f;
  f.popup = {clamp_to(x0, box.x, box.x + box.width - popW), clamp_to(y0, box.y, box.y + box.height - popH), popW,
             popH};
  for (int i = 0; i < 8; ++i) f.cells[i] = {f.popup.x + kInset + kCell * i, f.popup.y + kInset, kCell, kCell};
  return f;
}

ColorPopupHit hit_color_popup(const OverlayState& state, Point p) {
  if (!state.color_popup_open) return {};
  auto layout = layout_toolbar(state);
  if (!layout) return {};
  const Size display = display_size(state, state.selection_display);
  // The box starts at the display origin, in the same coordinates as the layout, so cells line up
  // with the buttons.
  const ColorPopupFrame f = color_popup_frame(*layout, {0, 0, display.width, display.height});
  for (uint64_t i = 0; i < 8; ++i)
    if (f.cells[i].contains(p)) return {ColorPopupHit::Swatch, i};
  // Outside covers every point not in a cell, whether it is on the popup's inset or anywhere else
  // on the display.
  return {ColorPopupHit::Outside, 0};
}

}  // namespace kv
