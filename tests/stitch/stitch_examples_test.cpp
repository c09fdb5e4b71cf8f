// stitch_scroll_frame on frames of width 2 and height 100 whose rows are all
// distinct and textured: Cn is content row n, H and T rows stay the same in
// both frames.
#include <gtest/gtest.h>

#include "page.h"
#include "stitch/stitch_state.h"

namespace kv {
namespace {

using testing::Row;
using O = ScrollFrameOutcome;

Row C(uint32_t n) { return testing::distinct_row(2, n, testing::kContent); }
Row H(uint32_t n) { return testing::distinct_row(2, n, testing::kHeader); }
Row T(uint32_t n) { return testing::distinct_row(2, n, testing::kFooter); }

// H0..H(h-1), C(from)..C(from + count - 1), T0..T(t-1).
std::vector<Row> frame_rows(uint32_t h, uint32_t from, uint32_t count, uint32_t t) {
  std::vector<Row> rows;
  for (uint32_t i = 0; i < h; ++i) rows.push_back(H(i));
  for (uint32_t i = 0; i < count; ++i) rows.push_back(C(from + i));
  for (uint32_t i = 0; i < t; ++i) rows.push_back(T(i));
  return rows;
}
std::vector<Row> content(uint32_t from) { return frame_rows(0, from, 100, 0); }

O stitch(StitchState& s, const std::vector<Row>& rows) { return stitch_scroll_frame(s, testing::frame_of(rows)); }

std::vector<Row> stitched(const StitchState& s) {
  std::vector<Row> rows;
  for (uint64_t i = 0; i < s.stitched_rows(); ++i) rows.emplace_back(s.stitched_row(i), s.stitched_row(i) + s.row_bytes());
  return rows;
}

std::vector<uint64_t> reference_hashes(const StitchState& s) {
  return {s.reference_hashes().begin(), s.reference_hashes().end()};
}

std::vector<uint64_t> hashes_of(const std::vector<Row>& rows) {
  const BgraFrame f = testing::frame_of(rows);
  return {f.hashes().begin(), f.hashes().end()};
}

TEST(StitchExamples, FirstFrameThenPlainScroll) {
  StitchState s;
  EXPECT_EQ(s.captured_rows(), 0u);
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  EXPECT_EQ(s.stitched_rows(), 100u);
  EXPECT_EQ(s.captured_rows(), 100u);
  EXPECT_FALSE(s.footer_rows());
  EXPECT_EQ(s.width(), 2u);
  EXPECT_EQ(s.height(), 100u);
  EXPECT_EQ(s.row_bytes(), 8u);

  ASSERT_EQ(stitch(s, content(10)), O::Appended);
  const FrameMatch& m = s.last_match();
  EXPECT_EQ(m.header, 0u);
  EXPECT_EQ(m.suffix, 0u);
  EXPECT_EQ(s.footer_rows(), 0u);
  EXPECT_EQ(m.band_end, 100u);
  EXPECT_TRUE(m.placed);
  EXPECT_EQ(m.fitting, 1u);
  EXPECT_EQ(m.at.top, 10);
  EXPECT_EQ(m.at.votes, 90u);
  EXPECT_EQ(m.at.overlap, 90u);
  EXPECT_EQ(m.at.matching, 90u);
  EXPECT_EQ(m.at.distinctive, 90u);
  EXPECT_EQ(stitched(s), frame_rows(0, 0, 110, 0));
  EXPECT_EQ(s.captured_rows(), 110u);
  EXPECT_EQ(reference_hashes(s), hashes_of(content(10)));
}

TEST(StitchExamples, HeaderAndFooterAreLeftOutAndTheFooterComesAtTheEnd) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  ASSERT_EQ(stitch(s, frame_rows(5, 10, 92, 3)), O::Appended);
  const FrameMatch& m = s.last_match();
  EXPECT_EQ(m.header, 5u);
  EXPECT_EQ(m.suffix, 3u);
  EXPECT_EQ(s.footer_rows(), 3u);
  EXPECT_EQ(m.band_end, 97u);
  EXPECT_EQ(m.at.top, 10);
  EXPECT_EQ(m.at.votes, 82u);
  EXPECT_EQ(m.at.overlap, 82u);
  EXPECT_EQ(s.stitched_rows(), 107u);
  EXPECT_EQ(s.captured_rows(), 110u);
  EXPECT_EQ(stitched(s), frame_rows(5, 0, 102, 0));
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 102, 3));
  EXPECT_EQ(s.row_bytes(), 0u) << "finishing leaves a new state";
}

