/*
 * Turns premultiplied B,G,R,A rows into PNG scanline bytes and filters them. bgra_to_rgb_row drops
 * alpha and reports whether every pixel was opaque; bgra_to_rgba_row un-premultiplies through a
 * 256-by-256 table built on first use. filter_png_row tries None, Sub, Up and Paeth over the
 * converted row and the row above, and keeps the one with the smallest signed-byte magnitude after
 * a leading type byte. On x86 the byte loops run 16 bytes at a time, each ending in a scalar loop
 * for the bytes left over.
 */
#include "image/png_rows.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KV_X86 1
#endif

namespace kv {
namespace {

// unpremultiplied[a][p]: the straight colour for premultiplied colour p at
// alpha a, rounded to nearest; premultiplying it again, rounded to nearest,
// gives p back.
struct UnpremultiplyTable {
  // Row 0 stays zero; bgra_to_rgba_row never reads it, because it handles alpha 0 on its own.
  std::array<std::array<uint8_t, 256>, 256> value{};
  UnpremultiplyTable() {
    for (unsigned a = 1; a < 256; ++a)
      for (unsigned p = 0; p < 256; ++p) value[a][p] = static_cast<uint8_t>(std::min(255u, (p * 255 + a / 2) / a));
  }
};

const UnpremultiplyTable& unpremultiply_table() {
  // Built once on first use; concurrent first calls are serialised by the rules for function-local
  // statics.
  static const UnpremultiplyTable table;
  return table;
}

inline uint8_t paeth_predictor(int a, int b, int c) {
  // These are the distances from p = a + b - c to a, b and c: |p - a| = |b - c|, |p - b| = |a -
  // c|, |p - c| = |a + b - 2c|. Ties go to a, then b.
  const int pa = b > c ? b - c : c - b;
  const int pb = a > c ? a - c : c - a;
  const int pc = a + b - 2 * c > 0 ? a + b - 2 * c : 2 * c - a - b;
  return static_cast<uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

// The sum of the bytes taken as signed values, in magnitude: the usual
// measure of how well a filtered row will compress.
uint64_t magnitude(const uint8_t* p, size_t n) {
  uint64_t s = 0;
  size_t i = 0;
#ifdef KV_X86
  __m128i acc = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // min(v, -v) as unsigned bytes is |v| with v read as signed, and 128 counts as 128;
    // _mm_sad_epu8 sums each 8-byte half into a 64-bit lane.
    acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
  }
  s = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) + static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; ++i) s += p[i] < 128 ? p[i] : 256 - p[i];
  return s;
}

void filter_sub(const uint8_t* cur, size_t n, unsigned bpp, uint8_t* out) {
  // The first pixel has nothing to its left, so its bytes pass through unchanged.
  for (size_t i = 0; i < bpp; ++i) out[i] = cur[i];
  size_t i = bpp;
#ifdef KV_X86
  // Only cur is read, never out, so 16 lanes can be subtracted at once with no dependency between
  // them.
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, a));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - cur[i - bpp]);
}

void filter_up(const uint8_t* cur, const uint8_t* prev, size_t n, uint8_t* out) {
  size_t i = 0;
#ifdef KV_X86
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, b));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
}

#ifdef KV_X86
inline __m128i abs_epi16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// The Paeth predictions of 8 bytes, as 16-bit lanes.
inline __m128i paeth8(__m128i a, __m128i b, __m128i c) {
  // The differences span -255 to 510, so the bytes are widened and compared in 16-bit lanes.
  const __m128i pa = abs_epi16(_mm_sub_epi16(b, c));
  const __m128i pb = abs_epi16(_mm_sub_epi16(a, c));
  const __m128i pc = abs_epi16(_mm_add_epi16(_mm_sub_epi16(a, c), _mm_sub_epi16(b, c)));
  // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
  const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i use_c = _mm_cmpgt_epi16(pb, pc);
  const __m128i b_or_c = _mm_or_si128(_mm_and_si128(use_c, c), _mm_andnot_si128(use_c, b));
  return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}
#endif

