// The frame stitcher of a scrolling capture: matches each new frame of the
// area against the reference frame by row hashes and votes on how far the
// content moved up, then appends the rows that came into view to one tall
// image.
//
// Use, on the main thread:
//   StitchState state;                                  // one per session
//   ScrollFrameOutcome o = stitch_pixel_buffer(state, pixels);  // each frame
//   ... status text from o and state.captured_rows() ...
//   std::optional<StitchedImage> img = take_stitched_image(state);  // Done
//
// How a frame is matched:
// - Rows equal in the frame and the one before it at the top (a header such
//   as a toolbar) and at the bottom (a footer such as a status bar) are left
//   out. The first frame that shows the content moved fixes the footer,
//   min(equal bottom rows, height / 3), and the header the same way; the
//   footer is counted but appended only at the end.
// - The frame is placed in what has been captured, not only against the
//   frame before it: every textured row of its band votes for the places
//   where a row of the same hash stands in the stitched image, and the best
//   voted places are checked row by row (frame_placement.h: a quarter of
//   the band overlapping the image, 85% of those rows equal, at least 4 of them found
//   nowhere else in the image).
// - One place that fits is taken. Where several fit (repeated content), the
//   one that overlaps the frame before it is taken if that frame was placed
//   and it is the only such one; otherwise the frame is not placed.
// - A placed frame whose band reaches past the image's end appends the rows
//   beyond it; one that lies inside the image (the user scrolled back up)
//   appends nothing. Appended rows therefore always continue the image.
// - A frame that cannot be placed appends nothing, and from then on the
//   capture is "lost" (rows may have been skipped: TooFast) until a frame is
//   placed again, which continues from where that frame really is. A frame
//   that differs from a placed frame before it only in a few rows (a caret,
//   a small animation) keeps the place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "image/pixel_buffer.h"
#include "stitch/bgra_frame.h"
#include "stitch/frame_placement.h"
#include "stitch/row_store.h"
#include "stitch/stitched_row_index.h"

namespace kv {

// The largest number of rows a scrolling capture holds (footer included).
inline constexpr uint64_t kMaxStitchRows = 40000;

// The result of one frame.
enum class ScrollFrameOutcome : uint8_t {
  FirstFrame = 0,   // the first frame of the session was stored
  NothingNew = 1,   // nothing to append: the frame lies inside the image, or shows what the last did
  Appended = 2,     // rows were appended
  TooFast = 3,      // the frame cannot be placed, or the capture is still lost: rows may be skipped
  HeightLimit = 4,  // the row limit was reached (rows may have been appended up to it)
  SizeChanged = 5,  // the frame's size differs from the session's; nothing changed
};

// How the last frame was matched, as far as it got (fields it did not reach
// are 0). For tests and diagnostics.
struct FrameMatch {
  uint64_t header = 0;    // leading rows equal to the frame before
  uint64_t suffix = 0;    // trailing rows equal to the frame before
  uint64_t band_end = 0;  // height - footer rows: the band is header .. band_end - 1
  uint64_t textured = 0;  // textured rows of the band
  uint64_t fitting = 0;   // places in the image where the frame fits
  bool placed = false;    // the frame was placed, at `at`
  Placement at;
};

// The tall image at the end of a session: width * 4 bytes per row, blue,
// green, red, alpha, opaque.
struct StitchedImage {
  std::shared_ptr<uint8_t[]> bytes;
  size_t length = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

class StitchState {
 public:
  explicit StitchState(uint64_t max_rows = kMaxStitchRows) : max_rows_(max_rows) {}

  // Rows at the bottom of every frame left out of matching and appended only
  // at the end; unset until the first frame that differs from the reference.
  std::optional<uint64_t> footer_rows() const { return footer_rows_; }
  // Pixels per row and rows of every frame of the session; 0 before the
  // first frame.
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // width * 4; 0 means that no frame has been stored yet.
  size_t row_bytes() const { return row_bytes_; }
  uint64_t max_rows() const { return max_rows_; }

