#include <gtest/gtest.h>

#include "overlay/editor/toolbar_layout.h"
#include "overlay_fixture.h"

namespace kv {
namespace {

using testing::make_test_state;

// Display 1 is 1920 x 1080; a third display of any size is added on demand.
OverlayState state_with_selection(Rect sel, double W = 1920, double H = 1080) {
  OverlayState s = make_test_state();
  s.displays[1].info.frame_width = W;
  s.displays[1].info.frame_height = H;
  s.selection_display = 1;
  s.selection = sel;
  return s;
}

TEST(ToolbarLayout, Preconditions) {
  OverlayState s = make_test_state();
  EXPECT_FALSE(layout_toolbar(s)) << "no selection";
  s.selection = Rect{100, 100, 0.5, 50};
  EXPECT_FALSE(layout_toolbar(s)) << "narrower than 1 pt";
  s.selection = Rect{100, 100, 1, 0};
  EXPECT_TRUE(layout_toolbar(s)) << "1 pt wide, 0 high: the height is not tested";
  s.drag.mode = DragModeKind::NewSelection;
  EXPECT_FALSE(layout_toolbar(s)) << "while a new selection is dragged";
  s.drag.mode = DragModeKind::Move;
  EXPECT_TRUE(layout_toolbar(s));
}

TEST(ToolbarLayout, PanelPlacement) {
  const double W = 1920;
  struct Case {
    const char* name;
    Rect sel;
    double H;
    Rect column, row;
  };
  const Case cases[] = {
      {"room everywhere: column right, row below, right ends level", {400, 200, 600, 300}, 1080,
       {1008, 200, 40, 360}, {736, 508, 264, 40}},
      {"30 pt from the right edge: column left of the selection", {1290, 300, 600, 300}, 1080,
       {1242, 300, 40, 360}, {1626, 608, 264, 40}},
      {"whole display (H 1080): both panels inside, no overlap", {0, 0, W, 1080}, 1080,
       {W - 48, 0, 40, 360}, {W - 264, 1080 - 48, 264, 40}},
      {"whole display, H 408 exactly: column 0..360, row 360..400", {0, 0, W, 408}, 408,
       {W - 48, 0, 40, 360}, {W - 264, 360, 264, 40}},
      {"(0, 0, W, 300) on H 1000: trial 1 clamps back, trial 2 moves the row left", {0, 0, W, 300}, 1000,
       {W - 48, 0, 40, 360}, {W - 320, 308, 264, 40}},
      {"display 300 high: the column is capped", {0, 0, W, 300}, 300, {W - 48, 0, 40, 300}, {W - 320, 252, 264, 40}},
      {"near the bottom: row above the selection", {500, 1000, 300, 60}, 1080,
       {808, 720, 40, 360}, {536, 952, 264, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = layout_toolbar(state_with_selection(c.sel, W, c.H));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->column, c.column);
    EXPECT_EQ(layout->row, c.row);
  }
}

TEST(ToolbarLayout, OverlapTrialsThreeAndFour) {
  // A narrow display where the row cannot leave the column sideways: it goes
  // below the column (trial 3), or above it (trial 4) when there is no room
  // below.
  {
    OverlayState s = state_with_selection({0, 0, 300, 100}, 300, 1000);
    auto l = layout_toolbar(s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->column, (Rect{252, 0, 40, 360}));
    EXPECT_EQ(l->row, (Rect{0, 368, 264, 40}));
  }
  {
    OverlayState s = state_with_selection({0, 620, 300, 100}, 300, 1000);
    auto l = layout_toolbar(s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->column, (Rect{252, 620, 40, 360}));
    // Below the column would be y 988, clamped to 960: still overlapping.
    EXPECT_EQ(l->row, (Rect{0, 572, 264, 40}));
  }
  {
    // No trial passes: the row keeps its place over the column.
    OverlayState s = state_with_selection({0, 0, 300, 380}, 300, 380);
    auto l = layout_toolbar(s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->column, (Rect{252, 0, 40, 360}));
    EXPECT_EQ(l->row, (Rect{36, 332, 264, 40}));
  }
}

TEST(ToolbarLayout, ButtonsInTableOrder) {
  auto layout = layout_toolbar(state_with_selection({400, 200, 600, 300}));
  ASSERT_TRUE(layout);
  const uint8_t kinds[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 19, 10, 13, 14, 15, 16, 17, 18};
  for (int i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    const ToolbarButton& b = layout->buttons[i];
    EXPECT_EQ(b.kind, kinds[i]);
    EXPECT_EQ(b.row, &kToolbarTable[i]);
    if (i < 11)
      EXPECT_EQ(b.frame, (Rect{1012, 204.0 + 32 * i, 32, 32}));
    else
      EXPECT_EQ(b.frame, (Rect{740.0 + 32 * (i - 11), 512, 32, 32}));
  }
  EXPECT_EQ(kToolbarTable[10].kind, kButtonUndo);
  EXPECT_EQ(kToolbarTable[11].kind, kButtonQuit);
  EXPECT_STREQ(kToolbarTable[9].symbol, "");
  // Shared edges: the first button in order wins.
  EXPECT_EQ(toolbar_button_at(*layout, {1020, 236}), 1);
  EXPECT_EQ(toolbar_button_at(*layout, {1020, 237}), 2);
  EXPECT_EQ(toolbar_button_at(*layout, {1000, 520}), kNoToolbarButton);
}

TEST(ToolbarLayout, ButtonsRunPastACappedColumn) {
  auto layout = layout_toolbar(state_with_selection({0, 0, 1920, 300}, 1920, 300));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->column.height, 300);
  const Rect& last = layout->buttons[10].frame;
  EXPECT_EQ(last.y + last.height, 356);
}

TEST(ColorPopup, FrameAndCells) {
  // Column at x 1008: the popup opens to its left, level with the colour button.
  OverlayState s = state_with_selection({400, 200, 600, 300});
  auto layout = layout_toolbar(s);
  ASSERT_TRUE(layout);
  ColorPopupFrame f = color_popup_frame(*layout, {0, 0, 1920, 1080});
  EXPECT_EQ(f.popup, (Rect{800, 200 + 4 + 32 * 9, 200, 32}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.cells[i], (Rect{804.0 + 24 * i, 496, 24, 24}));

  // Column below x 208: the popup opens right of it.
  OverlayState left = state_with_selection({10, 200, 100, 100});
  layout = layout_toolbar(left);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->column.x, 118);
  EXPECT_EQ(color_popup_frame(*layout, {0, 0, 1920, 1080}).popup.x, 118 + 48);

  // A tiny box caps the popup and clamps it inside.
  f = color_popup_frame(*layout, {0, 0, 150, 20});
  EXPECT_EQ(f.popup, (Rect{0, 0, 150, 20}));
}

TEST(ColorPopup, HitTest) {
  OverlayState s = state_with_selection({400, 200, 600, 300});
  using H = ColorPopupHit;
  EXPECT_EQ(hit_color_popup(s, {810, 500}), (H{H::Unavailable, 0})) << "closed";
  s.color_popup_open = true;
  struct Case {
    Point p;
    H want;
  };
  const Case cases[] = {
      {{802, 500}, {H::Outside, 0}},   // 2 pt inside the popup: the margin
      {{804, 496}, {H::Swatch, 0}},    // the first cell's corner
      {{852, 500}, {H::Swatch, 1}},    // shared edge of cells 1 and 2
      {{876, 520}, {H::Swatch, 2}},    // shared edge of cells 2 and 3
      {{996, 520}, {H::Swatch, 7}},
      {{997, 500}, {H::Outside, 0}},
      {{850, 521}, {H::Outside, 0}},
      {{50, 50}, {H::Outside, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.p.x) + "," + ::testing::PrintToString(c.p.y));
    EXPECT_EQ(hit_color_popup(s, c.p), c.want);
  }
  s.selection.reset();
  EXPECT_EQ(hit_color_popup(s, {804, 496}).kind, H::Unavailable) << "no layout";
}

}  // namespace
}  // namespace kv
