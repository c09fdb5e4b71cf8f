#include "overlay/draw/highlight_glow.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "overlay/draw/blur.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/frame_geometry.h"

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
// The repaint areas count on the glow staying within this reach.
static_assert(3 * kShadows[0].blur / 2 + kShadows[0].points_per_pixel <= kHighlightGlowReach);

// Per-size glow: the blurred shape as one low-resolution image, drawn
// enlarged. For rectangles too small for the pieces below.
struct Shadow {
  QImage image;  // the accent colour with the blurred shape as alpha
  double pad;    // points from the image's edge to the shape's
};

struct GlowEntry {
  double width, height, radius;
  Shadow shadows[2];
};

// The blurred shape's alpha, `k` points per pixel, for a rounded rectangle of
// width x height at (pad, pad) in an image reaching pad beyond it.
struct Mask {
  std::vector<float> alpha;
  int w = 0, h = 0;
  float at(int x, int y) const { return alpha[static_cast<size_t>(y) * w + x]; }
};

Mask blurred_shape(const ShadowSpec& spec, double width, double height, double radius, double k) {
  const double sigma = spec.blur / 2, pad = 3 * sigma;
  Mask m;
  m.w = std::max(1, static_cast<int>(std::ceil((width + 2 * pad) / k)));
  m.h = std::max(1, static_cast<int>(std::ceil((height + 2 * pad) / k)));
  QImage shape(m.w, m.h, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter p(&shape);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(1 / k, 1 / k);
    p.fillPath(rounded_rect_path({pad, pad, width, height}, radius), Qt::black);
  }
  m.alpha.resize(static_cast<size_t>(m.w) * m.h);
  for (int y = 0; y < m.h; ++y) {
    const uchar* row = shape.constScanLine(y);
    for (int x = 0; x < m.w; ++x) m.alpha[static_cast<size_t>(y) * m.w + x] = row[x] / 255.0f;
  }
  gaussian_blur(m.alpha, static_cast<size_t>(m.w), static_cast<size_t>(m.h), sigma / k);
  return m;
}

QRgb accent_with_alpha(float alpha) {
  static const QColor accent = to_qcolor(accent_color);
  const int a = std::clamp(static_cast<int>(alpha * 255 + 0.5f), 0, 255);
  return qPremultiply(qRgba(accent.red(), accent.green(), accent.blue(), a));
}

QImage coloured(const Mask& m, int x0, int y0, int w, int h) {
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = accent_with_alpha(m.at(x0 + x, y0 + y));
  }
  return out;
}

