// A Wayland compositor's outputs as the program's screens, and capture
// requests as copies of outputs.
//
// The compositor places outputs in its own logical space (y downward, any
// origin). The first output (the first the compositor announced) holds the
// origin of the program's coordinates: screen coordinates flip y about its
// bottom edge, capture coordinates only move by its top-left corner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "platform/screens.h"

namespace kv {

struct WaylandOutput {
  uint32_t global = 0;  // the registry's name of the wl_output
  std::string name;     // "HEADLESS-1", "DP-2"; may be empty
  Rect logical;         // in the compositor's logical space, y downward
  int32_t pixel_width = 0, pixel_height = 0;  // its mode, as shown (rotation applied)
  // Device pixels per logical point: the mode's width over the logical width
  // (a fractional scale shows here, not in wl_output's whole number).
  double scale() const;
};

// The outputs as screens, in the same order; empty without outputs. An
// output knows no panels: its visible frame is its frame.
std::vector<ScreenInfo> screens_of(const std::vector<WaylandOutput>& outputs);

// The output a panel of `frame` (screen coordinates) belongs on: the one it
// fills, else the one holding its middle, else the one it overlaps most,
// else the first.
size_t output_for_frame(const std::vector<WaylandOutput>& outputs, Rect frame);

// A point in the compositor's logical space in screen coordinates, and back.
Point screen_point_of(const std::vector<WaylandOutput>& outputs, Point logical);
Point logical_point_of(const std::vector<WaylandOutput>& outputs, Point screen);
// A rectangle in screen coordinates in the compositor's logical space.
Rect logical_rect_of(const std::vector<WaylandOutput>& outputs, Rect screen);

// One copy of an output for a capture request.
struct OutputCopy {
  size_t output = 0;  // index into the outputs
  // The part of the output, in its own logical coordinates (from its
  // top-left corner), whole points; none: the whole output.
  std::optional<Rect> region;
  // The image the request expects: its size in points times the output's
  // scale, rounded.
  uint32_t width = 0, height = 0;
  // Where the request's device pixels begin in the copy of the region (the
  // compositor copies whole points), and how many of them lie on the
  // output: `width` x `height` when the request lies within it.
  uint32_t crop_x = 0, crop_y = 0, crop_width = 0, crop_height = 0;
};

// The copy that serves a capture request (capture coordinates: points from
// the first output's top-left corner, y downward): through the output that
// contains it, else the one it overlaps most, cut to that output. Its device
// pixels are those X11 gives: the origin (point - output origin) x scale
// and the size points x scale, each rounded half away from zero. None when
// it touches no output or is empty.
std::optional<OutputCopy> output_copy_for(const std::vector<WaylandOutput>& outputs, Rect capture);

}  // namespace kv
