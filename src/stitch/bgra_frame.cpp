#include "stitch/bgra_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "base/fatal.h"
#include "stitch/row_hash.h"

namespace kv {
namespace {

// Rows converted per step: a block small enough (4 rows of a 2880-pixel
// frame are 46 KB) to be hashed while it is still in the cache.
constexpr size_t kBlockRows = 4;

static_assert(std::endian::native == std::endian::little, "frames are converted as little-endian pixel words");

// B,G,R,A with the same channel order: copy and set every alpha byte.
void copy_opaque(const uint8_t* src, uint8_t* dst, size_t row_bytes) {
  constexpr uint64_t kAlpha2 = 0xFF000000FF000000ull;
  size_t i = 0;
  for (; i + 16 <= row_bytes; i += 16) {
    uint64_t a, b;
    std::memcpy(&a, src + i, 8);
    std::memcpy(&b, src + i + 8, 8);
    a |= kAlpha2, b |= kAlpha2;
    std::memcpy(dst + i, &a, 8);
    std::memcpy(dst + i + 8, &b, 8);
  }
  for (; i < row_bytes; i += 4) {
    uint32_t p;
    std::memcpy(&p, src + i, 4);
    p |= 0xFF000000u;
    std::memcpy(dst + i, &p, 4);
  }
}

// Any other channel order: pick the three colour bytes of each pixel.
void shuffle_opaque(const uint8_t* src, uint8_t* dst, size_t pixels, const PixelBuffer& pb) {
  for (size_t x = 0; x < pixels; ++x, src += 4, dst += 4) {
    dst[0] = src[pb.blue_offset];
    dst[1] = src[pb.green_offset];
    dst[2] = src[pb.red_offset];
    dst[3] = 255;
  }
}

}  // namespace

BgraFrame BgraFrame::from_rows(FrameBytes bytes, uint32_t width, uint32_t height) {
  BgraFrame f;
  f.bytes_ = std::move(bytes);
  f.width_ = width;
  f.height_ = height;
  const size_t rb = f.row_bytes();
  const size_t rows = rb == 0 ? 0 : f.bytes_.size() / rb;
  f.hashes_.resize(rows);
  f.textured_.resize(rows);
  scan_rows(f.bytes_.data(), rb, rb, rows, f.hashes_.data(), f.textured_.data());
  return f;
}

BgraFrame frame_to_bgra_rows(const PixelBuffer& pb, BgraFrame&& storage) {
  const uint64_t w = pb.width, h = pb.height;
  if (w == 0 || h == 0 || !pb.bytes) fatal("frame without pixels");
  if (w > std::numeric_limits<uint32_t>::max() || h > std::numeric_limits<uint32_t>::max())
    fatal("frame too large");
  if (pb.red_offset > 3 || pb.green_offset > 3 || pb.blue_offset > 3) fatal("channel offset outside the pixel");
  const size_t row_bytes = w * 4;
  if (h > std::numeric_limits<size_t>::max() / row_bytes) fatal("frame size overflows");
  if ((h - 1) > (std::numeric_limits<size_t>::max() - row_bytes) / std::max<uint64_t>(pb.bytes_per_row, 1) ||
      (h - 1) * pb.bytes_per_row + row_bytes > pb.length)
    fatal("pixel read beyond the buffer");

  BgraFrame f = std::move(storage);
  f.width_ = static_cast<uint32_t>(w);
  f.height_ = static_cast<uint32_t>(h);
  // resize() keeps a reused buffer of the same size as it is.
  f.bytes_.resize(row_bytes * h);
  f.hashes_.resize(h);
  f.textured_.resize(h);

  const bool same_order = pb.red_offset == 2 && pb.green_offset == 1 && pb.blue_offset == 0;
  const uint8_t* src = pb.bytes.get();
  uint8_t* dst = f.bytes_.data();
  for (size_t first = 0; first < h; first += kBlockRows) {
    const size_t n = std::min<size_t>(kBlockRows, h - first);
    for (size_t r = first; r < first + n; ++r) {
      if (same_order)
        copy_opaque(src + r * pb.bytes_per_row, dst + r * row_bytes, row_bytes);
      else
        shuffle_opaque(src + r * pb.bytes_per_row, dst + r * row_bytes, w, pb);
    }
    scan_rows(dst + first * row_bytes, row_bytes, row_bytes, n, f.hashes_.data() + first,
              f.textured_.data() + first);
  }
  return f;
}

}  // namespace kv
