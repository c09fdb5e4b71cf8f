// The control panel's progress text after a frame.
#pragma once

#include <cstdint>
#include <string>

#include "stitch/stitch_state.h"

namespace kv {

// What the status label says before the first frame with pixels.
inline constexpr const char* kScrollStartText = "Scroll down slowly";

// "Too fast. Scroll back up a bit" after a frame that gave no usable
// offset, "Max height reached. Click Done" at the row limit, otherwise
// "{rows} px captured" with the rows grouped by commas.
std::string scroll_status_text(ScrollFrameOutcome outcome, uint64_t captured_rows);

}  // namespace kv
