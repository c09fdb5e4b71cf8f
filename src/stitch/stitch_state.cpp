#include "stitch/stitch_state.h"

#include <algorithm>
#include <limits>

#include "base/fatal.h"

namespace kv {

uint64_t StitchState::captured_rows() const {
  if (row_bytes_ == 0) return 0;
  return image_.rows() + footer_rows_.value_or(0);
}

void store_reference_frame(StitchState& s, BgraFrame&& frame) {
  s.recycle(std::move(s.reference_));
  s.reference_ = std::move(frame);
}

ScrollFrameOutcome stitch_scroll_frame(StitchState& s, BgraFrame&& frame) {
  using O = ScrollFrameOutcome;
  s.last_match_ = {};
  const uint64_t h = frame.height();
  const size_t rb = frame.row_bytes();

  // The first frame sets the size; one that cannot be read as rows of its
  // own size is refused rather than stored.
  if (s.row_bytes_ == 0) {
    if (rb == 0 || h == 0 || frame.bytes().size() / rb != h || frame.bytes().size() % rb != 0) {
      s.recycle(std::move(frame));
      return O::SizeChanged;
    }
    s.width_ = frame.width();
    s.height_ = frame.height();
    s.row_bytes_ = rb;
    s.image_ = RowStore(rb);
    s.image_.append(frame.row(0), h);
    s.reference_ = std::move(frame);
    return O::FirstFrame;
  }

  if (frame.width() != s.width_ || frame.height() != s.height_ ||
      frame.bytes().size() != s.row_bytes_ * s.height_) {
    s.recycle(std::move(frame));
    return O::SizeChanged;
  }

  const std::span<const uint64_t> now = frame.hashes();
  const std::span<const uint64_t> ref = s.reference_.hashes();
  if (std::equal(now.begin(), now.end(), ref.begin(), ref.end())) {
    s.recycle(std::move(frame));
    return O::NothingNew;
  }

  FrameMatch& m = s.last_match_;
  while (m.header < h && now[m.header] == ref[m.header]) ++m.header;
  while (m.suffix < h && now[h - 1 - m.suffix] == ref[h - 1 - m.suffix]) ++m.suffix;

  // The footer is fixed by the first frame that differs, even one that is
  // refused below. The image still holds the first frame whole here.
  if (!s.footer_rows_) {
    const uint64_t fr = std::min<uint64_t>(m.suffix, h / 3);
    s.footer_rows_ = fr;
    s.image_.truncate(s.image_.rows() - fr);
  }
  const uint64_t fr = *s.footer_rows_;
  const uint64_t hd = m.header;
  const uint64_t band_end = h - fr;
  m.band_end = band_end;
  if (band_end <= hd + 4) {
    s.recycle(std::move(frame));
    return O::TooFast;
  }

  const auto begin = static_cast<uint32_t>(hd), end = static_cast<uint32_t>(band_end);
  s.index_.build(ref, s.reference_.textured(), begin, end);
  m.textured = tally_offset_votes(s.index_, now, frame.textured(), begin, end, s.votes_);
  if (m.textured < 4) {
    s.recycle(std::move(frame));
    return O::NothingNew;
  }

  // The band holds at least 5 rows here, so there always is an offset.
  const OffsetVotes best = *best_offset(s.votes_);
  m.offset = best.offset;
  m.votes = best.count;
  m.overlap = (band_end - hd) - best.offset;
  // A frame that fails the checks keeps the reference: matching later frames
  // against it keeps the appended rows continuous with the image.
  if (m.overlap < 8 || best.count < 4) {
    s.recycle(std::move(frame));
    return O::TooFast;
  }
  m.matching = count_matching_rows(now, ref, hd, best.offset, m.overlap);
  if (static_cast<double>(m.overlap) * 0.85 > static_cast<double>(m.matching)) {
    s.recycle(std::move(frame));
    return O::TooFast;
  }

  const uint64_t rows = s.image_.rows() + fr;
  if (rows >= s.max_rows_) {
    s.recycle(std::move(frame));
    return O::HeightLimit;
  }
  // The top n of the d rows that came into view just above the footer.
  const uint64_t n = std::min<uint64_t>(best.offset, s.max_rows_ - rows);
  s.image_.append(frame.row(static_cast<uint32_t>(band_end - best.offset)), n);
  store_reference_frame(s, std::move(frame));
  return n < best.offset ? O::HeightLimit : O::Appended;
}

ScrollFrameOutcome stitch_pixel_buffer(StitchState& s, const PixelBuffer& pixels) {
  if (s.row_bytes_ != 0 && (pixels.width != s.width_ || pixels.height != s.height_))
    return ScrollFrameOutcome::SizeChanged;
  return stitch_scroll_frame(s, frame_to_bgra_rows(pixels, std::move(s.spare_)));
}

std::optional<StitchedImage> take_stitched_image(StitchState& s) {
  if (s.row_bytes_ == 0) return std::nullopt;
  const uint64_t fr = s.footer_rows_.value_or(0);
  const std::span<const uint8_t> footer = s.reference_.bytes().subspan((s.height_ - fr) * s.row_bytes_);
  const uint64_t rows = s.image_.rows() + fr;
  if (rows > std::numeric_limits<uint32_t>::max()) fatal("stitched image too tall");
  StitchedImage out;
  out.width = s.width_;
  out.height = static_cast<uint32_t>(rows);
  out.length = size_t{out.height} * s.row_bytes_;
  out.bytes = s.image_.take_joined(footer);
  s = StitchState(s.max_rows_);
  return out;
}

}  // namespace kv
