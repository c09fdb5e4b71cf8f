// Scrolling capture at the speeds people scroll, over a long document with
// numbered lines, repeated separators and a repeated block of lines: every
// row reached is in the image exactly once, at scale 1 and 2; a flick too
// fast to follow says so, joins nothing wrongly, and the capture goes on
// exactly once the user scrolls back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/scroll_capture_fixture.h"
#include "e2e/scroll_page.h"
#include "output/image_codec.h"
#include "scroll/scroll_status_text.h"
#include "stitch/stitch_state.h"

namespace kv::testing {
namespace {

using ScrollSpeedE2E = ScrollCaptureFixture;

constexpr uint32_t kMaxOffset = sp::kDocumentRows - sp::kViewportRows;
// The page rows a capture that reaches the row limit holds.
constexpr uint32_t kRowsAtTheLimit = static_cast<uint32_t>(kMaxStitchRows) - sp::kHeaderRows - sp::kFooterRows;

std::string captured(uint32_t offset) {
  return scroll_status_text(ScrollFrameOutcome::Appended, sp::kWindowRows + offset);
}
const std::string kTooFast = scroll_status_text(ScrollFrameOutcome::TooFast, 0);
const std::string kAtTheLimit = scroll_status_text(ScrollFrameOutcome::HeightLimit, 0);

// How a capture of the document window reads: the header and the footer
// once, and between them document rows 0, 1, 2 ... in order, up to the
// first row that is not the next one.
struct DocumentCapture {
  bool header = false, footer = false;
  uint32_t rows = 0;           // page rows between header and footer
  uint32_t in_order = 0;       // of which the first `in_order` are document rows 0 ..
  bool exact(uint32_t want) const { return header && footer && rows == want && in_order == want; }
};

std::ostream& operator<<(std::ostream& os, const DocumentCapture& c) {
  return os << "header " << (c.header ? "once" : "wrong") << ", footer " << (c.footer ? "once" : "wrong") << ", "
            << c.rows << " page rows, the first " << c.in_order << " of them document rows 0 .. in order";
}

DocumentCapture read_document_capture(const Decoded& png) {
  DocumentCapture c;
  if (png.width != sp::kWidth || png.height < sp::kHeaderRows + sp::kFooterRows) return c;
  const std::vector<uint8_t> chrome = expected_capture(0, sp::document_pixel);
  const size_t rb = size_t{sp::kWidth} * 4;
  const size_t header_bytes = sp::kHeaderRows * rb, footer_bytes = sp::kFooterRows * rb;
  c.header = std::equal(chrome.begin(), chrome.begin() + header_bytes, png.bgra.begin());
  c.footer = std::equal(chrome.end() - footer_bytes, chrome.end(), png.bgra.end() - footer_bytes);
  c.rows = png.height - sp::kHeaderRows - sp::kFooterRows;
  std::vector<uint8_t> row(rb);
  for (; c.in_order < c.rows; ++c.in_order) {
    for (uint32_t x = 0; x < sp::kWidth; ++x) {
      const uint32_t v = sp::document_pixel(x, c.in_order);
      row[4 * x] = uint8_t(v), row[4 * x + 1] = uint8_t(v >> 8), row[4 * x + 2] = uint8_t(v >> 16), row[4 * x + 3] = 255;
    }
    if (std::memcmp(row.data(), png.bgra.data() + header_bytes + c.in_order * rb, rb) != 0) break;
  }
  return c;
}

class ScrollSpeed : public ScrollSpeedE2E {
 protected:
  // A document window scrolling `notch` rows a notch and jumping `jump`
  // rows on button 7, at the left of the monitor of `scale`, under a new
  // scrolling capture of it.
  void start_on_document(int scale, uint32_t notch, uint32_t jump = 0) {
    if (page_window_ > 0) s.end_helper(page_window_);
    const int x = scale == 1 ? 100 : 1920 + 100;
    ASSERT_NO_FATAL_FAILURE(place_page(x, 100, scale, {"document", std::to_string(notch), std::to_string(jump)}));
    notch_ = notch;
    offset_ = furthest_ = 0;
    ASSERT_NO_FATAL_FAILURE(start_from_menu());
    ASSERT_TRUE(status_becomes(captured(0)));
  }
  // Turns the wheel and follows where the window scrolls to.
  void turn(int notches, int delay_ms) {
    // In runs that end well within the time an xdotool may take.
    for (int left = notches; left != 0;) {
      const int run = std::clamp(left, -100, 100);
      scroll(run, delay_ms);
      left -= run;
    }
    const int64_t to = int64_t{offset_} + int64_t{notches} * notch_;
    offset_ = static_cast<uint32_t>(std::clamp<int64_t>(to, 0, kMaxOffset));
    furthest_ = std::max(furthest_, offset_);
  }
  // Waits until the status has stayed the same for a moment.
  std::string settled_status() {
    std::string last = status();
    int same = 0;
    XvfbSession::wait_until([&] {
      const std::string now = status();
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 10;
    }, 10);
    return last;
  }
  // Done, then what was copied.
  std::optional<DocumentCapture> finish() {
    click_done();
    if (!windows_gone()) return std::nullopt;
    std::optional<Decoded> png;
    if (!XvfbSession::wait_until([&] { return (png = clipboard_png()).has_value(); }, 10)) return std::nullopt;
    return read_document_capture(*png);
  }

