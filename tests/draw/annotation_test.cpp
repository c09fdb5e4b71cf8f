#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/draw/primitives.h"

namespace kv::testing {
namespace {

constexpr Rgba kRed = kPalette[0].rgba;

Annotation mark(AnnotationKind kind, Point start, Point end, Rgba colour = kRed, double width = 3) {
  Annotation a;
  a.kind = kind;
  a.start = start;
  a.end = end;
  a.color = colour;
  a.width = width;
  return a;
}

// One mark on a white 200 x 120 point canvas.
Canvas draw_one(const Annotation& a, double scale, const QImage& screenshot = {}) {
  Canvas c(200, 120, scale);
  draw_annotation(c.painter(), a, screenshot, scale);
  return c;
}

bool painted(QColor c) { return !is_white(c); }

TEST(Marker, IsFiveTimesTheWidthPlusEightWideFortyPercentOpaqueWithSquareEnds) {
  for (double scale : {1.0, 2.0}) {
    Annotation a = mark(AnnotationKind::Marker, {}, {});
    a.points = {{50, 60}, {150, 60}};  // width 3: 23 points wide
    Canvas c = draw_one(a, scale);
    // 40 % red over white.
    EXPECT_TRUE(near_rgb(c.at(100, 60), 255, 255 - 0.4 * (255 - 59), 255 - 0.4 * (255 - 48), 2)) << scale;
    EXPECT_TRUE(painted(c.at(100, 60 + 11))) << scale;
    EXPECT_FALSE(painted(c.at(100, 60 + 12))) << scale;
    // Square caps reach half the width past each end, corners included.
    EXPECT_TRUE(painted(c.at(50 - 11, 60 - 11))) << scale;
    EXPECT_FALSE(painted(c.at(50 - 12.5, 60))) << scale;
  }
}

TEST(PenAndShapes, PenHasRoundCapsAndRectanglesRoundJoins) {
  for (double scale : {1.0, 2.0}) {
    Annotation pen = mark(AnnotationKind::Pen, {}, {}, kRed, 10);
    pen.points = {{40, 60}};
    Canvas dot = draw_one(pen, scale);
    EXPECT_TRUE(painted(dot.at(44.5, 60)));
    EXPECT_FALSE(painted(dot.at(40 + 4.2, 60 + 4.2))) << "a round dot, not a square";

    Canvas rect = draw_one(mark(AnnotationKind::Rectangle, {40, 30}, {160, 90}, kRed, 10), scale);
    EXPECT_TRUE(painted(rect.at(100, 26)));
    EXPECT_FALSE(painted(rect.at(35.4, 25.4))) << "round join leaves the outer corner clear";
    EXPECT_FALSE(painted(rect.at(100, 60)));

    Canvas line = draw_one(mark(AnnotationKind::Line, {40, 60}, {160, 60}, kRed, 10), scale);
    EXPECT_TRUE(painted(line.at(36, 60))) << "round caps";
    EXPECT_FALSE(painted(line.at(36, 64))) << scale;
  }
}

TEST(Shapes, CornersGivenInEitherOrderDrawTheSame) {
  for (auto kind : {AnnotationKind::Rectangle, AnnotationKind::Ellipse, AnnotationKind::Pixelate}) {
    QImage shot(400, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 400; ++x) shot.setPixelColor(x, y, QColor(x % 256, y, (x * y) % 256));
    Canvas a = draw_one(mark(kind, {30, 20}, {170, 100}), 2, shot);
    Canvas b = draw_one(mark(kind, {170, 100}, {30, 20}), 2, shot);
    EXPECT_EQ(a.image(), b.image()) << static_cast<int>(kind);
  }
}

// Where an arrow from (20, 60) to the right, `length` long, is painted.
TEST(Arrow, HeadSizeFollowsWidthAndLength) {
  struct Case {
    double length, width, head;
  } cases[] = {{100, 3, 19}, {20, 3, 12}, {150, 4, 22}};
  for (const Case& k : cases)
    for (double scale : {1.0, 2.0}) {
      const Point tip{20 + k.length, 60};
      Canvas c = draw_one(mark(AnnotationKind::Arrow, {20, 60}, tip, kRed, k.width), scale);
      const double back = k.head * std::cos(0.45), half = k.head * std::sin(0.45);
      // The head's back corners, just inside and just outside.
      EXPECT_TRUE(painted(c.at(tip.x - back + 1, 60 - (half - 1.5)))) << k.length << " at " << scale;
      EXPECT_FALSE(painted(c.at(tip.x - back - 1.5, 60 - (half - 1)))) << k.length << " at " << scale;
      EXPECT_TRUE(painted(c.at(tip.x - 1, 60)));
      EXPECT_FALSE(painted(c.at(tip.x + 1.5, 60)));
    }
}

TEST(Arrow, ShorterThanOnePointDrawsNothing) {
  Canvas c = draw_one(mark(AnnotationKind::Arrow, {0, 0}, {0.5, 0.5}), 2);
  const QImage& img = c.image();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_TRUE(is_white(img.pixelColor(x, y)));
}

TEST(NumberedStep, DigitsAreBlackOnLightColoursAndWhiteOnDarkOnes) {
  struct Case {
    uint64_t palette;
    bool black_digits;
  } cases[] = {{2, true}, {0, false}, {7, true}, {3, false}};
  for (const Case& k : cases)
    for (double scale : {1.0, 2.0}) {
      Annotation a = mark(AnnotationKind::NumberedStep, {}, {}, kPalette[k.palette].rgba, 3);
      a.center = {100, 60};
      a.number = 8;
      Canvas c(200, 120, scale, QColor(128, 128, 128));
      draw_annotation(c.painter(), a, {}, scale);
      int black = 0, white = 0;
      for (double y = 52; y < 68; y += 0.5)
        for (double x = 95; x < 105; x += 0.5) {
          const QColor p = c.at(x, y);
          black += near_rgb(p, 0, 0, 0, 40);
          white += near_rgb(p, 255, 255, 255, 40);
        }
      if (k.black_digits)
        EXPECT_GT(black, 10) << k.palette;
      else
        EXPECT_GT(white, 10) << k.palette;
      // Disc 29 across with a white ring at its edge, inset 1.
      EXPECT_TRUE(near_rgb(c.at(100 + 13.5, 60), 255, 255, 255, 30)) << k.palette;
      EXPECT_TRUE(near_rgb(c.at(100 + 11, 60), kPalette[k.palette].rgba.red * 255, kPalette[k.palette].rgba.green * 255,
                           kPalette[k.palette].rgba.blue * 255, 3));
      EXPECT_TRUE(near_rgb(c.at(100 + 15, 60), 128, 128, 128, 20)) << "nothing past the disc";
    }
}

// The width of the ink of a drawing, in device pixels.
int ink_width(const QImage& image) {
  int left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).red() < 128) left = std::min(left, x), right = std::max(right, x);
  return right - left + 1;
}

