/*
 * Renders overlay frames and checks the pointer instruments: where the loupe goes, which pixels
 * its cells magnify, its centre marker and coordinate pill, and when it appears at all. It also
 * checks the measure lines, which run to the ends of the colour run under the pointer, and the
 * hint and notice pills: their wording, their places and the display they appear on. Frames are
 * probed in points through at_point at scales 1 and 2, with StillClock holding the render time
 * fixed.
 */
#include <gtest/gtest.h>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/instruments.h"
#include "overlay/draw/primitives.h"

namespace kv::testing {
namespace {

// A 400 x 300 point display whose every pixel has its own colour.
ImageRef pattern(double scale) {
  // Colours step by 13 in x and 7 in y, so neighbouring pixels differ and each probed cell can be
  // matched to the source pixel it should show.
  QImage img(400 * scale, 300 * scale, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, QColor((x * 13) % 256, (y * 7) % 256, 90));
  return image_from_qimage(img);
}

// A state in the middle of a new-selection drag, the one case where the loupe test below shows it,
// with a small selection away from the probes.
OverlayState dragging(const ImageRef& shot, double scale, Point mouse) {
  OverlayState s = one_display_state(shot, scale, mouse);
  s.selection = Rect{10, 10, 20, 20};
  s.drag.mode = DragModeKind::NewSelection;
  return s;
}

// The loupe sits 24 points right of and below the pointer. If mouse.x + 144 exceeds width - 4 it
// moves to mouse.x - 144. If mouse.y + 188 exceeds height - 4 it moves to mouse.y - 188, with no
// clamp, so 109 gives -79. The (252, 108) case sits exactly on both limits and does not flip.
TEST(Loupe, SitsBesideThePointerOrFlipsNearTheEdges) {
  const Rect b{0, 0, 400, 300};
  struct Case {
    Point mouse, loupe;
  } cases[] = {
      {{100.3, 50.7}, {124.3, 74.7}},
      {{253, 50}, {109, 74}},    // 253 + 144 > 396
      {{100, 109}, {124, -79}},  // 109 + 188 > 296
      {{252, 108}, {276, 132}},
  };
  for (const Case& k : cases) EXPECT_EQ(loupe_origin(k.mouse, b), k.loupe) << k.mouse.x << "," << k.mouse.y;
}

// 15 pixels shown at 8 points each make a 120-point grid. Cell (i, j) is probed at its centre,
// origin + 8i + 4, clear of the grid lines.
TEST(Loupe, ShowsFifteenPixelsAsEightPointCellsWithTheCentreMarked) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    const ImageRef shot = pattern(scale);
    const QImage img = qimage_of(shot);
    const Point m{100, 50};
    const QImage f = render_frame(dragging(shot, scale, m));
    const Point l = loupe_origin(m, {0, 0, 400, 300});
    // The pointer's device pixel is the centre cell (7, 7). At scale 2, (100, 50) points is pixel
    // (200, 100).
    const int px = static_cast<int>(m.x * scale), py = static_cast<int>(m.y * scale);
    // Cell (i, j) shows pixel (px - 7 + i, py - 7 + j); probe away from the grid lines.
    for (auto [i, j] : {std::pair{1, 1}, {3, 11}, {13, 13}, {7, 2}}) {
      const QColor want = img.pixelColor(px - 7 + i, py - 7 + j);
      EXPECT_TRUE(near_rgb(at_point(f, scale, l.x + 8 * i + 4, l.y + 8 * j + 4), want.red(), want.green(), want.blue(), 2))
          << i << "," << j << " at " << scale;
    }
    // The centre cell's white outline and the black one around it (whole
    // device pixels at scale 2).
    if (scale == 2) {
      // At scale 2 the centre cell starts at 56 points. Its white outline is probed at 55.75 and
      // the black one outside it at 54.75.
      EXPECT_TRUE(near_rgb(at_point(f, scale, l.x + 60, l.y + 55.75), 255, 255, 255, 2));
      EXPECT_TRUE(near_rgb(at_point(f, scale, l.x + 60, l.y + 54.75), 0, 0, 0, 2));
    }
    // The coordinate pill below the loupe.
    EXPECT_TRUE(near_rgb(at_point(f, scale, l.x + 3, l.y + 126 + 11), 31, 31, 32, 6)) << scale;
  }
}

