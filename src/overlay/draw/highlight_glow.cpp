#include "overlay/draw/highlight_glow.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "overlay/draw/blur.h"
#include "overlay/draw/primitives.h"

namespace kv {
namespace {

// One soft shadow: a blur (a standard deviation of half the blur) made at
// `points_per_pixel`, reaching three deviations past the shape.
struct ShadowSpec {
  double blur;
  double points_per_pixel;
  double alpha_factor;
};
constexpr ShadowSpec kShadows[2] = {{48, 4, 1.0}, {14, 2, 0.9}};

struct Shadow {
  QImage image;  // the accent colour with the blurred shape as alpha
  double pad;    // points from the image's edge to the shape's
};

struct GlowEntry {
  double width, height, radius;
  Shadow shadows[2];
};

Shadow make_shadow(const ShadowSpec& spec, double width, double height, double radius) {
  const double sigma = spec.blur / 2;
  const double pad = 3 * sigma;
  const double k = spec.points_per_pixel;
  const int w = std::max(1, static_cast<int>(std::ceil((width + 2 * pad) / k)));
  const int h = std::max(1, static_cast<int>(std::ceil((height + 2 * pad) / k)));
  // The shape's coverage at the low resolution.
  QImage shape(w, h, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(1 / k, 1 / k);
    p.fillPath(rounded_rect_path({pad, pad, width, height}, radius), Qt::black);
  }
  std::vector<float> alpha(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = shape.constScanLine(y);
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = row[x] / 255.0f;
  }
  gaussian_blur(alpha, static_cast<size_t>(w), static_cast<size_t>(h), sigma / k);
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const QColor accent = to_qcolor(kAccentColor);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = std::clamp(static_cast<int>(alpha[static_cast<size_t>(y) * w + x] * 255 + 0.5f), 0, 255);
      row[x] = qPremultiply(qRgba(accent.red(), accent.green(), accent.blue(), a));
    }
  }
  out.setDevicePixelRatio(1);
  return {out, pad};
}

// The glows of the last few sizes, newest first.
const GlowEntry& glow_for(double width, double height, double radius) {
  static std::deque<GlowEntry> cache;
  constexpr size_t kKept = 4;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->width == width && it->height == height && it->radius == radius) {
      if (it != cache.begin()) {
        GlowEntry hit = std::move(*it);
        cache.erase(it);
        cache.push_front(std::move(hit));
      }
      return cache.front();
    }
  GlowEntry e{width, height, radius, {}};
  for (int i = 0; i < 2; ++i) e.shadows[i] = make_shadow(kShadows[i], width, height, radius);
  cache.push_front(std::move(e));
  if (cache.size() > kKept) cache.pop_back();
  return cache.front();
}

}  // namespace

void draw_highlight_glow(QPainter& painter, Rect bounds, Rect rect, double radius, double alpha) {
  if (!(alpha > 0) || !(rect.width > 0) || !(rect.height > 0)) return;
  const GlowEntry& glow = glow_for(rect.width, rect.height, radius);
  painter.save();
  // Only the area outside the window's outline can be painted.
  QPainterPath outside;
  outside.setFillRule(Qt::OddEvenFill);
  outside.addRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
  add_rounded_rect_path(outside, rect, radius);
  painter.setClipPath(outside, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (int i = 0; i < 2; ++i) {
    const Shadow& s = glow.shadows[i];
    painter.setOpacity(alpha * kShadows[i].alpha_factor);
    const double k = kShadows[i].points_per_pixel;
    draw_image(painter, {rect.x - s.pad, rect.y - s.pad, s.image.width() * k, s.image.height() * k}, s.image);
  }
  painter.restore();
}

}  // namespace kv
