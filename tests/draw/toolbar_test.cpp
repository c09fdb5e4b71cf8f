#include <gtest/gtest.h>

#include "draw/probe.h"
#include "overlay/draw/primitives.h"
#include "overlay/draw/symbol_images.h"
#include "overlay/editor/toolbar_layout.h"

namespace kv::testing {
namespace {

constexpr uint32_t kGrey = 0x808080;

OverlayState with_selection(double scale, Rect selection, double width = 800, double height = 500) {
  OverlayState s = one_display_state(solid_image(width * scale, height * scale, kGrey), scale, {10, 10});
  s.selection = selection;
  return s;
}

const ToolbarButton& button(const ToolbarLayout& l, uint8_t kind) {
  for (const ToolbarButton& b : l.buttons)
    if (b.kind == kind) return b;
  throw std::runtime_error("no such button");
}

// The fill at a button's inset corner (clear of its symbol).
QColor button_fill(const QImage& f, double scale, const ToolbarButton& b) {
  return at_point(f, scale, b.frame.x + 5, b.frame.y + 5);
}

TEST(Toolbar, SelectedToolAndOpenPopupHaveTheAccentHoverIsFaint) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = with_selection(scale, {100, 100, 300, 200});
    s.tool = Tool::Ruler;
    s.hovered_button = 3;  // arrow: hovered, not selected
    const auto layout = layout_toolbar(s);
    ASSERT_TRUE(layout);
    QImage f = render_frame(s);
    EXPECT_TRUE(near_rgb(button_fill(f, scale, button(*layout, 10)), 0, 122, 255, 1)) << scale;
    // White at 0.14 over the dark panel.
    EXPECT_TRUE(near_rgb(button_fill(f, scale, button(*layout, 3)), 60, 60, 61, 4)) << scale;
    for (uint8_t k : {1, 2, 4, 9, 12, 17})
      EXPECT_TRUE(near_rgb(button_fill(f, scale, button(*layout, k)), 31, 31, 32, 4)) << int(k);

    s.tool = Tool::None;
    s.color_popup_open = true;
    s.hovered_button = kButtonColor;  // the accent wins over the hover
    f = render_frame(s);
    EXPECT_TRUE(near_rgb(button_fill(f, scale, button(*layout, kButtonColor)), 0, 122, 255, 1));
    for (uint8_t k = 1; k <= 10; ++k)
      EXPECT_FALSE(near_rgb(button_fill(f, scale, button(*layout, k)), 0, 122, 255, 40)) << int(k);
  }
}

// The brightest pixel of a button's symbol area.
int symbol_brightness(const QImage& f, double scale, const ToolbarButton& b) {
  int best = 0;
  for (double y = b.frame.y + 8; y < b.frame.y + 24; y += 0.5)
    for (double x = b.frame.x + 8; x < b.frame.x + 24; x += 0.5) best = std::max(best, at_point(f, scale, x, y).red());
  return best;
}

TEST(Toolbar, EveryButtonShowsItsSymbolAndUndoIsDimmedWithNothingToUndo) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = with_selection(scale, {100, 100, 300, 200});
    const auto layout = layout_toolbar(s);
    QImage f = render_frame(s);
    for (const ToolbarButton& b : layout->buttons) {
      if (b.kind == kButtonColor) continue;
      if (b.kind == kButtonUndo) {
        EXPECT_LT(symbol_brightness(f, scale, b), 140) << "dimmed";
      } else {
        EXPECT_GT(symbol_brightness(f, scale, b), 230) << b.row->symbol << " at " << scale;
      }
    }
    // An open text entry, even empty, brings undo to full strength.
    s.text_entry = "";
    f = render_frame(s);
    EXPECT_GT(symbol_brightness(f, scale, button(*layout, kButtonUndo)), 230);
  }
}

