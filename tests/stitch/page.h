// Ground truth for stitching tests: a tall page of rows seen through a window
// with a fixed header and footer, and the pixel buffers a capture of the
// window would give.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "image/pixel_buffer.h"
#include "stitch/bgra_frame.h"
#include "stitch/stitch_state.h"

namespace kv::testing {

using Row = std::vector<uint8_t>;

// A row of `width` opaque pixels, distinct for each (n, kind) with n below
// 2^16: its first pixel holds n and kind, its second pixel (if any) differs
// from the first so that the row is textured, and the rest is noise.
inline Row distinct_row(uint32_t width, uint32_t n, uint8_t kind) {
  Row row(size_t{width} * 4);
  uint64_t s = (uint64_t{n} << 8 | kind) * 0x9E3779B97F4A7C15ull + 1;
  for (uint32_t x = 0; x < width; ++x) {
    s ^= s >> 29, s *= 0xBF58476D1CE4E5B9ull, s ^= s >> 32;
    row[4 * x + 0] = static_cast<uint8_t>(s);
    row[4 * x + 1] = static_cast<uint8_t>(s >> 8);
    row[4 * x + 2] = static_cast<uint8_t>(s >> 16);
    row[4 * x + 3] = 255;
  }
  row[0] = static_cast<uint8_t>(n), row[1] = static_cast<uint8_t>(n >> 8), row[2] = static_cast<uint8_t>(n >> 16 ^ kind);
  if (width >= 2) row[4] = static_cast<uint8_t>(~row[0]);
  return row;
}

// A row of one colour.
inline Row blank_row(uint32_t width, uint8_t shade = 250) {
  Row row(size_t{width} * 4, shade);
  for (uint32_t x = 0; x < width; ++x) row[4 * x + 3] = 255;
  return row;
}

enum RowKind : uint8_t { kContent = 0, kHeader = 1, kFooter = 2, kOther = 3 };

// A page and the window that shows `band` of its rows between a header and
// a footer.
struct Window {
  uint32_t width = 7;
  uint32_t header = 3;
  uint32_t band = 30;
  uint32_t footer = 2;
  std::vector<Row> page;

  uint32_t height() const { return header + band + footer; }

  // Page rows 0 .. rows - 1, each distinct.
  void fill_distinct(uint32_t rows) {
    page.clear();
    for (uint32_t n = 0; n < rows; ++n) page.push_back(distinct_row(width, n, kContent));
  }

  // The window's rows with page row `pos` at the top of the band.
  std::vector<Row> rows_at(uint32_t pos) const {
    std::vector<Row> rows;
    for (uint32_t i = 0; i < header; ++i) rows.push_back(distinct_row(width, i, kHeader));
    for (uint32_t i = 0; i < band; ++i) rows.push_back(page.at(pos + i));
    for (uint32_t i = 0; i < footer; ++i) rows.push_back(distinct_row(width, i, kFooter));
    return rows;
  }

  // What the whole stitch should give after the band has shown page rows
  // begin .. end - 1: the header once, those rows, the footer once.
  std::vector<Row> expected(uint32_t end, uint32_t begin = 0) const {
    std::vector<Row> rows = rows_at(0);
    rows.resize(header);
    for (uint32_t n = begin; n < end; ++n) rows.push_back(page.at(n));
    for (uint32_t i = 0; i < footer; ++i) rows.push_back(distinct_row(width, i, kFooter));
    return rows;
  }
};

inline std::vector<uint8_t> join(const std::vector<Row>& rows) {
  std::vector<uint8_t> out;
  for (const Row& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

inline FrameBytes frame_bytes(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

inline BgraFrame frame_of(const std::vector<Row>& rows) {
  const auto width = static_cast<uint32_t>(rows.empty() ? 0 : rows[0].size() / 4);
  return BgraFrame::from_rows(frame_bytes(join(rows)), width, static_cast<uint32_t>(rows.size()));
}

// How a capture lays out its pixels.
struct Layout {
  uint8_t red = 2, green = 1, blue = 0;  // channel offsets
  size_t padding = 0;                    // bytes after each row
  uint8_t fourth = 0;                    // the byte that is neither colour
};

// The pixels a capture of `rows` (B,G,R,A, opaque) would give in `layout`.
inline PixelBuffer pixels_of(const std::vector<Row>& rows, Layout layout = {}) {
  PixelBuffer pb;
  pb.width = rows.empty() ? 0 : rows[0].size() / 4;
  pb.height = rows.size();
  pb.bytes_per_row = pb.width * 4 + layout.padding;
  pb.length = pb.height == 0 ? 0 : (pb.height - 1) * pb.bytes_per_row + pb.width * 4;
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[std::max<size_t>(pb.length, 1)]);
  std::memset(bytes.get(), 0xA5, pb.length);
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < pb.width; ++x) {
      uint8_t* px = bytes.get() + y * pb.bytes_per_row + 4 * x;
      const uint8_t* bgra = rows[y].data() + 4 * x;
      for (int k = 0; k < 4; ++k) px[k] = layout.fourth;
      px[layout.blue] = bgra[0], px[layout.green] = bgra[1], px[layout.red] = bgra[2];
    }
  }
  pb.bytes = std::move(bytes);
  pb.red_offset = layout.red, pb.green_offset = layout.green, pb.blue_offset = layout.blue;
  return pb;
}

// The image that finishing would make, as rows.
inline std::vector<Row> finish_rows(StitchState& state) {
  std::vector<Row> rows;
  auto image = take_stitched_image(state);
  if (!image) return rows;
  const size_t rb = size_t{image->width} * 4;
  for (uint32_t y = 0; y < image->height; ++y)
    rows.emplace_back(image->bytes.get() + y * rb, image->bytes.get() + (y + 1) * rb);
  return rows;
}

// The stitched image must continue the reference frame: its last row is the
// reference's last row above the footer. Holds until the row limit cuts an
// append short.
inline bool continues_reference(const StitchState& s) {
  if (s.row_bytes() == 0 || s.stitched_rows() == 0) return s.row_bytes() == 0;
  const uint64_t last_band_row = s.height() - s.footer_rows().value_or(0) - 1;
  return std::memcmp(s.stitched_row(s.stitched_rows() - 1), s.reference_frame().row(static_cast<uint32_t>(last_band_row)),
                     s.row_bytes()) == 0;
}

}  // namespace kv::testing