// Text sizes keep their fractions: a text mark of width 3 is 20.5 points,
// 41 device pixels at scale 2 (not 21 points), and step digits of width 3
// are 0.55 x 29 = 15.95 points.
TEST(Text, MarksAndStepDigitsKeepTheFractionsOfTheirSizes) {
  const std::string text = "MMMMMMMMMM";
  Annotation a = mark(AnnotationKind::Text, {}, {}, kBlack, 3);
  a.text = text;
  a.origin = {4, 20};
  const int mark_ink = ink_width(draw_one(a, 2).image());
  auto whole_size_ink = [&](double pixels) {
    Canvas c(400, 120, 1);
    draw_text(c.painter(), text, kBlack, 8, 40, pixels);
    return ink_width(c.image());
  };
  EXPECT_NEAR(mark_ink, whole_size_ink(41), 1);
  EXPECT_GT(whole_size_ink(42) - mark_ink, 8) << "not set at 21 points";
  EXPECT_NEAR(measure_text(text, 20.5).width, measure_text(text, 41).width / 2, 0.1);

  const double digits = 0.55 * (3 * 3 + 20);
  EXPECT_NEAR(measure_text("12", digits).width / measure_text("12", 16).width, digits / 16, 1e-4);
  EXPECT_NEAR(measure_text("12", digits).height / measure_text("12", 16).height, digits / 16, 1e-4);
}

TEST(NumberedStep, MoreDigitsGrowTheLabelNotTheDisc) {
  Annotation a = mark(AnnotationKind::NumberedStep, {}, {}, kRed, 3);
  a.center = {100, 60};
  a.number = 12;
  Canvas c = draw_one(a, 2);
  EXPECT_FALSE(painted(c.at(100 + 15, 60)));
  EXPECT_GT(measure_text("12", 0.55 * 29).width, measure_text("9", 0.55 * 29).width);
}

// A screenshot of distinct 1-pixel columns and rows, so every block's
// average tells where it was taken from.
QImage gradient_shot(int w, int h) {
  QImage shot(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) shot.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
  return shot;
}

