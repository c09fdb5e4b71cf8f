#include "scroll/scroll_status_text.h"

#include "stitch/format_with_commas.h"

namespace kv {

std::string scroll_status_text(ScrollFrameOutcome outcome, uint64_t captured_rows) {
  switch (outcome) {
    case ScrollFrameOutcome::TooFast: return "Too fast. Scroll back up a bit";
    case ScrollFrameOutcome::HeightLimit: return "Max height reached. Click Done";
    case ScrollFrameOutcome::FirstFrame:
    case ScrollFrameOutcome::NothingNew:
    case ScrollFrameOutcome::Appended:
    case ScrollFrameOutcome::SizeChanged: break;
  }
  return format_with_commas(captured_rows) + " px captured";
}

}  // namespace kv
