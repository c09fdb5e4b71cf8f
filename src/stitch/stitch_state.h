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
// - Rows equal in both frames at the top (a header such as a toolbar) and
//   at the bottom (a footer such as a status bar) are left out of the
//   matching. The footer's size is fixed by the first frame that differs
//   from the reference: min(equal bottom rows, height / 3). Footer rows are
//   counted but appended only at the end, from the last reference frame.
// - Every textured row of the new frame votes for each offset at which a row
//   of the same hash stands lower down in the reference (at most 8 reference
//   rows per hash, the topmost ones). Offset 0 and rows that moved down never
//   vote, so only scrolling down adds rows.
// - The offset with the most votes (the smallest on a tie) must leave an
//   overlap of at least 8 rows, have at least 4 votes, and have at least
//   0.85 x overlap rows matching; then the rows it reveals just above the
//   footer are appended.
// - The reference only ever moves forward with the image: a frame that is
//   refused for any reason (including one that fails the checks, after a
//   jump or after scrolling back up) leaves the reference as it was, so the
//   appended rows always continue the image's last rows. After a jump,
//   scrolling back up a bit matches again; after scrolling up, nothing is
//   appended until new content comes into view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "image/pixel_buffer.h"
#include "stitch/bgra_frame.h"
#include "stitch/offset_votes.h"
#include "stitch/row_store.h"

namespace kv {

// The largest number of rows a scrolling capture holds (footer included).
inline constexpr uint64_t kMaxStitchRows = 40000;

// The result of one frame.
enum class ScrollFrameOutcome : uint8_t {
  FirstFrame = 0,   // the first frame of the session was stored
  NothingNew = 1,   // identical to the reference, or fewer than 4 textured rows voted
  Appended = 2,     // rows were appended; the frame is the new reference
  TooFast = 3,      // no usable offset; the reference stays
  HeightLimit = 4,  // the row limit was reached (rows may have been appended up to it)
  SizeChanged = 5,  // the frame's size differs from the session's; nothing changed
};

// How the last frame was matched, as far as it got (fields it did not reach
// are 0). For tests and diagnostics.
struct FrameMatch {
  uint64_t header = 0;    // leading rows equal in both frames
  uint64_t suffix = 0;    // trailing rows equal in both frames
  uint64_t band_end = 0;  // height - footer rows: the band is header .. band_end - 1
  uint64_t textured = 0;  // textured rows of the new frame's band
  uint64_t offset = 0;    // the winning offset
  uint32_t votes = 0;     // its votes
  uint64_t overlap = 0;   // band rows minus offset
  uint64_t matching = 0;  // rows of the overlap whose hashes match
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

  // The frame the next frame is matched against, and its row hashes.
  const BgraFrame& reference_frame() const { return reference_; }
  std::span<const uint64_t> reference_hashes() const { return reference_.hashes(); }

  const FrameMatch& last_match() const { return last_match_; }

 private:
  friend ScrollFrameOutcome stitch_scroll_frame(StitchState&, BgraFrame&&);
  friend ScrollFrameOutcome stitch_pixel_buffer(StitchState&, const PixelBuffer&);
  friend void store_reference_frame(StitchState&, BgraFrame&&);
  friend std::optional<StitchedImage> take_stitched_image(StitchState&);

  // Keeps a frame that is no longer needed, to lend its buffers to the next.
  void recycle(BgraFrame&& frame) { spare_ = std::move(frame); }

  std::optional<uint64_t> footer_rows_;
  RowStore image_;
  BgraFrame reference_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  size_t row_bytes_ = 0;
  uint64_t max_rows_;

  BgraFrame spare_;
  RowHashIndex index_;
  std::vector<uint32_t> votes_;
  FrameMatch last_match_;
};

// Matches one frame against the reference and appends what it reveals. The
// frame is taken over: it becomes the reference or is dropped.
// - No frame stored yet: the frame is stored as the reference and copied as
//   the first rows of the image (FirstFrame). A frame whose width or height
//   is 0, or whose bytes are not width * 4 * height long, is refused
//   (SizeChanged) and nothing is stored.
// - A frame of another width, height or byte length: SizeChanged.
// - Identical hashes, or fewer than 4 textured rows in the band: NothingNew.
// - A band of 4 rows or fewer, or an offset that fails the checks: TooFast.
// - The limit already reached: HeightLimit with nothing appended; rows cut
//   short by the limit: HeightLimit, the frame becomes the reference.
// - Otherwise Appended, and the frame becomes the reference.
ScrollFrameOutcome stitch_scroll_frame(StitchState& state, BgraFrame&& frame);

// The per-frame entry of the session: converts the captured pixels with
// frame_to_bgra_rows into buffers the state no longer needs, then
// stitch_scroll_frame. A frame of another size is refused before it is
// converted.
ScrollFrameOutcome stitch_pixel_buffer(StitchState& state, const PixelBuffer& pixels);

// Makes `frame` the reference; the old reference's buffers are kept for
// reuse.
void store_reference_frame(StitchState& state, BgraFrame&& frame);

// Ends the session's stitching: the stitched rows followed by the footer rows
// of the last reference frame, as one image; none when no frame was ever
// stored. The state is left as a new one, with the same max_rows.
std::optional<StitchedImage> take_stitched_image(StitchState& state);

}  // namespace kv