// Every block of a pixelate is one flat colour with hard edges, and no
// pixel of the box shows the picture beneath.
void expect_blocks(const QImage& frame, const QImage& shot, QRect box, int bw, int bh, const char* what) {
  int changed = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      // Within a block row and column the colour does not change.
      const int bx = box.left() + ((x - box.left()) / bw) * bw;
      const int by = box.top() + ((y - box.top()) / bh) * bh;
      ASSERT_EQ(frame.pixel(x, y), frame.pixel(bx, by))
          << what << " at " << x << "," << y;
      changed += frame.pixel(x, y) != shot.pixel(x, y);
    }
  EXPECT_GT(changed, box.width() * box.height() * 9 / 10) << what << ": the content is hidden";
}

TEST(Pixelate, BlocksAreFlatWithHardEdgesAlsoAtEveryImageEdge) {
  const double scale = 2;
  const QImage shot = gradient_shot(400, 240);  // 200 x 120 points
  struct Case {
    const char* what;
    Point start, end;
    QRect device_box;  // the part of the box on the image
  } cases[] = {
      {"inside", {20, 20}, {60, 60}, QRect(40, 40, 80, 80)},
      {"past the left edge", {-15, 20}, {25, 60}, QRect(0, 40, 50, 80)},
      {"past the top edge", {20, -15}, {60, 25}, QRect(40, 0, 80, 50)},
      {"past the right edge", {175, 20}, {215, 60}, QRect(350, 40, 50, 80)},
      {"past the bottom edge", {20, 95}, {60, 135}, QRect(40, 190, 80, 50)},
      {"past the top-left corner", {-7, -7}, {13, 13}, QRect(0, 0, 26, 26)},
  };
  for (const Case& k : cases) {
    Canvas c(200, 120, scale);
    c.painter().drawImage(QRectF(0, 0, 200, 120), shot);
    draw_annotation(c.painter(), mark(AnnotationKind::Pixelate, k.start, k.end), shot, scale);
    const QImage& frame = c.image();
    // Blocks start at the covered area's own corner: 20 device pixels each,
    // the last ones stretched over the rest.
    const int cols = std::max(1, k.device_box.width() / 20), rows = std::max(1, k.device_box.height() / 20);
    const int bw = k.device_box.width() / cols, bh = k.device_box.height() / rows;
    expect_blocks(frame, shot, k.device_box, bw, bh, k.what);
    // Neighbouring blocks differ: the edges between them are hard.
    if (cols > 1) {
      EXPECT_NE(frame.pixel(k.device_box.left(), k.device_box.top()),
                frame.pixel(k.device_box.left() + bw, k.device_box.top()))
          << k.what;
    }
    // Just outside the box the picture is untouched.
    const QPoint outside = k.device_box.right() + 1 < 400 ? QPoint(k.device_box.right() + 1, k.device_box.top())
                                                          : QPoint(k.device_box.left() - 1, k.device_box.top());
    EXPECT_EQ(frame.pixel(outside), shot.pixel(outside)) << k.what;
  }
}

TEST(Pixelate, SmallerThanABlockIsOneColourAndBelowAPixelNothing) {
  const QImage shot = gradient_shot(400, 240);
  Canvas c(200, 120, 2);
  c.painter().drawImage(QRectF(0, 0, 200, 120), shot);
  draw_annotation(c.painter(), mark(AnnotationKind::Pixelate, {30, 30}, {36, 34}), shot, 2);
  draw_annotation(c.painter(), mark(AnnotationKind::Pixelate, {100, 30}, {100.2, 60}), shot, 2);
  const QImage& frame = c.image();
  for (int y = 60; y < 68; ++y)
    for (int x = 60; x < 72; ++x) ASSERT_EQ(frame.pixel(x, y), frame.pixel(60, 60));
  for (int y = 60; y < 120; ++y) ASSERT_EQ(frame.pixel(200, y), shot.pixel(200, y));
}

TEST(Pixelate, ANonSquareAreaStretchesItsBlocks) {
  // 95 x 41 device pixels at scale 2: 4 x 2 blocks over the whole area.
  const QImage shot = gradient_shot(400, 240);
  Canvas c(200, 120, 2);
  draw_annotation(c.painter(), mark(AnnotationKind::Pixelate, {10, 10}, {57.5, 30.5}), shot, 2);
  const QImage& frame = c.image();
  std::set<QRgb> colours;
  for (int y = 20; y < 61; ++y)
    for (int x = 20; x < 115; ++x) colours.insert(frame.pixel(x, y));
  EXPECT_EQ(colours.size(), 8u);
}

}  // namespace
}  // namespace kv::testing
