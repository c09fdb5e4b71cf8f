#include "overlay/draw/primitives.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "overlay/editor/overlay_geometry.h"
#include "platform/qt/fonts.h"

namespace kv {
namespace {

// The font of one whole text size and its metrics, made once per size (main
// thread only, like all drawing).
struct FontEntry {
  QFont font;
  QFontMetricsF metrics;
  double ascent;
  double line_height;
  explicit FontEntry(const QFont& f)
      : font(f), metrics(f), ascent(metrics.ascent()), line_height(metrics.lineSpacing()) {}
};

const FontEntry& font_entry(int pixels) {
  // Never destroyed: fonts must not outlive the application object's font
  // database at exit.
  static auto& entries = *new std::map<int, FontEntry>;
  auto it = entries.find(pixels);
  if (it == entries.end()) it = entries.emplace(pixels, FontEntry(bold_font(static_cast<double>(pixels)))).first;
  return it->second;
}

// Text of any size, also a fraction of a point (a text mark of width 3 is
// 20.5 points, at scale 2 that is 41 device pixels): fonts come in whole
// pixels only, so the text is set in the next whole size up and drawn
// scaled down by `factor`. Unhinted glyphs and their advances scale
// exactly, so this is the text at its own size.
struct TextFont {
  const FontEntry& entry;
  double factor;
  double size;  // the size drawn: entry's pixels x factor
};

TextFont text_font(double size) {
  if (!(size >= 1) || !std::isfinite(size)) size = 1;
  const double whole = std::ceil(size);
  const int pixels = whole < 1e6 ? static_cast<int>(whole) : 1000000;
  return {font_entry(pixels), size / pixels, size};
}

// The lines of a text, split at line feeds; the empty text is one empty
// line.
std::vector<QString> lines_of(std::string_view text) {
  std::vector<QString> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    lines.push_back(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

QColor to_qcolor(Rgba c) {
  auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                          static_cast<float>(unit(c.blue)), static_cast<float>(unit(c.alpha)));
}

QPen make_pen(Rgba color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
  QPen pen(to_qcolor(color), width, Qt::SolidLine, cap, join);
  pen.setMiterLimit(10);
  return pen;
}

QPainterPath winding_path() {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  return p;
}

bool painter_may_touch(const QPainter& painter, Rect rect) {
  const auto* image = dynamic_cast<const QImage*>(painter.device());
  if (!image) return true;
  const QRectF r(rect.x, rect.y, rect.width, rect.height);
  if (!painter.deviceTransform().mapRect(r).intersects(QRectF(0, 0, image->width(), image->height()))) return false;
  return !painter.hasClipping() || painter.clipBoundingRect().intersects(r);
}

void draw_text(QPainter& painter, std::string_view text, Rgba color, double x, double y, double size) {
  const TextFont f = text_font(size);
  // Glyphs may reach a little past their advance and line.
  const Size extent = measure_text(text, size);
  if (!painter_may_touch(painter, {x - size, y - size, extent.width + 2 * size, extent.height + 2 * size})) return;
  const QPen old_pen = painter.pen();
  const QFont old_font = painter.font();
  const QTransform old_transform = painter.transform();
  painter.setFont(f.entry.font);
  painter.setPen(to_qcolor(color));
  // Whole sizes are drawn as they are; others in the whole size's
  // coordinates, scaled.
  Point origin{x, y};
  if (f.factor != 1) {
    painter.translate(x, y);
    painter.scale(f.factor, f.factor);
    origin = {0, 0};
  }
  double baseline = origin.y + f.entry.ascent;
  for (const QString& line : lines_of(text)) {
    if (!line.isEmpty()) painter.drawText(QPointF(origin.x, baseline), line);
    baseline += f.entry.line_height;
  }
  painter.setTransform(old_transform);
  painter.setPen(old_pen);
  painter.setFont(old_font);
}

Size measure_text(std::string_view text, double size) {
  // Shaping a text costs more than drawing a small one: the labels, hints
  // and tooltips are measured again for every frame and every band.
  static auto& known = *new std::map<std::string, Size>;
  constexpr size_t kKnown = 512;
  const TextFont f = text_font(size);
  char key_size[32];
  const auto written = std::to_chars(key_size, key_size + sizeof key_size, f.size);
  std::string key(key_size, written.ptr);
  key += ':';
  key.append(text);
  if (auto it = known.find(key); it != known.end()) return it->second;
  const std::vector<QString> lines = lines_of(text.empty() ? std::string_view(" ") : text);
  double width = 0;
  for (const QString& line : lines) width = std::max(width, f.entry.metrics.horizontalAdvance(line));
  const Size out{width * f.factor, f.entry.line_height * f.factor * static_cast<double>(lines.size())};
  if (known.size() >= kKnown) known.clear();
  known.emplace(std::move(key), out);
  return out;
}

void draw_image_flipped(QPainter& painter, Rect rect, const QImage& image) {
  if (image.isNull()) return;
  painter.drawImage(QRectF(rect.x, rect.y, rect.width, rect.height), image,
                    QRectF(0, 0, image.width(), image.height()));
}

void add_rounded_rect_path(QPainterPath& path, Rect rect, double radius) {
  const double x = rect.x, y = rect.y, maxX = rect.max_x(), maxY = rect.max_y();
  double r = radius;
  // A half-size that is not a number takes no part in the minimum.
  if (!std::isnan(rect.width)) r = std::min(r, rect.width / 2);
  if (!std::isnan(rect.height)) r = std::min(r, rect.height / 2);
  if (!(r > 0)) r = 0;
  const double d = 2 * r;
  path.moveTo(x + r, y);
  path.lineTo(maxX - r, y);
  if (r > 0) path.arcTo(QRectF(maxX - d, y, d, d), 90, -90);
  path.lineTo(maxX, maxY - r);
  if (r > 0) path.arcTo(QRectF(maxX - d, maxY - d, d, d), 0, -90);
  path.lineTo(x + r, maxY);
  if (r > 0) path.arcTo(QRectF(x, maxY - d, d, d), 270, -90);
  path.lineTo(x, y + r);
  if (r > 0) path.arcTo(QRectF(x, y, d, d), 180, -90);
  path.closeSubpath();
}

QPainterPath rounded_rect_path(Rect rect, double radius) {
  QPainterPath p = winding_path();
  add_rounded_rect_path(p, rect, radius);
  return p;
}

void stroke_smooth_path(QPainter& painter, const std::vector<Point>& points) {
  if (points.empty()) return;
  const size_t n = points.size();
  QPainterPath path;
  path.moveTo(points[0].x, points[0].y);
  if (n == 1) path.lineTo(points[0].x + 0.01, points[0].y);
  for (size_t i = 1; i + 1 < n; ++i) {
    const Point c = points[i], next = points[i + 1];
    path.quadTo(c.x, c.y, (c.x + next.x) / 2, (c.y + next.y) / 2);
  }
  path.lineTo(points[n - 1].x, points[n - 1].y);
  painter.strokePath(path, painter.pen());
}

Rect draw_label_pill(QPainter& painter, std::string_view text, Rect bounds, double x, double y, double size) {
  const Rect pill = label_pill_rect(measure_text(text, size), bounds, x, y);
  if (!painter_may_touch(painter, {pill.x - 1, pill.y - 1, pill.width + 2, pill.height + 2})) return pill;
  painter.fillPath(rounded_rect_path(pill, pill.height / 2), to_qcolor(dark_panel_color));
  draw_text(painter, text, kWhite, pill.x + 8, pill.y + 4, size);
  return pill;
}

}  // namespace kv
