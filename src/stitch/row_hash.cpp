/*
 * Computes a hash of each row of 4-byte pixels and, when asked, a flag telling whether any pixel's
 * blue, green or red differs from the row's first pixel. Rows are read as little-endian 64-bit
 * words holding two pixels each. Each word is XORed into the hash, which is then multiplied by
 * kRowHashPrime; leftover bytes are folded in one at a time. scan_all sends groups of four rows
 * through scan_four and the rest through scan_one, and both end in scan_tail. scan_rows chooses
 * the texture or hash-only variant, and hash_rows and is_textured_row wrap it.
 */
#include "stitch/row_hash.h"

#include <bit>
#include <cstring>

#include "base/fatal.h"

namespace kv {
namespace {

inline uint64_t load_le64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  // Swapping on big-endian hosts makes a row give the same words, and so the same hash, on any
  // host.
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline uint32_t load_le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// Blue, green and red of both pixels of a little-endian word; alpha is the
// top byte of each pixel.
constexpr uint64_t kColourBits = 0x00FFFFFF00FFFFFFull;

// Both pixels of a word set to the row's first pixel, for the texture test.
inline uint64_t first_pixel_pair(const uint8_t* row) {
  // Alpha is masked off so that a padding byte never counts as a difference. The pixel is copied
  // into both halves so that one XOR tests two pixels.
  const uint64_t p = load_le32(row) & 0x00FFFFFFu;
  return p | (p << 32);
}

struct RowScan {
  uint64_t hash = kRowHashBasis;
  uint64_t difference = 0;  // non-zero once a pixel differs from the first
};

// The tail of one row after its whole words: the hash over single bytes and,
// when the row has a last lone pixel, its texture test.
template <bool kTexture>
inline void scan_tail(const uint8_t* row, size_t row_bytes, size_t words, uint64_t pattern, RowScan& s) {
  // Bytes after the last whole word are hashed singly. For rows of whole pixels that is at most
  // one 4-byte pixel.
  for (size_t i = words * 8; i < row_bytes; ++i) s.hash = (s.hash ^ row[i]) * kRowHashPrime;
  // Only an odd pixel count leaves a lone pixel. A 3-pixel row is 12 bytes: one word covers pixels
  // 0 and 1, and pixel 2 is tested here.
  if (kTexture && row_bytes % 8 == 4) s.difference |= (load_le32(row + words * 8) ^ pattern) & 0x00FFFFFFu;
}

template <bool kTexture>
void scan_one(const uint8_t* row, size_t row_bytes, RowScan& s) {
  const size_t words = row_bytes / 8;
  const uint64_t pattern = kTexture ? first_pixel_pair(row) : 0;
  for (size_t w = 0; w < words; ++w) {
    const uint64_t x = load_le64(row + 8 * w);
    s.hash = (s.hash ^ x) * kRowHashPrime;
    // Pixel 0 XORed with its own pattern gives 0, so only the other pixels can set the flag.
    if (kTexture) s.difference |= (x ^ pattern) & kColourBits;
  }
  scan_tail<kTexture>(row, row_bytes, words, pattern, s);
}

template <bool kTexture>
void scan_four(const uint8_t* r0, size_t row_bytes, size_t stride, RowScan* out) {
  const uint8_t* r1 = r0 + stride;
  const uint8_t* r2 = r1 + stride;
  const uint8_t* r3 = r2 + stride;
  const size_t words = row_bytes / 8;
  uint64_t h0 = kRowHashBasis, h1 = kRowHashBasis, h2 = kRowHashBasis, h3 = kRowHashBasis;
  uint64_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
  const uint64_t p0 = kTexture ? first_pixel_pair(r0) : 0, p1 = kTexture ? first_pixel_pair(r1) : 0,
                 p2 = kTexture ? first_pixel_pair(r2) : 0, p3 = kTexture ? first_pixel_pair(r3) : 0;
  // The four hash chains do not depend on each other, so one row's multiply need not wait for
  // another's.
  for (size_t w = 0; w < words; ++w) {
    const size_t at = 8 * w;
    const uint64_t x0 = load_le64(r0 + at), x1 = load_le64(r1 + at), x2 = load_le64(r2 + at),
                   x3 = load_le64(r3 + at);
    h0 = (h0 ^ x0) * kRowHashPrime;
    h1 = (h1 ^ x1) * kRowHashPrime;
    h2 = (h2 ^ x2) * kRowHashPrime;
    h3 = (h3 ^ x3) * kRowHashPrime;
    if (kTexture) {
      d0 |= (x0 ^ p0) & kColourBits;
      d1 |= (x1 ^ p1) & kColourBits;
      d2 |= (x2 ^ p2) & kColourBits;
      d3 |= (x3 ^ p3) & kColourBits;
    }
  }
  out[0] = {h0, d0}, out[1] = {h1, d1}, out[2] = {h2, d2}, out[3] = {h3, d3};
  scan_tail<kTexture>(r0, row_bytes, words, p0, out[0]);
  scan_tail<kTexture>(r1, row_bytes, words, p1, out[1]);
  scan_tail<kTexture>(r2, row_bytes, words, p2, out[2]);
  scan_tail<kTexture>(r3, row_bytes, words, p3, out[3]);
}

template <bool kTexture>
void scan_all(const uint8_t* rows, size_t row_bytes, size_t stride, size_t count, uint64_t* hashes,
              uint8_t* textured) {
  size_t r = 0;
  RowScan s[4];
  // With count 6, one scan_four call covers rows 0 to 3 and scan_one covers rows 4 and 5.
  for (; r + 4 <= count; r += 4) {
    scan_four<kTexture>(rows + r * stride, row_bytes, stride, s);
    for (size_t k = 0; k < 4; ++k) {
      hashes[r + k] = s[k].hash;
      if (kTexture) textured[r + k] = s[k].difference != 0;
    }
  }
  for (; r < count; ++r) {
    RowScan one;
    scan_one<kTexture>(rows + r * stride, row_bytes, one);
    hashes[r] = one.hash;
    if (kTexture) textured[r] = one.difference != 0;
  }
}

}  // namespace

void scan_rows(const uint8_t* rows, size_t row_bytes, size_t stride, size_t count, uint64_t* hashes,
               uint8_t* textured) {
  if (textured) {
    // The texture test compares whole 4-byte pixels, so a row width that cuts a pixel is refused.
    if (row_bytes % 4 != 0) fatal("texture test on rows of partial pixels");
    // A row without pixels has no first pixel to compare with.
    if (row_bytes == 0) {
      // This is the same hash a scan over no bytes would give.
      for (size_t r = 0; r < count; ++r) hashes[r] = kRowHashBasis, textured[r] = 0;
      return;
    }
    scan_all<true>(rows, row_bytes, stride, count, hashes, textured);
  } else {
    scan_all<false>(rows, row_bytes, stride, count, hashes, nullptr);
  }
}

std::vector<uint64_t> hash_rows(std::span<const uint8_t> bytes, size_t row_bytes) {
  // Integer division drops a trailing partial row: 10 bytes with row_bytes 4 give 2 hashes.
  if (row_bytes == 0) return {};
  std::vector<uint64_t> hashes(bytes.size() / row_bytes);
  scan_rows(bytes.data(), row_bytes, row_bytes, hashes.size(), hashes.data(), nullptr);
  return hashes;
}

bool is_textured_row(std::span<const uint8_t> row) {
  const size_t pixels = row.size() / 4;
  // A row needs at least two pixels to differ. Bytes beyond the last whole pixel are not scanned,
  // so a 10-byte span tests 2 pixels.
  if (pixels < 2) return false;
  uint64_t hash;
  uint8_t textured;
  scan_rows(row.data(), pixels * 4, pixels * 4, 1, &hash, &textured);
  return textured != 0;
}

}  // namespace kv