  // The stitched rows so far, without the footer rows.
  uint64_t stitched_rows() const { return image_.rows(); }
  const uint8_t* stitched_row(uint64_t i) const { return image_.row(i); }
  // Stitched rows plus footer rows (0 while unset); 0 before the first
  // frame. The count shown to the user and held against max_rows.
  uint64_t captured_rows() const;

  // The last frame, which the next one is compared with for its header
  // and footer, and its row hashes.
  const BgraFrame& reference_frame() const { return reference_; }
  std::span<const uint64_t> reference_hashes() const { return reference_.hashes(); }
  // Whether the last frame was placed in the image, and where (the image
  // row of its row 0).
  bool reference_placed() const { return reference_placed_; }
  int64_t reference_top() const { return reference_top_; }
  // A frame could not be placed since the last one that was: rows may
  // have been skipped.
  bool lost() const { return lost_; }
  // The footer rows that finishing appends: those of the last placed frame.
  std::span<const uint8_t> footer_bytes() const;

  const FrameMatch& last_match() const { return last_match_; }

 private:
  friend ScrollFrameOutcome stitch_scroll_frame(StitchState&, BgraFrame&&);
  friend ScrollFrameOutcome stitch_pixel_buffer(StitchState&, const PixelBuffer&);
  friend void store_reference_frame(StitchState&, BgraFrame&&, std::optional<int64_t>);
  friend std::optional<StitchedImage> take_stitched_image(StitchState&);

  // Keeps a frame that is no longer needed, to lend its buffers to the next.
  void recycle(BgraFrame&& frame) { spare_ = std::move(frame); }

  std::optional<uint64_t> footer_rows_;
  std::optional<uint64_t> header_rows_;  // fixed with the footer
  RowStore image_;
  StitchedRowIndex index_;  // the hashes of image_'s rows
  BgraFrame reference_;
  bool reference_placed_ = false;
  int64_t reference_top_ = 0;
  bool lost_ = false;
  // The footer of the last placed frame, kept when a frame that was not
  // placed takes its place as the reference.
  std::vector<uint8_t> placed_footer_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  size_t row_bytes_ = 0;
  uint64_t max_rows_;

  BgraFrame spare_;
  PlacementSearch search_;
  FrameMatch last_match_;
};

// Places one frame in the image and appends what it reveals. The frame is
// taken over: it becomes the reference or is dropped.
// - No frame stored yet: the frame is stored as the reference and copied as
//   the first rows of the image (FirstFrame). A frame whose width or height
//   is 0, or whose bytes are not width * 4 * height long, is refused
//   (SizeChanged) and nothing is stored.
// - A frame of another width, height or byte length: SizeChanged, and
//   nothing changes.
// - The limit already reached: HeightLimit, and nothing changes.
// - A frame identical to the reference: NothingNew (TooFast while lost).
// - A placed frame: Appended when it reveals rows beyond the image's end
//   (HeightLimit when the limit cuts them short), else NothingNew.
// - A frame that is not placed: TooFast, or NothingNew when it has too
//   little texture to tell and the capture was not lost.
ScrollFrameOutcome stitch_scroll_frame(StitchState& state, BgraFrame&& frame);

// The per-frame entry of the session: converts the captured pixels with
// frame_to_bgra_rows into buffers the state no longer needs, then
// stitch_scroll_frame. A frame of another size is refused before it is
// converted.
ScrollFrameOutcome stitch_pixel_buffer(StitchState& state, const PixelBuffer& pixels);

// Makes `frame` the reference, placed at image row `top` or not placed; the
// old reference's buffers are kept for reuse.
void store_reference_frame(StitchState& state, BgraFrame&& frame, std::optional<int64_t> top);

// Ends the session's stitching: the stitched rows followed by the footer rows
// of the last placed frame, as one image; none when no frame was ever
// stored. The state is left as a new one, with the same max_rows.
std::optional<StitchedImage> take_stitched_image(StitchState& state);

}  // namespace kv
