// How capture coordinates (points, origin at the top-left corner of the first
// screen, y downward) relate to the X server's root-window pixels.
//
// The X layer knows nothing of points: the caller (the Qt layer) describes
// every screen with its rectangle in points, the same screen in root-window
// pixels and its scale. Per-screen scales make the point space uneven: a
// scaled screen keeps its top-left corner at its native position while its
// size shrinks, so there can be gaps between screens in points. Every
// conversion therefore goes through exactly one screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "base/geometry.h"

namespace kv {

struct ScreenMapEntry {
  Rect points;       // the screen in capture coordinates
  Rect pixels;       // the same screen in root-window pixels
  double scale = 1;  // device pixels per point
  friend bool operator==(const ScreenMapEntry&, const ScreenMapEntry&) = default;
};

using ScreenMap = std::vector<ScreenMapEntry>;

// Called on the thread that asks for a capture or a window list, every time
// it asks. An empty function, or an empty map, means points are root-window
// pixels (one screen of scale 1 covering everything).
using ScreenMapProvider = std::function<ScreenMap()>;

// A rectangle of whole root-window pixels.
struct PixelRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect intersect(const PixelRect& a, const PixelRect& b);

// The screen a capture request in points goes through: the first one whose
// point rectangle contains the whole request, else the one that overlaps it
// most; none when the request touches no screen.
std::optional<size_t> screen_for_request(const ScreenMap& map, Rect points);

// The root-window pixels of a capture request. Origin: pixel origin +
// (point - point origin) x scale, rounded half away from zero; size: the
// point size x scale, rounded the same way, so the image of a request always
// has the device size the caller expects. None when the request touches no
// screen, has no whole pixel, or is not a finite rectangle.
std::optional<PixelRect> request_to_pixels(const ScreenMap& map, Rect points);

// A window's root-window bounds in capture coordinates, through the screen
// that holds the window's top-left pixel (else the screen it overlaps most,
// else the first screen): point origin + (pixel - pixel origin) / scale, the
// size divided by the scale.
Rect window_pixels_to_points(const ScreenMap& map, const PixelRect& pixels);

// A monitor of the X screen in root-window pixels (see x11_monitors.h).
struct X11Monitor {
  std::string name;
  PixelRect pixels;
  bool primary = false;
};

// One screen as the GUI toolkit sees it: its name, its rectangle in the
// toolkit's logical coordinates (top-left origin, y downward, points; Qt's
// QScreen::geometry()) and its scale (QScreen::devicePixelRatio()).
struct LogicalScreen {
  std::string name;
  Rect geometry;
  double scale = 1;
};

// The screen map of the toolkit's screens, the first screen first (it holds
// the origin of capture coordinates, so every point rectangle is moved by
// minus its top-left corner). Each screen's pixels are those of the monitor
// of the same name; a screen without one keeps its top-left corner and has
// its size multiplied by its scale (how a per-screen scale factor places
// screens).
ScreenMap build_screen_map(const std::vector<LogicalScreen>& screens, const std::vector<X11Monitor>& monitors);

}  // namespace kv