Shadow make_shadow(const ShadowSpec& spec, double width, double height, double radius) {
  const Mask m = blurred_shape(spec, width, height, radius, spec.points_per_pixel);
  return {coloured(m, 0, 0, m.w, m.h), 3 * spec.blur / 2};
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

// Size-free glow pieces for one corner radius and device scale: far enough
// from its corners, the blurred outline of a large rectangle depends only on
// the distance to its edge. Both shadows are combined (as drawn at full
// alpha) into four corner images, with the window's own area already cut
// out, and one profile across an edge, drawn as gradients along the straight
// stretches. A rectangle at least 2 x `reach` wide and high is drawn from
// these pieces, whatever its size, touching only the pixels around its
// outline and needing no clip.
struct Pieces {
  double radius, scale;
  double pad, reach;       // points: the glow's width, a corner image's side
  QImage corners[4];       // top-left, top-right, bottom-left, bottom-right
  QGradientStops profile;  // from the glow's outer edge (0) to the outline (1)
};

Pieces make_pieces(double radius, double scale) {
  const ShadowSpec& wide = kShadows[0];
  const ShadowSpec& narrow = kShadows[1];
  const double pad = 3 * wide.blur / 2, narrow_pad = 3 * narrow.blur / 2;
  Pieces p{radius, scale, pad, std::ceil(2 * pad + radius), {}, {}};
  // A model rectangle with straight edges beyond every corner's reach, at
  // one pixel per point.
  const double side = 2 * (radius + 2 * pad);
  const Mask m1 = blurred_shape(wide, side, side, radius, 1);
  const Mask m2 = blurred_shape(narrow, side, side, radius, 1);
  const int shift = static_cast<int>(pad - narrow_pad);
  auto combined = [&](int x, int y) {
    const int x2 = x - shift, y2 = y - shift;
    const float b = x2 >= 0 && y2 >= 0 && x2 < m2.w && y2 < m2.h ? m2.at(x2, y2) * narrow.alpha_factor : 0.0f;
    return b + m1.at(x, y) * (1 - b);
  };
  const int quarter = static_cast<int>(p.reach);
  QImage corner(quarter, quarter, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < quarter; ++y) {
    auto* row = reinterpret_cast<QRgb*>(corner.scanLine(y));
    for (int x = 0; x < quarter; ++x) row[x] = accent_with_alpha(combined(x, y));
  }
  const int device = static_cast<int>(std::lround(quarter * scale));
  corner = corner.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  {
    // Only the outside of the window shows the glow.
    QPainter cut(&corner);
    cut.setRenderHint(QPainter::Antialiasing);
    cut.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    cut.scale(scale, scale);
    cut.fillPath(rounded_rect_path({pad, pad, side, side}, radius), Qt::black);
  }
  p.corners[0] = corner;
  p.corners[1] = corner.mirrored(true, false);
  p.corners[2] = corner.mirrored(false, true);
  p.corners[3] = corner.mirrored(true, true);
  // Pixel x of the model holds the value at x + 0.5 points from the glow's
  // outer edge.
  const int mid = m1.h / 2;
  auto stop = [&](double at, int x) {
    p.profile.push_back({at, QColor::fromRgba(qUnpremultiply(accent_with_alpha(combined(x, mid))))});
  };
  stop(0, 0);
  for (int x = 0; x + 0.5 < pad; ++x) stop((x + 0.5) / pad, x);
  stop(1, static_cast<int>(pad) - 1);
  return p;
}

const Pieces& pieces_for(double radius, double scale) {
  static std::deque<Pieces> cache;
  // About 1.5 MB each at scale 2: the windows of one overlay rarely have
  // more than two corner radii.
  constexpr size_t kKept = 2;
  for (const Pieces& p : cache)
    if (p.radius == radius && p.scale == scale) return p;
  cache.push_front(make_pieces(radius, scale));
  if (cache.size() > kKept) cache.pop_back();
  return cache.front();
}

void draw_from_pieces(QPainter& painter, const Pieces& p, Rect r, double alpha) {
  const double x0 = r.x, y0 = r.y, x1 = r.max_x(), y1 = r.max_y();
  const double q = p.reach, pad = p.pad, inner = q - pad;
  painter.setOpacity(alpha);
  const Point origins[4] = {{x0 - pad, y0 - pad}, {x1 + pad - q, y0 - pad}, {x0 - pad, y1 + pad - q},
                            {x1 + pad - q, y1 + pad - q}};
  for (int c = 0; c < 4; ++c) draw_image_flipped(painter, {origins[c].x, origins[c].y, q, q}, p.corners[c]);
  // The straight stretches between the corners.
  auto band = [&](QPointF from, QPointF to, QRectF area) {
    QLinearGradient g(from, to);
    g.setStops(p.profile);
    painter.fillRect(area, g);
  };
  band({x0 - pad, 0}, {x0, 0}, QRectF(x0 - pad, y0 + inner, pad, (y1 - y0) - 2 * inner));
  band({x1 + pad, 0}, {x1, 0}, QRectF(x1, y0 + inner, pad, (y1 - y0) - 2 * inner));
  band({0, y0 - pad}, {0, y0}, QRectF(x0 + inner, y0 - pad, (x1 - x0) - 2 * inner, pad));
  band({0, y1 + pad}, {0, y1}, QRectF(x0 + inner, y1, (x1 - x0) - 2 * inner, pad));
}

}  // namespace

void draw_highlight_glow(QPainter& painter, Rect bounds, Rect rect, double radius, double alpha) {
  if (!(alpha > 0) || !(rect.width > 0) || !(rect.height > 0)) return;
  painter.save();
  const double scale = std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12());
  const double reach = 3 * kShadows[0].blur + radius;  // 2 pad + radius of the wider shadow
  if (rect.width >= 2 * reach && rect.height >= 2 * reach && (scale == 1 || scale == 2)) {
    painter.setClipRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    draw_from_pieces(painter, pieces_for(radius, scale), rect, alpha);
  } else {
    // Only the area outside the window's outline can be painted.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
    add_rounded_rect_path(outside, rect, radius);
    painter.setClipPath(outside, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const GlowEntry& glow = glow_for(rect.width, rect.height, radius);
    for (int i = 0; i < 2; ++i) {
      const Shadow& s = glow.shadows[i];
      painter.setOpacity(alpha * kShadows[i].alpha_factor);
      const double k = kShadows[i].points_per_pixel;
      draw_image_flipped(painter, {rect.x - s.pad, rect.y - s.pad, s.image.width() * k, s.image.height() * k}, s.image);
    }
  }
  painter.restore();
}

}  // namespace kv
