// The control panel's progress text after a frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stitch/stitch_state.h"

namespace kv {

// What the status label says before the first frame with pixels.
inline constexpr const char* kScrollStartText = "Scroll down slowly";

// "Too fast. Scroll back up a bit" after a frame that could not be placed
// (rows may have been skipped), "Max height reached. Click Done" at the row
// limit, otherwise "{rows} px captured" with the rows grouped by commas.
// When the panel holds `held_rows` device rows at the top of the chosen
// area (it found no place beside it), "Top {held_rows} px hold the panel"
// until rows are first appended (`appended_any`).
std::string scroll_status_text(ScrollFrameOutcome outcome, uint64_t captured_rows, uint64_t held_rows = 0,
                               bool appended_any = true);

// What the label says first: kScrollStartText, or the held rows' text.
std::string scroll_start_text(uint64_t held_rows);

// The widest texts the label can show (the count at its largest), for the
// label's width.
std::vector<std::string> widest_scroll_status_texts(uint64_t held_rows);

}  // namespace kv
