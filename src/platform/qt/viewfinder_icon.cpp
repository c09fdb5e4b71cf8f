#include "platform/qt/viewfinder_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kv {
namespace {

QPixmap draw_viewfinder(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  const double m = s * 0.14, arm = s * 0.26;
  QPainterPath brackets;
  const double l = m, t = m, r = s - m, b = s - m;
  brackets.moveTo(l, t + arm), brackets.lineTo(l, t), brackets.lineTo(l + arm, t);
  brackets.moveTo(r - arm, t), brackets.lineTo(r, t), brackets.lineTo(r, t + arm);
  brackets.moveTo(r, b - arm), brackets.lineTo(r, b), brackets.lineTo(r - arm, b);
  brackets.moveTo(l + arm, b), brackets.lineTo(l, b), brackets.lineTo(l, b - arm);
  // A dark outline keeps the white symbol visible on light trays too.
  QPen outline(QColor(0, 0, 0, 160), s * 0.16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen stroke(Qt::white, s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QPointF c(s / 2, s / 2);
  const double dot = s * 0.11;
  for (const QPen& pen : {outline, stroke}) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(brackets);
    p.setBrush(pen.color());
    p.drawEllipse(c, dot, dot);
  }
  return pm;
}

}  // namespace

QIcon viewfinder_icon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64}) icon.addPixmap(draw_viewfinder(size));
  return icon;
}

}  // namespace kv