void filter_paeth(const uint8_t* cur, const uint8_t* prev, size_t n, unsigned bpp, uint8_t* out) {
  // Left of the first pixel a and c are 0, so the prediction is b.
  for (size_t i = 0; i < bpp; ++i) out[i] = static_cast<uint8_t>(cur[i] - prev[i]);
  size_t i = bpp;
#ifdef KV_X86
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bpp));
    const __m128i lo = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
    const __m128i hi = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(x, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(cur[i] - paeth_predictor(cur[i - bpp], prev[i], prev[i - bpp]));
}

bool bgra_to_rgb_scalar(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint8_t alpha = 255;
  for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    alpha &= in[3];
  }
  return alpha == 255;
}

#ifdef KV_X86
// Four pixels at a time: one byte shuffle each, stored 16 bytes wide with
// the next store overwriting the 4 spare bytes.
__attribute__((target("ssse3"))) bool bgra_to_rgb_ssse3(const uint8_t* in, uint8_t* out, uint32_t width) {
  // The indices pick bytes 2,1,0 of each pixel for R,G,B; the last four are -1, which the shuffle
  // turns into zeros.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  __m128i alpha = _mm_set1_epi8(-1);
  uint32_t x = 0;
  // The last group of four is left to the scalar loop: its wide store would
  // run past the row.
  for (; x + 8 <= width; x += 4, in += 16, out += 12) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    alpha = _mm_and_si128(alpha, v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, order));
  }
  const __m128i alpha_bytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
  // Only byte 3 of each 32-bit lane, the alpha, survives the mask; the colour bytes are zero on
  // both sides of the compare, so they always match.
  const bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(alpha, alpha_bytes), alpha_bytes)) == 0xffff;
  // For width 10 the vector loop runs only at x = 0, because 4 + 8 > 10. The scalar loop then
  // converts the last 6 pixels, and its own alpha check is ANDed in.
  return bgra_to_rgb_scalar(in, out, width - x) && opaque;
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

}  // namespace

bool bgra_to_rgb_row(const uint8_t* in, uint8_t* out, uint32_t width) {
#ifdef KV_X86
  // The whole row is converted even when a pixel is not opaque; the result only reports it.
  if (has_ssse3()) return bgra_to_rgb_ssse3(in, out, width);
#endif
  return bgra_to_rgb_scalar(in, out, width);
}

void bgra_to_rgba_row(const uint8_t* in, uint8_t* out, uint32_t width) {
  const auto& t = unpremultiply_table().value;
  for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
    const uint8_t a = in[3];
    out[3] = a;
    if (a == 255) {
      // Opaque and fully transparent pixels skip the table; alpha 0 writes zero colour.
      out[0] = in[2], out[1] = in[1], out[2] = in[0];
    } else if (a == 0) {
      out[0] = out[1] = out[2] = 0;
    } else {
      out[0] = t[a][in[2]], out[1] = t[a][in[1]], out[2] = t[a][in[0]];
    }
  }
}

void filter_png_row(const uint8_t* cur, const uint8_t* prev, size_t n, unsigned bpp, uint8_t* out,
                    uint8_t* scratch) {
  // scratch must hold 3n bytes, for Sub, Up and Paeth at offsets 0, n and 2n; out must hold n + 1.
  uint8_t* sub = scratch;
  filter_sub(cur, n, bpp, sub);
  if (!prev) {
    // The first row: Up is None and Paeth is Sub.
    const bool use_sub = magnitude(sub, n) < magnitude(cur, n);
    out[0] = use_sub ? 1 : 0;
    std::memcpy(out + 1, use_sub ? sub : cur, n);
    return;
  }
  uint8_t* up = scratch + n;
  uint8_t* paeth = scratch + 2 * n;
  filter_up(cur, prev, n, up);
  filter_paeth(cur, prev, n, bpp, paeth);
  const uint8_t* candidates[4] = {cur, sub, up, paeth};
  // These are the PNG filter type codes; Average (3) is not tried.
  const uint8_t types[4] = {0, 1, 2, 4};
  unsigned best = 0;
  uint64_t best_sum = magnitude(cur, n);
  for (unsigned k = 1; k < 4; ++k) {
    const uint64_t s = magnitude(candidates[k], n);
    // The strict less-than keeps the earliest candidate on ties, so None wins over Sub, Sub over
    // Up, and so on.
    if (s < best_sum) best_sum = s, best = k;
  }
  out[0] = types[best];
  std::memcpy(out + 1, candidates[best], n);
}

}  // namespace kv