// With the pointer at (0.2, 0.2) the centre pixel is (0, 0). Cells 0 to 6 of the middle row and
// column then map to negative pixel coordinates and must stay black, while cell (7, 7) shows pixel
// (0, 0).
TEST(Loupe, CellsOffTheImageStayBlack) {
  StillClock clock;
  const ImageRef shot = pattern(2);
  const QImage img = qimage_of(shot);
  const QImage f = render_frame(dragging(shot, 2, {0.2, 0.2}));
  const Point l = loupe_origin({0.2, 0.2}, {0, 0, 400, 300});
  for (int k = 0; k < 7; ++k) {
    EXPECT_TRUE(near_rgb(at_point(f, 2, l.x + 8 * k + 4, l.y + 60), 0, 0, 0, 2)) << k;
    EXPECT_TRUE(near_rgb(at_point(f, 2, l.x + 60, l.y + 8 * k + 4), 0, 0, 0, 2)) << k;
  }
  const QColor first = img.pixelColor(0, 0);
  EXPECT_TRUE(near_rgb(at_point(f, 2, l.x + 56 + 3, l.y + 56 + 3), first.red(), first.green(), first.blue(), 2));
}

// Only the first case shows the loupe: a new-selection drag, the magnifier on and no tool. Probing
// the centre cell's black outline tells shown from hidden.
TEST(Loupe, ShowsOnlyWhileANewSelectionIsDraggedWithNoTool) {
  StillClock clock;
  const ImageRef shot = pattern(2);
  const Point m{100, 50};
  const Point l = loupe_origin(m, {0, 0, 400, 300});
  struct Case {
    DragModeKind drag;
    bool magnifier;
    Tool tool;
    bool shown;
  } cases[] = {{DragModeKind::NewSelection, true, Tool::None, true},
               {DragModeKind::NewSelection, false, Tool::None, false},
               {DragModeKind::None, true, Tool::None, false},
               {DragModeKind::Move, true, Tool::None, false},
               {DragModeKind::NewSelection, true, Tool::Pen, false}};
  for (const Case& k : cases) {
    OverlayState s = dragging(shot, 2, m);
    s.drag.mode = k.drag;
    s.magnifier = k.magnifier;
    s.tool = k.tool;
    const QImage f = render_frame(s);
    // The centre cell's black outline.
    EXPECT_EQ(near_rgb(at_point(f, 2, l.x + 60, l.y + 54.75), 0, 0, 0, 2), k.shown) << static_cast<int>(k.drag);
  }
}

// A white display with a black line at x = 100 points, rows 40 to 240. With the pointer at (200.4,
// 150.2), the lines are probed at y 150.5 and x 200.5.
TEST(Measure, LinesRunToTheEdgesOfTheColourRun) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    // A white display with a black 1-pixel vertical line at x = 100 points.
    QImage img(400 * scale, 300 * scale, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    for (int y = 40 * scale; y < 240 * scale; ++y) img.setPixelColor(100 * scale, y, Qt::black);
    OverlayState s = one_display_state(image_from_qimage(img), scale, {200.4, 150.2});
    s.tool = Tool::Ruler;
    const QImage f = render_frame(s);
    // The horizontal line at y = 150.5 from just right of the black line to
    // the right edge; the vertical one from top to bottom at x = 200.5.
    const double left = 100 + 1 / scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, left + 3, 150.5), 255, 46, 140, 40)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, left - 2, 150.5), 255, 255, 255, 0)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 398, 150.5), 255, 46, 140, 40)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 200.5, 2), 255, 46, 140, 40)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 200.5, 295), 255, 46, 140, 40)) << scale;
    // End ticks 5 points each side of the line's ends, pink over the halo.
    const QColor tick = at_point(f, scale, left, 146);
    EXPECT_TRUE(tick.red() > 240 && tick.green() < 170) << scale;
    EXPECT_TRUE(is_white(at_point(f, scale, left, 142))) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 190, 140), 255, 255, 255, 0)) << "no dim in measure mode";
  }
}

