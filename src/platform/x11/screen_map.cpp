/*
 * Converts capture rectangles between points and root-window pixels, always through one chosen
 * screen, and builds the screen map from the toolkit's screens and the X monitors.
 * request_to_pixels picks its screen with screen_for_request and rejects anything that is not
 * finite, has no whole pixel, or lies far beyond X's 16-bit range. window_pixels_to_points goes
 * the other way and always returns some rectangle, falling back to scale 1 on a bad scale.
 * intersect is the plain pixel-rectangle clip that the grabber uses against the root window.
 */
#include "platform/x11/screen_map.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// Rectangles that only touch along an edge give a width or height of 0 and so count as no overlap.
double overlap_area(const Rect& a, const Rect& b) {
  const double w = std::min(a.max_x(), b.max_x()) - std::max(a.x, b.x);
  const double h = std::min(a.max_y(), b.max_y()) - std::max(a.y, b.y);
  return (w > 0 && h > 0) ? w * h : 0;
}

bool is_finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

Rect to_rect(const PixelRect& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.width),
          static_cast<double>(p.height)};
}

// Whole pixels far beyond anything X can address (coordinates are 16-bit)
// are refused rather than converted.
constexpr double kPixelLimit = 1 << 20;

}  // namespace

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  const int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int64_t x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  // Disjoint or touching rectangles give the empty default; e.g. {0,0,10,10} with {5,5,10,10}
  // gives {5,5,5,5}.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<size_t> screen_for_request(const ScreenMap& map, Rect points) {
  for (size_t i = 0; i < map.size(); ++i) {
    const Rect& s = map[i].points;
    // Containment is closed on every side, so a request exactly the size of a screen still counts
    // as inside it.
    if (s.x <= points.x && s.y <= points.y && points.max_x() <= s.max_x() && points.max_y() <= s.max_y()) return i;
  }
  std::optional<size_t> best;
  double best_area = 0;
  for (size_t i = 0; i < map.size(); ++i) {
    const double a = overlap_area(map[i].points, points);
    // Strictly greater: on equal overlap the earlier screen wins, and a screen with zero overlap
    // is never chosen.
    if (a > best_area) {
      best_area = a;
      best = i;
    }
  }
  return best;
}

std::optional<PixelRect> request_to_pixels(const ScreenMap& map, Rect points) {
  if (!is_finite(points) || points.width <= 0 || points.height <= 0) return std::nullopt;
  ScreenMapEntry screen;  // the identity: points are root pixels
  if (!map.empty()) {
    auto i = screen_for_request(map, points);
    if (!i) return std::nullopt;
    screen = map[*i];
  } else {
    // The default entry has scale 1, so with these rectangles the result is the request rounded to
    // whole pixels.
    screen.points = screen.pixels = points;
  }
  const double s = screen.scale;
  // Written as !(s > 0) so that a NaN scale is refused as well.
  if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
  // E.g. points {0,0,960,540}, pixels {0,0,1920,1080}, scale 2, request x 10.25: 0 + 10.25 × 2 =
  // 20.5, rounded away from zero to 21.
  const double x = round_half_away(screen.pixels.x + (points.x - screen.points.x) * s);
  const double y = round_half_away(screen.pixels.y + (points.y - screen.points.y) * s);
  const double w = round_half_away(points.width * s);
  const double h = round_half_away(points.height * s);
  for (double v : {x, y, w, h})
    if (!(std::fabs(v) <= kPixelLimit)) return std::nullopt;
  PixelRect r{static_cast<int64_t>(x), static_cast<int64_t>(y), static_cast<int64_t>(w), static_cast<int64_t>(h)};
  // A size that rounds to 0, such as a width of 0.2 at scale 1, has no whole pixel.
  if (r.empty()) return std::nullopt;
  return r;
}

Rect window_pixels_to_points(const ScreenMap& map, const PixelRect& pixels) {
  if (map.empty()) return to_rect(pixels);
  const ScreenMapEntry* screen = nullptr;
  for (const auto& e : map) {
    const Rect& p = e.pixels;
    const double x = static_cast<double>(pixels.x), y = static_cast<double>(pixels.y);
    // Half-open: a pixel on the shared edge of two screens belongs to the
    // one that starts there.
    if (p.x <= x && x < p.max_x() && p.y <= y && y < p.max_y()) {
      screen = &e;
      break;
    }
  }
  if (!screen) {
    double best_area = 0;
    for (const auto& e : map) {
      const double a = overlap_area(e.pixels, to_rect(pixels));
      if (a > best_area) {
        best_area = a;
        screen = &e;
      }
    }
  }
  if (!screen) screen = &map.front();
  // An invalid scale falls back to 1 instead of failing, because this conversion always returns a
  // rectangle.
  const double s = (screen->scale > 0 && std::isfinite(screen->scale)) ? screen->scale : 1;
  return {screen->points.x + (static_cast<double>(pixels.x) - screen->pixels.x) / s,
          screen->points.y + (static_cast<double>(pixels.y) - screen->pixels.y) / s,
          static_cast<double>(pixels.width) / s, static_cast<double>(pixels.height) / s};
}

ScreenMap build_screen_map(const std::vector<LogicalScreen>& screens, const std::vector<X11Monitor>& monitors) {
  ScreenMap map;
  if (screens.empty()) return map;
  // The first screen's top-left corner becomes the point origin; every point rectangle is shifted
  // by minus this corner.
  const double ox = screens.front().geometry.x, oy = screens.front().geometry.y;
  for (const auto& s : screens) {
    ScreenMapEntry e;
    e.points = {s.geometry.x - ox, s.geometry.y - oy, s.geometry.width, s.geometry.height};
    // A zero, negative or NaN scale fails the test and becomes 1.
    e.scale = s.scale > 0 ? s.scale : 1;
    // Without a matching monitor the pixel rectangle keeps the unshifted toolkit corner and only
    // its size is scaled.
    e.pixels = {s.geometry.x, s.geometry.y, s.geometry.width * e.scale, s.geometry.height * e.scale};
    for (const auto& m : monitors) {
      if (m.name == s.name) {
        e.pixels = {static_cast<double>(m.pixels.x), static_cast<double>(m.pixels.y),
                    static_cast<double>(m.pixels.width), static_cast<double>(m.pixels.height)};
        // Only the first monitor with the screen's name is used.
        break;
      }
    }
    map.push_back(e);
  }
  return map;
}

}  // namespace kv