  uint32_t notch_ = 0, offset_ = 0, furthest_ = 0;
};

TEST_F(ScrollSpeed, EveryRowReachedIsCapturedOnceAtTheSpeedsPeopleScroll) {
  struct Run {
    int notches;  // up when negative
    int delay_ms;
  };
  const struct Case {
    const char* name;
    uint32_t notch;
    std::vector<Run> runs;
  } cases[] = {
      {"slowly", 37, {{12, 150}}},
      {"at a steady pace", 37, {{40, 40}}},
      {"down, back up, and down again", 60, {{25, 30}, {-12, 30}, {30, 30}}},
      {"at 2,000 px/s to the row limit", 60, {{700, 30}}},
  };
  for (int scale : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
      ASSERT_NO_FATAL_FAILURE(start_on_document(scale, c.notch));
      for (const Run& r : c.runs) turn(r.notches, r.delay_ms);
      const bool limit = sp::kViewportRows + furthest_ > kRowsAtTheLimit;
      EXPECT_TRUE(status_becomes(limit ? kAtTheLimit : captured(furthest_)));
      const std::optional<DocumentCapture> got = finish();
      ASSERT_TRUE(got);
      EXPECT_TRUE(got->exact(limit ? kRowsAtTheLimit : sp::kViewportRows + furthest_))
          << *got << "; the window reached page row " << sp::kViewportRows + furthest_ - 1;
    }
  }
  EXPECT_TRUE(s.alive_and_answering());
}

TEST_F(ScrollSpeed, AFlickTooFastToFollowSaysSoAndTheCaptureGoesOnExactlyAfterScrollingBack) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    // A jump of 1,500 rows, four times the view, at once.
    ASSERT_NO_FATAL_FAILURE(start_on_document(scale, 37, 1500));
    turn(8, 40);
    ASSERT_TRUE(status_becomes(captured(furthest_)));
    const uint32_t before_jump = furthest_;
    s.xdotool({"click", "7"});
    offset_ += 1500;
    EXPECT_TRUE(status_becomes(kTooFast));
    // Back up a notch at a time until a frame joins again; it goes on from
    // where the window really is.
    int back = 0;
    while (back < 60 && settled_status() == kTooFast) {
      turn(-1, 0);
      ++back;
    }
    EXPECT_NE(status(), kTooFast) << "after " << back << " notches back up";
    EXPECT_LE(offset_, before_jump + sp::kViewportRows * 3 / 4) << "joined with less than a quarter of the view overlapping";
    turn(10, 60);
    EXPECT_TRUE(status_becomes(captured(offset_)));
    const std::optional<DocumentCapture> got = finish();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->exact(sp::kViewportRows + offset_)) << *got;
  }

  // The same with the wheel: 30 notches 2 ms apart. Whether the frames
  // follow or not, no row is doubled or out of place; after scrolling back
  // (if it was too fast), the capture goes on to where the window is.
  ASSERT_NO_FATAL_FAILURE(start_on_document(1, 37));
  turn(30, 2);
  for (int back = 0; back < 60 && settled_status() == kTooFast; ++back) turn(-1, 0);
  turn(5, 60);
  EXPECT_TRUE(status_becomes(captured(offset_)));
  const std::optional<DocumentCapture> got = finish();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->header && got->footer && got->rows == got->in_order) << *got;
  EXPECT_EQ(got->rows, sp::kViewportRows + offset_) << *got;
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