TEST(StitchExamples, FramesThatAddNothingLeaveTheImageAlone) {
  std::vector<Row> blank(100, testing::blank_row(2));
  std::vector<Row> three_textured = blank;
  three_textured[10] = C(500), three_textured[50] = C(501), three_textured[90] = C(502);
  struct Case {
    const char* name;
    std::vector<Row> frame;
    O want;
    bool lost;  // rows may have been skipped
  } cases[] = {
      {"identical", content(10), O::NothingNew, false},
      {"blank page", blank, O::NothingNew, false},
      {"three textured rows", three_textured, O::NothingNew, false},
      {"scrolled back up", content(5), O::NothingNew, false},
      {"scrolled back to the start", content(0), O::NothingNew, false},
      {"one row too far", content(10 + 93), O::TooFast, true},
      {"far beyond", content(10 + 400), O::TooFast, true},
      {"another width", std::vector<Row>(100, testing::distinct_row(3, 1, 0)), O::SizeChanged, false},
      {"another height", frame_rows(0, 20, 99, 0), O::SizeChanged, false},
  };
  for (const auto& c : cases) {
    StitchState s;
    ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
    ASSERT_EQ(stitch(s, content(10)), O::Appended);
    const auto before = stitched(s);
    EXPECT_EQ(stitch(s, c.frame), c.want) << c.name;
    EXPECT_EQ(stitched(s), before) << c.name;
    EXPECT_EQ(s.captured_rows(), 110u) << c.name;
    EXPECT_EQ(s.lost(), c.lost) << c.name;
  }
}

TEST(StitchExamples, TheLargestStepLeavesAQuarterOfTheViewOverlapping) {
  StitchState s;
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  EXPECT_EQ(stitch(s, content(76)), O::TooFast);
  EXPECT_FALSE(s.last_match().placed);
  EXPECT_EQ(s.last_match().fitting, 0u);
  EXPECT_EQ(stitch(s, content(75)), O::Appended);
  EXPECT_EQ(s.last_match().at.overlap, 25u);
  EXPECT_EQ(s.last_match().at.votes, 25u);
  EXPECT_EQ(stitched(s), frame_rows(0, 0, 175, 0));
}

TEST(StitchExamples, ScrollingBackUpFindsItsPlaceAndAddsNothing) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  for (uint32_t at : {20u, 40u}) ASSERT_EQ(stitch(s, frame_rows(5, at, 92, 3)), O::Appended);
  // Back up to the start of the capture, and down again.
  for (uint32_t at : {30u, 10u, 0u, 25u, 40u}) {
    EXPECT_EQ(stitch(s, frame_rows(5, at, 92, 3)), O::NothingNew) << at;
    EXPECT_TRUE(s.reference_placed()) << at;
    EXPECT_EQ(s.reference_top(), at) << at;
  }
  EXPECT_EQ(stitch(s, frame_rows(5, 70, 92, 3)), O::Appended);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 162, 3));
}

TEST(StitchExamples, ASmallChangeInPlaceKeepsThePlaceAndFixesNoFooter) {
  // A caret of one row near the bottom, then one of 10 rows in the middle
  // (a blinking cursor, a spinner): the same place, nothing added, and the
  // footer and header wait for the content to move.
  StitchState s;
  auto first = frame_rows(5, 0, 92, 3);
  ASSERT_EQ(stitch(s, first), O::FirstFrame);
  auto caret = first;
  caret[95] = C(7000);
  EXPECT_EQ(stitch(s, caret), O::NothingNew);
  EXPECT_EQ(s.last_match().header, 95u);
  EXPECT_EQ(s.last_match().suffix, 4u);
  auto spinner = first;
  for (uint32_t r = 40; r < 50; ++r) spinner[r] = C(8000 + r);
  EXPECT_EQ(stitch(s, spinner), O::NothingNew);
  EXPECT_FALSE(s.footer_rows());
  EXPECT_FALSE(s.lost());
  EXPECT_EQ(s.captured_rows(), 100u);
  // Then the content moves: the footer is the window's, 3 rows.
  EXPECT_EQ(stitch(s, frame_rows(5, 10, 92, 3)), O::Appended);
  EXPECT_EQ(s.footer_rows(), 3u);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 102, 3));
}

TEST(StitchExamples, AfterAJumpTheCaptureGoesOnFromWhereItRejoins) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  ASSERT_EQ(stitch(s, frame_rows(5, 20, 92, 3)), O::Appended);  // page rows 0..111
  // Too far, further still, then back to 5 rows of overlap: nothing added,
  // and the capture is lost. (Matched against the frame before, 310 would
  // have been joined to 300.)
  for (uint32_t at : {300u, 310u, 107u}) {
    EXPECT_EQ(stitch(s, frame_rows(5, at, 92, 3)), O::TooFast) << at;
    EXPECT_TRUE(s.lost()) << at;
    EXPECT_EQ(s.captured_rows(), 5u + 112u + 3u) << at;
  }
  // An identical frame while lost is still too fast.
  EXPECT_EQ(stitch(s, frame_rows(5, 107, 92, 3)), O::TooFast);
  // Back up far enough: the rows follow on from the image's end.
  EXPECT_EQ(stitch(s, frame_rows(5, 60, 92, 3)), O::Appended);
  EXPECT_FALSE(s.lost());
  EXPECT_EQ(stitch(s, frame_rows(5, 100, 92, 3)), O::Appended);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 192, 3));
}

