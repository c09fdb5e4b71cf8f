#include "platform/qt/panel_edge.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/qt_image_fill.h"

namespace kv {
namespace {

double device_ratio(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }

// The share of a Gaussian of kShadowSigma that falls between `from` and
// `to`, seen from `at` (points): a blurred edge along one axis.
double covered(double at, double from, double to) {
  const double k = 1.0 / (kShadowSigma * std::sqrt(2.0));
  return 0.5 * (std::erf((to - at) * k) - std::erf((from - at) * k));
}

// Along one axis of `n` device pixels: how much of the blurred panel, from
// `from` to `to` points, each pixel's centre sees.
std::vector<float> profile(int n, double ratio, double from, double to) {
  std::vector<float> out(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(covered((i + 0.5) / ratio, from, to));
  return out;
}

}  // namespace

void draw_edge_hairline(QPainter& p, const QRectF& area, double border_width) {
  const QRectF inside = area.adjusted(border_width, border_width, -border_width, -border_width);
  if (inside.width() <= 0 || inside.height() <= 0) return;
  draw_border(p, inside, 1.0 / device_ratio(p), QColor::fromRgbF(0, 0, 0, kEdgeHairlineAlpha));
}

void draw_panel_shadow(QPainter& p, const QSizeF& window, const QRectF& panel) {
  const double ratio = device_ratio(p);
  const int w = static_cast<int>(std::lround(window.width() * ratio));
  const int h = static_cast<int>(std::lround(window.height() * ratio));
  if (w <= 0 || h <= 0) return;
  const std::vector<float> across = profile(w, ratio, panel.left(), panel.right());
  const std::vector<float> down = profile(h, ratio, panel.top() + kShadowOffsetY, panel.bottom() + kShadowOffsetY);
  // The panel's device pixels: the shadow stays off them.
  const int x0 = std::clamp(static_cast<int>(std::floor(panel.left() * ratio)), 0, w);
  const int x1 = std::clamp(static_cast<int>(std::ceil(panel.right() * ratio)), x0, w);
  const int y0 = std::clamp(static_cast<int>(std::floor(panel.top() * ratio)), 0, h);
  const int y1 = std::clamp(static_cast<int>(std::ceil(panel.bottom() * ratio)), y0, h);
  // Four bands around the panel: above and below it whole, beside it
  // between them.
  const QRect bands[] = {{0, 0, w, y0}, {0, y1, w, h - y1}, {0, y0, x0, y1 - y0}, {x1, y0, w - x1, y1 - y0}};
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const QRect& band : bands) {
    if (band.isEmpty()) continue;
    QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < band.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      const float dy = down[band.y() + y];
      for (int x = 0; x < band.width(); ++x) {
        const double a = kShadowAlpha * dy * across[band.x() + x];
        // Black, premultiplied: the opacity alone.
        row[x] = static_cast<uint32_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255)) << 24;
      }
    }
    image.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(band.x() / ratio, band.y() / ratio), image);
  }
  p.restore();
}

}  // namespace kv
