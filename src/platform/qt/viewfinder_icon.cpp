#include "platform/qt/viewfinder_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QRect>

#include <algorithm>

namespace kv {
namespace {

// The application icon's colours: its white brackets, its red dot, and the
// dark end of its gradient as the outline.
const QColor kGlyph(255, 255, 255);
const QColor kDot(255, 92, 84);
const QColor kOutline(41, 26, 133);

// A rectangle grown by `by` pixels on every side.
QRect grown(const QRect& r, int by) { return r.adjusted(-by, -by, by, by); }

}  // namespace

QImage viewfinder_icon_image(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Whole-pixel rectangles only, no antialiasing: nothing is blurred at any
  // size. Every measure grows with the side; the sides are even, so the
  // glyph is centred exactly.
  const int outline = std::max(1, side / 16);
  const int core = std::max(2, (side + 4) / 8);
  const int pad = side / 16;
  const int box = side - 2 * pad;  // the brackets' outer square, outline included
  const int thick = core + 2 * outline;
  const int gap = std::max(2, (box + 3) / 7);
  const int arm = (box - gap) / 2;  // one bracket's length, outline included

  // Each bracket's two bars (outline included), in the top-left corner,
  // then mirrored into the other three.
  const QRect across(pad, pad, arm, thick), down(pad, pad, thick, arm);
  auto mirrored = [side](const QRect& r, bool x, bool y) {
    return QRect(x ? side - r.x() - r.width() : r.x(), y ? side - r.y() - r.height() : r.y(), r.width(),
                 r.height());
  };
  // The dot: even, so it stays centred; its outline's corners are cut.
  const int dot = core + (core & 1);
  const int dot_at = (side - dot) / 2;
  const QRect dot_core(dot_at, dot_at, dot, dot);

  QPainter p(&image);
  p.setPen(Qt::NoPen);
  for (bool x : {false, true}) {
    for (bool y : {false, true}) {
      for (const QRect& bar : {across, down}) p.fillRect(mirrored(bar, x, y), kOutline);
    }
  }
  const QRect dot_ring = grown(dot_core, outline);
  p.fillRect(dot_ring.adjusted(outline, 0, -outline, 0), kOutline);
  p.fillRect(dot_ring.adjusted(0, outline, 0, -outline), kOutline);
  for (bool x : {false, true}) {
    for (bool y : {false, true}) {
      for (const QRect& bar : {across, down}) p.fillRect(mirrored(grown(bar, -outline), x, y), kGlyph);
    }
  }
  p.fillRect(dot_core, kDot);
  return image;
}

QIcon viewfinder_icon() {
  QIcon icon;
  for (int side : kViewfinderIconSides) icon.addPixmap(QPixmap::fromImage(viewfinder_icon_image(side)));
  return icon;
}

}  // namespace kv
