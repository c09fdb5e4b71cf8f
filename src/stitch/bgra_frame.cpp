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

// Four pixels as little-endian words. Written with the compilers' vector
// extension so that the loops below run four pixels per instruction at
// every optimisation level.
typedef uint32_t Pixels4 __attribute__((vector_size(16)));

inline Pixels4 load4(const uint8_t* p) {
  Pixels4 v;
  std::memcpy(&v, p, 16);
  return v;
}
inline void store4(uint8_t* p, Pixels4 v) { std::memcpy(p, &v, 16); }

// B,G,R,A with the same channel order: copy and set every alpha byte.
void copy_opaque(const uint8_t* src, uint8_t* dst, size_t pixels) {
  size_t x = 0;
  for (; x + 4 <= pixels; x += 4) store4(dst + 4 * x, load4(src + 4 * x) | 0xFF000000u);
  for (; x < pixels; ++x) {
    uint32_t p;
    std::memcpy(&p, src + 4 * x, 4);
    p |= 0xFF000000u;
    std::memcpy(dst + 4 * x, &p, 4);
  }
}

// Any other channel order: the same shifts for every pixel.
inline uint32_t reorder(uint32_t p, unsigned bs, unsigned gs, unsigned rs) {
  return ((p >> bs) & 0xFFu) | (((p >> gs) & 0xFFu) << 8) | (((p >> rs) & 0xFFu) << 16) | 0xFF000000u;
}

void shuffle_opaque(const uint8_t* src, uint8_t* dst, size_t pixels, const PixelBuffer& pb) {
  const unsigned bs = 8u * pb.blue_offset, gs = 8u * pb.green_offset, rs = 8u * pb.red_offset;
  size_t x = 0;
  for (; x + 4 <= pixels; x += 4) {
    const Pixels4 p = load4(src + 4 * x);
    store4(dst + 4 * x, ((p >> bs) & 0xFFu) | (((p >> gs) & 0xFFu) << 8) | (((p >> rs) & 0xFFu) << 16) | 0xFF000000u);
  }
  for (; x < pixels; ++x) {
    uint32_t p;
    std::memcpy(&p, src + 4 * x, 4);
    p = reorder(p, bs, gs, rs);
    std::memcpy(dst + 4 * x, &p, 4);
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
        copy_opaque(src + r * pb.bytes_per_row, dst + r * row_bytes, w);
      else
        shuffle_opaque(src + r * pb.bytes_per_row, dst + r * row_bytes, w, pb);
    }
    scan_rows(dst + first * row_bytes, row_bytes, row_bytes, n, f.hashes_.data() + first,
              f.textured_.data() + first);
  }
  return f;
}

}  // namespace kv
