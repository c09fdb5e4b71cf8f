/*
 * Builds the control panel's status label from a frame's outcome and its captured and held row
 * counts, and lists the widest strings the label must fit.
 */
#include "scroll/scroll_status_text.h"

#include "stitch/format_with_commas.h"

namespace kv {
namespace {

std::string held_text(uint64_t held_rows) { return "Top " + format_with_commas(held_rows) + " px hold the panel"; }

}  // namespace

std::string scroll_status_text(ScrollFrameOutcome outcome, uint64_t captured_rows, uint64_t held_rows,
                               bool appended_any) {
  // TooFast and HeightLimit replace any count; the other four outcomes fall through to the
  // held-rows or captured-rows text.
  switch (outcome) {
    case ScrollFrameOutcome::TooFast: return "Too fast. Scroll back up a bit";
    case ScrollFrameOutcome::HeightLimit: return "Max height reached. Click Done";
    case ScrollFrameOutcome::FirstFrame:
    case ScrollFrameOutcome::NothingNew:
    case ScrollFrameOutcome::Appended:
    case ScrollFrameOutcome::SizeChanged: break;
  }
  // The held-rows warning lasts only until the first append: held_rows 40 with nothing appended
  // gives "Top 40 px hold the panel", and after an append the captured count shows instead.
  if (held_rows > 0 && !appended_any) return held_text(held_rows);
  return format_with_commas(captured_rows) + " px captured";
}

std::string scroll_start_text(uint64_t held_rows) { return held_rows > 0 ? held_text(held_rows) : kScrollStartText; }

std::vector<std::string> widest_scroll_status_texts(uint64_t held_rows) {
  std::vector<std::string> texts = {kScrollStartText,
                                    scroll_status_text(ScrollFrameOutcome::TooFast, 0),
                                    scroll_status_text(ScrollFrameOutcome::HeightLimit, 0),
                                    scroll_status_text(ScrollFrameOutcome::Appended, kMaxStitchRows)};
  if (held_rows > 0) texts.push_back(held_text(held_rows));
  return texts;
}

}  // namespace kv
