#include "stitch/stitch_state.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/fatal.h"

namespace kv {
namespace {

// A frame that differs from a placed frame before it in at most this share
// of its rows, and fits nowhere else, shows the same place with something
// small changed in it.
constexpr double kSmallChangeShare = 0.15;

uint64_t rows_that_differ(std::span<const uint64_t> a, std::span<const uint64_t> b) {
  uint64_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace

uint64_t StitchState::captured_rows() const {
  if (row_bytes_ == 0) return 0;
  return image_.rows() + footer_rows_.value_or(0);
}

std::span<const uint8_t> StitchState::footer_bytes() const {
  if (row_bytes_ == 0) return {};
  if (!reference_placed_) return placed_footer_;
  const uint64_t fr = footer_rows_.value_or(0);
  return reference_.bytes().subspan((height_ - fr) * row_bytes_);
}

void store_reference_frame(StitchState& s, BgraFrame&& frame, std::optional<int64_t> top) {
  // The last placed frame's footer is what finishing appends: keep it when
  // a frame that was not placed takes its place.
  if (s.reference_placed_ && !top) {
    const std::span<const uint8_t> footer = s.footer_bytes();
    s.placed_footer_.assign(footer.begin(), footer.end());
  }
  s.recycle(std::move(s.reference_));
  s.reference_ = std::move(frame);
  s.reference_placed_ = top.has_value();
  if (top) s.reference_top_ = *top;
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
    s.index_.append(frame.hashes());
    s.reference_ = std::move(frame);
    s.reference_placed_ = true;
    s.reference_top_ = 0;
    s.lost_ = false;
    return O::FirstFrame;
  }

  if (frame.width() != s.width_ || frame.height() != s.height_ ||
      frame.bytes().size() != s.row_bytes_ * s.height_) {
    s.recycle(std::move(frame));
    return O::SizeChanged;
  }
  if (s.captured_rows() >= s.max_rows_) {
    s.recycle(std::move(frame));
    return O::HeightLimit;
  }

  const std::span<const uint64_t> now = frame.hashes();
  const std::span<const uint64_t> ref = s.reference_.hashes();
  if (std::equal(now.begin(), now.end(), ref.begin(), ref.end())) {
    s.recycle(std::move(frame));
    return s.lost_ ? O::TooFast : O::NothingNew;
  }

  FrameMatch& m = s.last_match_;
  while (m.header < h && now[m.header] == ref[m.header]) ++m.header;
  while (m.suffix < h && now[h - 1 - m.suffix] == ref[h - 1 - m.suffix]) ++m.suffix;

  // Until the content is first seen to move, the header and footer are this
  // frame's guess; the image still holds the first frame whole, its footer
  // rows left out of the matching.
  const uint64_t fr = s.footer_rows_.value_or(std::min<uint64_t>(m.suffix, h / 3));
  const uint64_t hd = m.header;
  const uint64_t band_end = h - fr;
  m.band_end = band_end;
  const uint64_t image_end = s.footer_rows_ ? s.image_.rows() : s.image_.rows() - fr;
  const uint64_t image_begin = std::min(s.header_rows_.value_or(hd), image_end);

  // Where the frame fits in the image.
  std::optional<Placement> chosen;
  if (band_end > hd + 4) {
    const auto begin = static_cast<uint32_t>(hd), end = static_cast<uint32_t>(band_end);
    std::span<const Placement> found =
        s.search_.find(s.index_, image_begin, image_end, now, frame.textured(), begin, end);
    m.textured = s.search_.textured_rows();
    std::vector<const Placement*> fitting, near;
    // Near: it overlaps the frame before, where that frame was placed.
    const uint64_t band = band_end - hd;
    const int64_t reach = static_cast<int64_t>(band - min_overlap_rows(band));
    for (const Placement& p : found) {
      if (!placement_fits(p, band)) continue;
      fitting.push_back(&p);
      if (s.reference_placed_ && std::abs(p.top - s.reference_top_) <= reach) near.push_back(&p);
    }
    m.fitting = fitting.size();
    if (fitting.size() == 1)
      chosen = *fitting[0];
    else if (near.size() == 1)
      chosen = *near[0];
  }

  if (!chosen) {
    // The same place with something small changed in it (a caret, an
    // animation): still placed, nothing to add.
    if (s.reference_placed_ &&
        static_cast<double>(rows_that_differ(now, ref)) <= kSmallChangeShare * static_cast<double>(h)) {
      const int64_t top = s.reference_top_;
      store_reference_frame(s, std::move(frame), top);
      return s.lost_ ? O::TooFast : O::NothingNew;
    }
    // Not placed. A frame with too little texture to tell says nothing of
    // where the content is; one with texture that fits nowhere may have
    // skipped rows.
    if (m.textured >= kMinVotes) s.lost_ = true;
    store_reference_frame(s, std::move(frame), std::nullopt);
    return s.lost_ ? O::TooFast : O::NothingNew;
  }

  m.placed = true;
  m.at = *chosen;
  const int64_t top = chosen->top;
  // The first move fixes the footer and the header, and the first frame's
  // footer rows leave the image.
  if (!s.footer_rows_ && top != 0) {
    s.footer_rows_ = fr;
    s.header_rows_ = std::min<uint64_t>(hd, h / 3);
    s.image_.truncate(image_end);
    s.index_.truncate(image_end);
  }

  // The band's rows beyond the image's end, just above the footer.
  uint64_t reveal = 0;
  const int64_t beyond = top + static_cast<int64_t>(band_end) - static_cast<int64_t>(s.image_.rows());
  if (s.footer_rows_ && beyond > 0) reveal = static_cast<uint64_t>(beyond);
  const uint64_t rows = s.image_.rows() + s.footer_rows_.value_or(0);
  const uint64_t n = std::min<uint64_t>(reveal, s.max_rows_ - rows);
  if (n > 0) {
    const auto first = static_cast<uint32_t>(band_end - reveal);
    s.image_.append(frame.row(first), n);
    s.index_.append(now.subspan(first, n));
  }
  s.lost_ = false;
  store_reference_frame(s, std::move(frame), top);
  if (n < reveal) return O::HeightLimit;
  return n > 0 ? O::Appended : O::NothingNew;
}

ScrollFrameOutcome stitch_pixel_buffer(StitchState& s, const PixelBuffer& pixels) {
  if (s.row_bytes_ != 0 && (pixels.width != s.width_ || pixels.height != s.height_))
    return ScrollFrameOutcome::SizeChanged;
  return stitch_scroll_frame(s, frame_to_bgra_rows(pixels, std::move(s.spare_)));
}

std::optional<StitchedImage> take_stitched_image(StitchState& s) {
  if (s.row_bytes_ == 0) return std::nullopt;
  const uint64_t fr = s.footer_rows_.value_or(0);
  const std::span<const uint8_t> footer = s.footer_bytes();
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
