// The displays of an X screen taken straight from the server, for programs
// that run without the GUI toolkit: one point per root-window pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/screens.h"
#include "platform/x11/screen_map.h"

namespace kv {

// The RandR monitors as screens in the toolkit's terms (top-left origin,
// y downward, scale 1): the primary monitor first, then the others in the
// server's order; monitors without a pixel are left out. Without a monitor,
// the whole root window of `root_width` x `root_height` pixels is the one
// screen ("root").
std::vector<LogicalScreen> monitor_screens(const std::vector<X11Monitor>& monitors, int64_t root_width,
                                           int64_t root_height);

// The screens in screen coordinates (origin at the bottom-left corner of
// the first screen, y up); the visible frame is the whole frame.
std::vector<ScreenInfo> screen_infos(const std::vector<LogicalScreen>& screens);

}  // namespace kv
