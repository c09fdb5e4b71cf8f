// Where a panel that is not a whole output goes as a layer surface: the
// layer shell places surfaces at whole points of an output, so a frame at
// fractions of a point (at scale 2, an odd device pixel) lies in a surface
// of the whole points around it, drawn at its offset there.
#pragma once

#include <optional>

#include "base/geometry.h"

namespace kv {

struct LayerPlacement {
  Rect surface;  // whole points from the output's top-left corner, on the output
  Point offset;  // the frame's top-left corner from the surface's
};

// `frame` is in points from the output's top-left corner; the part of the
// frame off the output is left out. None when no part of it is on the
// output.
std::optional<LayerPlacement> layer_placement(Rect frame, Size output);

}  // namespace kv
