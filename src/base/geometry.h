// Points, sizes and rectangles in 64-bit floats, and the rounding rules the
// program uses when points become device pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace kv {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double max_x() const { return x + width; }
  double max_y() const { return y + height; }
  // Every edge included.
  bool contains(Point p) const { return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Round half away from zero (C's round()).
inline double round_half_away(double v) { return std::round(v); }

// A float converted to a signed 64-bit integer: toward zero, saturating at
// the limits, and 0 for a value that is not a number. Never undefined.
inline int64_t saturating_i64(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace kv
