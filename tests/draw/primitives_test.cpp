#include <gtest/gtest.h>

#include "draw/probe.h"
#include "overlay/draw/primitives.h"

namespace kv::testing {
namespace {

TEST(Text, EmptyMeasuresAsASpaceAndLinesShareOneHeight) {
  ensure_gui_application();
  for (double size : {12.0, 13.0, 20.0}) {
    EXPECT_EQ(measure_text("", size), measure_text(" ", size));
    const Size one = measure_text("Ag", size);
    const Size two = measure_text("Ag\nlonger line", size);
    EXPECT_DOUBLE_EQ(two.height, 2 * one.height);
    EXPECT_GT(two.width, one.width);
    // Sizes are pixels equal to the points: a 13-point line is about
    // 1.2 x 13 high, not a third more.
    EXPECT_NEAR(measure_text("Ag", size).height, 1.21 * size, 0.15 * size);
  }
}

TEST(Text, DrawsEachLineOneLineHeightLower) {
  for (double scale : {1.0, 2.0}) {
    Canvas c(200, 100, scale);
    draw_text(c.painter(), "MM\nMM", kBlack, 10, 10, 20);
    const double lh = measure_text("M", 20).height;
    const double w = measure_text("MM", 20).width;
    // Ink of each line lies between its top and its top plus a line height.
    auto ink_rows = [&](double y0, double y1) {
      int dark = 0;
      for (double y = y0; y < y1; y += 0.5)
        for (double x = 10; x < 10 + w; x += 0.5) dark += c.at(x, y).red() < 100;
      return dark;
    };
    EXPECT_GT(ink_rows(10, 10 + lh), 20) << scale;
    EXPECT_GT(ink_rows(10 + lh, 10 + 2 * lh), 20) << scale;
    EXPECT_EQ(ink_rows(10 + 2 * lh, 100), 0) << scale;
    EXPECT_EQ(ink_rows(0, 10), 0) << scale;
  }
}

TEST(LabelPill, StaysInsideItsBounds) {
  struct Case {
    Size text;
    Rect bounds;
    Point wanted;
    Rect pill;
  } cases[] = {
      {{60, 15}, {0, 0, 1000, 800}, {-50, 900}, {4, 773, 76, 23}},
      {{60, 15}, {0, 0, 1000, 800}, {100, 200}, {100, 200, 76, 23}},
      {{2000, 15}, {0, 0, 1000, 800}, {300, 10}, {4, 10, 992, 23}},
      {{60, 15}, {100, 50, 40, 10}, {0, 0}, {104, 54, 32, 2}},
  };
  for (const Case& k : cases) EXPECT_EQ(label_pill_rect(k.text, k.bounds, k.wanted.x, k.wanted.y), k.pill);
}

TEST(LabelPill, DrawsADarkCapsuleWithTheTextRunningPastItWhenTooWide) {
  Canvas c(300, 60, 1, QColor(128, 128, 128));
  const Rect pill = draw_label_pill(c.painter(), "A rather long label text", {0, 0, 100, 60}, 10, 10, 13);
  EXPECT_EQ(pill.x, 4);
  EXPECT_EQ(pill.width, 92);
  // The capsule's round end, the dark middle, and text beyond the pill.
  EXPECT_TRUE(near_rgb(c.at(pill.x + 0.5, pill.y + 0.5), 128, 128, 128, 0));
  EXPECT_TRUE(near_rgb(c.at(pill.x + 4, pill.y + pill.height / 2), 34, 34, 35, 3));
  bool white_text_outside = false;
  for (double x = pill.max_x() + 1; x < 250 && !white_text_outside; x += 0.5)
    for (double y = pill.y; y < pill.max_y(); y += 0.5) white_text_outside |= c.at(x, y).red() > 200;
  EXPECT_TRUE(white_text_outside) << "the text is neither clipped nor shortened";
}

TEST(RoundedRect, RadiusIsCappedAtHalfTheShorterSide) {
  struct Case {
    Rect rect;
    double radius;
    Point inside, outside;
  } cases[] = {
      {{0, 0, 40, 20}, 100, {1, 10}, {1.5, 1.5}},    // capsule: round ends
      {{0, 0, 20, 20}, 100, {10, 0.5}, {2, 2}},      // circle
      {{0, 0, 40, 20}, 0, {0.25, 0.25}, {40.5, 10}},  // plain rectangle
      {{0, 0, 40, 20}, 4, {2, 2}, {0.5, 0.5}},        // small corners
  };
  for (const Case& k : cases) {
    const QPainterPath p = rounded_rect_path(k.rect, k.radius);
    EXPECT_TRUE(p.contains(QPointF(k.inside.x, k.inside.y))) << k.radius;
    EXPECT_FALSE(p.contains(QPointF(k.outside.x, k.outside.y))) << k.radius;
  }
}

TEST(SmoothPath, OnePointIsARoundDotAndTwoPointsASegment) {
  for (double scale : {1.0, 2.0}) {
    Canvas c(100, 60, scale);
    c.painter().setPen(make_pen(kBlack, 10, Qt::RoundCap, Qt::RoundJoin));
    stroke_smooth_path(c.painter(), {{20, 20}});
    stroke_smooth_path(c.painter(), {{50, 40}, {90, 40}});
    // The dot: 10 across, round (its bounding box corner stays clear).
    EXPECT_EQ(c.at(20, 20).red(), 0);
    EXPECT_LT(c.at(24, 20).red(), 60);
    EXPECT_TRUE(is_white(c.at(26, 20)));
    EXPECT_TRUE(is_white(c.at(24.2, 24.2)));
    // The segment: 10 wide from x 50 to 90, round caps past its ends.
    EXPECT_EQ(c.at(70, 36).red(), 0);
    EXPECT_TRUE(is_white(c.at(70, 46)));
    EXPECT_LT(c.at(46, 40).red(), 60);
    EXPECT_TRUE(is_white(c.at(46, 44.5)));
  }
}

TEST(SmoothPath, ThreePointsCurveThroughTheMidpointAndEndOnTheLastPoint) {
  Canvas c(120, 120, 1);
  c.painter().setPen(make_pen(kBlack, 2, Qt::RoundCap, Qt::RoundJoin));
  // p0 (10, 100), control p1 (10, 10), to the midpoint (55, 10), then straight to p2 (100, 10).
  stroke_smooth_path(c.painter(), {{10, 100}, {10, 10}, {100, 10}});
  EXPECT_LT(c.at(80, 10).red(), 80) << "straight part ends on the last point";
  EXPECT_TRUE(is_white(c.at(10, 12))) << "the corner is rounded off, not visited";
  // The quadratic's middle (t = 0.5) lies at (21.25, 32.5).
  EXPECT_LT(c.at(21.25, 32.5).red(), 160);
}

TEST(Pens, DefaultToButtCapsAndMiterJoins) {
  const QPen pen = make_pen(kBlack, 3);
  EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
  EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
  EXPECT_EQ(winding_path().fillRule(), Qt::WindingFill);
  // A butt cap ends the stroke at the point; a square corner stays sharp.
  Canvas c(60, 60, 2);
  c.painter().strokePath(
      [] {
        QPainterPath p;
        p.moveTo(10, 50);
        p.lineTo(10, 10);
        p.lineTo(50, 10);
        return p;
      }(),
      make_pen(kBlack, 6));
  EXPECT_EQ(c.at(7.2, 7.2).red(), 0) << "miter corner filled";
  EXPECT_TRUE(is_white(c.at(10, 51))) << "butt end";
}

TEST(Images, AnImageFillsItsRectangleUpright) {
  QImage img(4, 2, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::blue);
  for (int x = 0; x < 4; ++x) img.setPixelColor(x, 0, Qt::red);
  for (double scale : {1.0, 2.0}) {
    Canvas c(120, 70, scale);
    draw_image_flipped(c.painter(), {10, 10, 100, 50}, img);
    EXPECT_TRUE(near_rgb(c.at(50, 10.5), 255, 0, 0, 40));
    EXPECT_TRUE(near_rgb(c.at(50, 58), 0, 0, 255, 40));
    EXPECT_TRUE(is_white(c.at(50, 9.5)));
  }
}

}  // namespace
}  // namespace kv::testing
