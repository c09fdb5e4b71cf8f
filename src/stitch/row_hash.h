// Row hashes and the texture test: how the stitcher tells rows apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// FNV-1a 64-bit offset basis and prime.
inline constexpr uint64_t kRowHashBasis = 0xcbf29ce484222325ull;
inline constexpr uint64_t kRowHashPrime = 0x100000001b3ull;

// One hash per full row of `row_bytes` bytes; a shorter remainder is
// ignored, and a `row_bytes` of 0 gives no hashes. Each hash is FNV-1a taken
// over the row's whole 8-byte words read little-endian, then over its 0 to 7
// bytes left: h = (h xor word) * prime, then h = (h xor byte) * prime, all
// modulo 2^64. (Its values differ from byte-wise FNV-1a.)
std::vector<uint64_t> hash_rows(std::span<const uint8_t> bytes, size_t row_bytes);

// True when some pixel's blue, green or red byte differs from the row's first
// pixel's. Alpha is ignored; a row of one colour or of one pixel is not
// textured. A trailing partial pixel is ignored.
bool is_textured_row(std::span<const uint8_t> row);

// The work of hash_rows and is_textured_row for `count` rows of `row_bytes`
// bytes that start `stride` bytes apart, in one pass over the bytes, four
// rows at a time (four independent multiply chains keep the core busy).
// Writes hashes[0, count); writes textured[0, count) as 0 or 1 unless
// `textured` is null, which needs `row_bytes` to be a multiple of 4.
void scan_rows(const uint8_t* rows, size_t row_bytes, size_t stride, size_t count, uint64_t* hashes,
               uint8_t* textured);

}  // namespace kv
