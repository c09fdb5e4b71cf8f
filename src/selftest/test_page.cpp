/*
 * Draws the synthetic invoice page into a 1600 x 1000 bitmap and builds the ten annotations the
 * render test composes over it, all in the page's 800 x 500 point space. two_point fills the
 * fields every annotation shares; kinds drawn from a point list, a text origin or a centre set
 * those fields afterwards and leave start and end at zero.
 */
#include "selftest/test_page.h"

#include <QPainter>
#include <cmath>

#include "base/fatal.h"
#include "image/bitmap_painter.h"
#include "overlay/draw/primitives.h"

namespace kv {
namespace {

// The colour is a palette index, resolved to its RGBA here.
Annotation two_point(AnnotationKind kind, Point start, Point end, uint64_t colour, double width) {
  Annotation a;
  a.kind = kind;
  a.start = start;
  a.end = end;
  a.color = palette_color(colour).rgba;
  a.width = width;
  return a;
}

enum : uint64_t { kRed = 0, kYellow = 2, kGreen = 3, kBlue = 4, kPurple = 5 };

}  // namespace

ImageRef make_test_page() {
  auto ctx = create_bitmap_context(1600, 1000);
  if (!ctx) fatal("test page bitmap");
  QPainter& p = bitmap_painter(*ctx);
  // Scale 2 lets everything below be given in points; the first rectangle fills exactly 1600 x
  // 1000 pixels.
  p.scale(2, 2);
  p.fillRect(QRectF(0, 0, 800, 500), to_qcolor({0.96, 0.96, 0.97, 1}));
  p.fillRect(QRectF(60, 60, 300, 180), to_qcolor({0.2, 0.25, 0.35, 1}));
  const Rgba ink{0.1, 0.1, 0.1, 1};
  draw_text(p, "Invoice 4471", ink, 420, 80, 28);
  draw_text(p, "Total due: $1,280.00", ink, 420, 130, 20);
  ImageRef page = ctx->make_image();
  if (!page) fatal("test page image");
  return page;
}

std::vector<Annotation> render_test_annotations() {
  std::vector<Annotation> list;
  list.push_back(two_point(AnnotationKind::Rectangle, {410, 70}, {700, 165}, kRed, 3));
  list.push_back(two_point(AnnotationKind::Arrow, {250, 330}, {405, 175}, kRed, 4));
  list.push_back(two_point(AnnotationKind::Ellipse, {80, 80}, {200, 140}, kGreen, 3));
  list.push_back(two_point(AnnotationKind::Line, {80, 280}, {340, 280}, kBlue, 2));
  Annotation pen = two_point(AnnotationKind::Pen, {}, {}, kPurple, 3);
  // The pen's 40 points run from x = 80 to 353 in steps of 7, swinging up to 20 points about y =
  // 360; at k = 3 the point is (101, about 380).
  for (int k = 0; k < 40; ++k) pen.points.push_back({80.0 + 7 * k, 360 + 20 * std::sin(k / 2.0)});
  list.push_back(std::move(pen));
  Annotation marker = two_point(AnnotationKind::Marker, {}, {}, kYellow, 3);
  marker.points = {{420, 210}, {640, 210}};
  list.push_back(std::move(marker));
  list.push_back(two_point(AnnotationKind::Pixelate, {415, 120}, {560, 150}, kRed, 3));
  Annotation text = two_point(AnnotationKind::Text, {}, {}, kRed, 3);
  text.text = "Check this\ntwo lines";
  text.origin = {430, 300};
  list.push_back(std::move(text));
  Annotation one = two_point(AnnotationKind::NumberedStep, {}, {}, kRed, 3);
  one.center = {720, 60};
  one.number = 1;
  list.push_back(std::move(one));
  Annotation two = two_point(AnnotationKind::NumberedStep, {}, {}, kYellow, 3);
  two.center = {720, 120};
  two.number = 2;
  list.push_back(std::move(two));
  return list;
}

}  // namespace kv