TEST(HintAndNotice, StandAtTheirPlacesOnTheMouseDisplayOnly) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = one_display_state(solid_image(400 * scale, 300 * scale, 0x808080), scale, {20, 20});
    // A second display copied from the first. render_frame(s, 1) draws it while the mouse stays on
    // display 0.
    s.displays.push_back(s.displays[0]);
    s.notice = "Size 10 × 10";
    const QImage f = render_frame(s);
    const Size hint = measure_text(hint_text(Tool::None, CaptureIntent::Area), 13);
    // The hint's bottom edge 40 points above the view's bottom, centred.
    const double hint_x = 200 - hint.width / 2 - 8, hint_bottom = 300 - 40, hint_h = hint.height + 8;
    EXPECT_TRUE(near_rgb(at_point(f, scale, hint_x + hint_h / 2, hint_bottom - 1), 31, 31, 32, 4)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, hint_x + hint_h / 2, hint_bottom + 0.5), 74, 74, 74, 1)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, hint_x + 3, hint_bottom - hint_h / 2), 31, 31, 32, 4)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, hint_x - 1, hint_bottom - hint_h / 2), 74, 74, 74, 1)) << scale;
    // The notice's top 80 points from the top, centred.
    const Size notice = measure_text(*s.notice, 14);
    const double nx = 200 - notice.width / 2 - 8;
    EXPECT_TRUE(near_rgb(at_point(f, scale, nx + 4, 80 + (notice.height + 8) / 2), 31, 31, 32, 4)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, nx + 4, 79), 74, 74, 74, 1)) << scale;
    // On display 1, where the mouse is not, neither the notice nor the hint appears: the same
    // points read the plain dim.
    const QImage other = render_frame(s, 1);
    EXPECT_TRUE(near_rgb(at_point(other, scale, nx + 4, 80 + (notice.height + 8) / 2), 74, 74, 74, 1));
    EXPECT_TRUE(near_rgb(at_point(other, scale, hint_x + hint_h / 2, hint_bottom - 1), 74, 74, 74, 1));
  }
}

TEST(HintAndNotice, TheHintFollowsTheToolAndIntentAndGoesDuringADrag) {
  EXPECT_EQ(hint_text(Tool::Ruler, CaptureIntent::Text), "Hover to measure. Click to copy. Esc to go back");
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Area), "Drag to select. Click a window to grab it. Esc to cancel");
  // Without a window list nothing can be clicked to grab it.
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Area, false), "Drag to select. Esc to cancel");
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Pin, false), "Select an area to pin on screen");
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Text), "Select the text you want to copy");
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Pin), "Select an area to pin on screen");
  EXPECT_EQ(hint_text(Tool::None, CaptureIntent::Scroll), "Select the area that scrolls");
  // During a new-selection drag with the magnifier off, the hint is gone. Row 250, across its
  // band, reads dim all the way.
  StillClock clock;
  OverlayState s = one_display_state(solid_image(400, 300, 0x808080), 1, {20, 20});
  s.drag.mode = DragModeKind::NewSelection;
  s.magnifier = false;
  const QImage f = render_frame(s);
  for (double x = 20; x < 380; x += 5) ASSERT_TRUE(near_rgb(at_point(f, 1, x, 250), 74, 74, 74, 1)) << x;
}

}  // namespace
}  // namespace kv::testing