// The popup opens with the pointer still on the colour button: its tooltip
// does not show, and every swatch is in sight.
TEST(Toolbar, ColourDotAndSwatchRings) {
  StillClock clock;
  for (double scale : {1.0, 2.0})
  for (const uint8_t hovered : {kNoToolbarButton, uint8_t{kButtonColor}}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale << ", hovered " << int(hovered));
    OverlayState s = with_selection(scale, {100, 100, 300, 200});
    s.color_index = 3;  // green
    s.color_popup_open = true;
    s.hovered_button = hovered;
    const auto layout = layout_toolbar(s);
    const QImage f = render_frame(s);
    const Rect b = button(*layout, kButtonColor).frame;
    EXPECT_TRUE(near_rgb(at_point(f, scale, b.x + 16, b.y + 16), 52, 199, 89, 2));
    EXPECT_TRUE(near_rgb(at_point(f, scale, b.x + 16 - 8.6, b.y + 16), 255, 255, 255, 60)) << "white ring";
    const ColorPopupFrame popup = color_popup_frame(*layout, {0, 0, 800, 500});
    for (int i = 0; i < 8; ++i) {
      const Rect cell = popup.cells[i];
      const Rgba c = kPalette[i].rgba;
      EXPECT_TRUE(near_rgb(at_point(f, scale, cell.x + 12, cell.y + 12), c.red * 255, c.green * 255, c.blue * 255, 2))
          << i;
      // The ring crosses the cell's vertical middle 8.5 to 9.5 points from its centre.
      const QColor ring = at_point(f, scale, cell.x + 12 + 8.9, cell.y + 12);
      if (i == 3)
        EXPECT_GT(ring.red(), 200) << "thick opaque ring";
      else
        EXPECT_LT(ring.red(), 130) << "thin faint ring " << i;
    }
  }
}

TEST(Toolbar, PopupOpensRightOfAColumnNearTheLeftEdgeAndTooltipsAvoidEdges) {
  StillClock clock;
  // Selection at the display's right edge: the column goes left of it at
  // x = 32, too close to the left edge for the popup.
  OverlayState s = with_selection(2, {80, 100, 720, 200});
  s.color_popup_open = true;
  auto layout = layout_toolbar(s);
  ASSERT_LT(layout->column.x, 208);
  const double popup_x = layout->column.max_x() + 8;
  QImage f = render_frame(s);
  const Rect colour = button(*layout, kButtonColor).frame;
  EXPECT_TRUE(near_rgb(at_point(f, 2, popup_x + 16, colour.y + 16), 255, 59, 48, 2)) << "first swatch, red";

  // A row button near the bottom: tooltip above it. A column button with no
  // room on its left: tooltip to its right.
  s = with_selection(2, {200, 20, 300, 480});
  s.hovered_button = kButtonCopy;
  layout = layout_toolbar(s);
  const Rect copy = button(*layout, kButtonCopy).frame;
  ASSERT_GT(copy.max_y() + 10 + 20, 500 - 4);
  f = render_frame(s);
  const Size t = measure_text(button(*layout, kButtonCopy).row->tooltip, 12);
  EXPECT_TRUE(near_rgb(at_point(f, 2, copy.x + copy.width / 2 - t.width / 2 - 8 + 4, copy.y - 10 - (t.height + 8) / 2),
                       34, 34, 35, 3))
      << "over the undimmed selection";

  s = with_selection(1, {1, 100, 40, 200}, 340, 500);
  s.hovered_button = 1;
  layout = layout_toolbar(s);
  const Rect pen = button(*layout, 1).frame;
  ASSERT_LE(pen.x - 10 - measure_text("Pen  P", 12).width - 16, 0);
  f = render_frame(s);
  EXPECT_TRUE(near_rgb(at_point(f, 1, pen.max_x() + 10 + 4, pen.y + 16), 31, 31, 32, 4));
}

TEST(Symbols, EveryToolbarSymbolIsKnownAndMadeOnce) {
  ensure_gui_application();
  for (const ToolbarRow& row : kToolbarTable) {
    if (row.kind == kButtonColor) continue;
    EXPECT_TRUE(is_known_symbol(row.symbol)) << row.symbol;
    const auto image = symbol_image(row.symbol);
    ASSERT_TRUE(image) << row.symbol;
    EXPECT_EQ(image->at_scale_2.width(), 2 * image->at_scale_1.width());
    int ink = 0;
    for (int y = 0; y < image->at_scale_1.height(); ++y)
      for (int x = 0; x < image->at_scale_1.width(); ++x) ink += qAlpha(image->at_scale_1.pixel(x, y)) > 128;
    EXPECT_GT(ink, 15) << row.symbol;
  }
  EXPECT_FALSE(symbol_image("no.such.symbol"));
  auto cache = symbol_image_cache().borrow("symbols");
  EXPECT_TRUE(cache->count("no.such.symbol")) << "an unknown name is remembered";
}

}  // namespace
}  // namespace kv::testing