TEST(StitchExamples, RepeatedContentAtTheJoinIsNotTrusted) {
  // A block of 30 rows every 60 rows, distinct rows between, in a view of
  // 90 rows: the first frame ends in the block's second copy. A frame far
  // down begins with another copy; joining there would put page row 1230
  // after row 89. The block fills a third of the view and matches all
  // through, but its rows stand twice in the image: nothing here is only
  // there.
  auto page_row = [](uint32_t n) { return n % 60 < 30 ? testing::distinct_row(2, n % 60, testing::kOther) : C(n); };
  auto at = [&](uint32_t top) {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < 90; ++i) rows.push_back(page_row(top + i));
    return rows;
  };
  StitchState s;
  ASSERT_EQ(stitch(s, at(0)), O::FirstFrame);
  EXPECT_EQ(stitch(s, at(1200)), O::TooFast);
  EXPECT_EQ(s.last_match().fitting, 0u);
  EXPECT_EQ(s.captured_rows(), 90u);
  // Back to where the frame overlaps rows that stand only once.
  EXPECT_EQ(stitch(s, at(30)), O::Appended);
  std::vector<Row> want;
  for (uint32_t n = 0; n < 120; ++n) want.push_back(page_row(n));
  EXPECT_EQ(testing::finish_rows(s), want);
}

TEST(StitchExamples, TheLimitOf40000RowsCutsTheLastAppendShort) {
  StitchState s;
  EXPECT_EQ(s.max_rows(), 40000u);
  ASSERT_EQ(stitch(s, content(0)), O::FirstFrame);
  uint32_t pos = 0;
  while (s.captured_rows() + 75 <= 39995) {
    pos += 75;
    ASSERT_EQ(stitch(s, content(pos)), O::Appended) << pos;
  }
  pos += static_cast<uint32_t>(39995 - s.captured_rows());
  ASSERT_EQ(stitch(s, content(pos)), O::Appended);
  ASSERT_EQ(s.captured_rows(), 39995u);

  pos += 10;
  EXPECT_EQ(stitch(s, content(pos)), O::HeightLimit);
  EXPECT_EQ(s.captured_rows(), 40000u);
  EXPECT_EQ(reference_hashes(s), hashes_of(content(pos))) << "rows were appended, so the frame is the reference";
  const auto ref = reference_hashes(s);
  EXPECT_EQ(stitch(s, content(pos + 10)), O::HeightLimit);
  EXPECT_EQ(s.captured_rows(), 40000u);
  EXPECT_EQ(reference_hashes(s), ref) << "nothing appended: the reference stays";
  EXPECT_EQ(stitched(s).back(), C(39999));
}

TEST(StitchExamples, AFirstFrameThatIsNotWholeRowsIsRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t width, height;
  } cases[] = {
      {"no width", {}, 0, 4},
      {"no height", {}, 4, 0},
      {"bytes short of the height", std::vector<uint8_t>(8 * 3), 2, 4},
      {"bytes beyond the height", std::vector<uint8_t>(8 * 5), 2, 4},
      {"a partial row", std::vector<uint8_t>(8 * 4 + 3), 2, 4},
  };
  for (const auto& c : cases) {
    StitchState s;
    EXPECT_EQ(stitch_scroll_frame(s, BgraFrame::from_rows(testing::frame_bytes(c.bytes), c.width, c.height)), O::SizeChanged) << c.name;
    EXPECT_EQ(s.row_bytes(), 0u) << c.name;
    EXPECT_EQ(s.captured_rows(), 0u) << c.name;
    EXPECT_FALSE(take_stitched_image(s)) << c.name;
    EXPECT_EQ(stitch(s, content(0)), O::FirstFrame) << c.name;
  }
}

TEST(StitchExamples, FinishingWithoutAChangeGivesTheFirstFrame) {
  StitchState s;
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::FirstFrame);
  ASSERT_EQ(stitch(s, frame_rows(5, 0, 92, 3)), O::NothingNew);
  EXPECT_EQ(testing::finish_rows(s), frame_rows(5, 0, 92, 3));
}

}  // namespace
}  // namespace kv
