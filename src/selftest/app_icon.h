// The application icon, drawn from its vector design at the sizes of an
// icon set: a rounded square with a vertical gradient, four white corner
// brackets and a red dot in the middle, on a canvas of 1024 x 1024 units
// (origin bottom-left, y up). Each size is drawn afresh from the design,
// with the square's edges and the brackets' strokes fitted to whole pixels,
// so that small sizes stay sharp; at 1024 pixels nothing moves.
#pragma once

#include <array>
#include <string>

#include "base/geometry.h"

class QPainterPath;

namespace kv {

struct AppIconSize {
  const char* name;  // the file is this name with ".png"
  int side;          // pixels
};

// In the order they are written.
inline constexpr std::array<AppIconSize, 10> kAppIconSizes{{
    {"icon_16x16", 16},
    {"icon_16x16@2x", 32},
    {"icon_32x32", 32},
    {"icon_32x32@2x", 64},
    {"icon_128x128", 128},
    {"icon_128x128@2x", 256},
    {"icon_256x256", 256},
    {"icon_256x256@2x", 512},
    {"icon_512x512", 512},
    {"icon_512x512@2x", 1024},
}};

// Creates `folder` with every missing parent (an empty path is the current
// folder) and writes the ten icon files into it; 0 once all are written,
// 1 at the first failure (files written before it stay). Prints nothing.
int run_make_icon(const std::string& folder);

// Draws the icon into a new side x side bitmap and writes it as
// "{name}.png" in `folder`; false on any failure.
bool render_app_icon(const std::string& folder, const std::string& name, int side);

// Starts `path` afresh with the rounded square of `rect` and corner radius
// `radius` (185 canvas units, in the bitmap's pixels).
void add_icon_shape_path(QPainterPath& path, Rect rect, double radius);

// Where a canvas coordinate falls on a bitmap of `side` pixels, y flipped
// (canvas y up, rows down); `edge` and `line` fit it to the pixel grid.
struct IconGrid {
  explicit IconGrid(int side) : side(side), unit(side / 1024.0) {}
  double x(double v) const { return v * unit; }
  double y(double v) const { return side - v * unit; }
  // A filled shape's edge: the nearest pixel boundary.
  static double edge(double pixels);
  // The centre of a stroke `width` whole pixels wide: a pixel centre for
  // an odd width, a boundary for an even one, so it covers whole pixels.
  static double line(double pixels, double width);
  // A stroke of `canvas_width` units in whole pixels, at least one.
  double stroke_width(double canvas_width) const;
  int side;
  double unit;  // pixels per canvas unit
};

}  // namespace kv
