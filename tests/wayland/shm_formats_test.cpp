/*
 * Checks the conversions from Wayland shared-memory pixel formats to opaque BGRA, done by copy
 * into a second buffer or in place, along with which formats are recognised and how they rank.
 * Each case is one pixel of a format that encodes the same colour. The first test tiles that pixel
 * into padded rows, converts it both ways and expects every result to be bytes 0x56, 0x34, 0x12,
 * 0xff. The next tests check that in-place conversion reverses bottom-up rows without touching row
 * padding, and that an unrecognised format gets no conversion and no rank.
 */
#include "platform/wayland/shm_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kv {
namespace {

// One pixel of each format holding red 0x12, green 0x34, blue 0x56 (the
// 10-bit ones at full-scale equivalents), and garbage in the unused bits.
struct FormatCase {
  const char* name;
  uint32_t format;
  // Bytes in memory order; its size is the bytes per pixel (3 or 4), which sets the stride below
  // and whether in-place conversion is expected to succeed.
  std::vector<uint8_t> pixel;
};

std::vector<FormatCase> cases() {
  auto word = [](uint32_t v) {
    // Little-endian bytes of a 32-bit word, so 0x7f123456 is stored as 56 34 12 7f; the top byte
    // is left at values other than 0xff so the result shows that alpha is forced opaque.
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  // 10-bit values that scale to 0x12, 0x34, 0x56.
  const uint32_t r10 = 0x12 * 1023 / 255 + 1, g10 = 0x34 * 1023 / 255, b10 = 0x56 * 1023 / 255 + 1;
  return {
      {"XRGB8888", shm_format::kXrgb8888, word(0x7f123456)},
      {"ARGB8888", shm_format::kArgb8888, word(0x00123456)},
      {"XBGR8888", shm_format::kXbgr8888, word(0x33563412)},
      {"ABGR8888", shm_format::kAbgr8888, word(0x80563412)},
      {"XRGB2101010", shm_format::kXrgb2101010, word(0xc0000000 | r10 << 20 | g10 << 10 | b10)},
      {"XBGR2101010", shm_format::kXbgr2101010, word(0x40000000 | b10 << 20 | g10 << 10 | r10)},
      {"RGB888", shm_format::kRgb888, {0x56, 0x34, 0x12}},
      {"BGR888", shm_format::kBgr888, {0x12, 0x34, 0x56}},
  };
}

TEST(ShmFormats, EveryFormatBecomesOpaqueBgra) {
  for (const FormatCase& c : cases()) {
    const size_t bpp = c.pixel.size();
    // Three rows of two pixels, rows padded, the middle row's pixels
    // marked, copied bottom-up and top-down.
    const size_t stride = 2 * bpp + 5;
    // For a 4-byte format the stride is 2*4+5 = 13, leaving 5 bytes of 0xEE padding per row that
    // must not reach the output.
    std::vector<uint8_t> src(stride * 3, 0xEE);
    for (size_t y = 0; y < 3; ++y)
      for (size_t x = 0; x < 2; ++x) std::memcpy(&src[y * stride + x * bpp], c.pixel.data(), bpp);
    for (bool bottom_up : {false, true}) {
      std::vector<uint8_t> dst(2 * 4 * 3, 0);
      // The destination stride is 8 bytes, two 4-byte pixels, for 2 by 3 pixels. All six source
      // pixels are equal, so this checks values only; row order is checked in the next test.
      ASSERT_TRUE(copy_as_opaque_bgra(c.format, src.data(), stride, dst.data(), 8, 2, 3, bottom_up)) << c.name;
      for (size_t i = 0; i < 6; ++i) {
        const uint8_t* p = &dst[i * 4];
        EXPECT_EQ(p[0], 0x56) << c.name;
        EXPECT_EQ(p[1], 0x34) << c.name;
        EXPECT_EQ(p[2], 0x12) << c.name;
        EXPECT_EQ(p[3], 0xff) << c.name;
      }
    }
    // In place succeeds only for 4-byte formats: a 3-byte pixel has no room for a fourth byte.
    EXPECT_EQ(make_opaque_bgra_in_place(c.format, src.data(), stride, 2, 3, false), bpp == 4) << c.name;
    if (bpp == 4) EXPECT_EQ((std::vector<uint8_t>(src.begin(), src.begin() + 4)), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xff}));
    // Every format in the cases has a preference rank.
    EXPECT_TRUE(shm_format_preference(c.format)) << c.name;
  }
}

TEST(ShmFormats, InPlaceTurnsBottomUpRowsOver) {
  // Rows of one 4-byte pixel each: 0, 1, 2, 3 in blue; a padded stride.
  const size_t stride = 12;
  // Each row holds one 4-byte pixel followed by 8 bytes of 0xEE padding; the blue byte of each row
  // holds its index.
  std::vector<uint8_t> rows(stride * 4, 0xEE);
  for (uint8_t y = 0; y < 4; ++y) rows[y * stride] = y;
  ASSERT_TRUE(make_opaque_bgra_in_place(shm_format::kXrgb8888, rows.data(), stride, 1, 4, true));
  for (uint8_t y = 0; y < 4; ++y) {
    // Turned over, row y holds what row 3-y held, so 0, 1, 2, 3 reads 3, 2, 1, 0.
    EXPECT_EQ(rows[y * stride], 3 - y);
    EXPECT_EQ(rows[y * stride + 3], 0xff);
    EXPECT_EQ(rows[y * stride + 4], 0xEE) << "padding untouched";
  }
}

TEST(ShmFormats, UnknownFormatsAreRefusedAndPreferencePutsBgrxFirst) {
  // A format code that none of the conversions knows.
  const uint32_t nv12 = 0x3231564e;
  EXPECT_FALSE(source_format_of_shm(nv12));
  EXPECT_FALSE(shm_format_preference(nv12));
  std::vector<uint8_t> px(4);
  EXPECT_FALSE(make_opaque_bgra_in_place(nv12, px.data(), 4, 1, 1, false));
  // A lower rank is preferred, so this chain orders XRGB8888 ahead of XBGR8888, and ARGB8888 ahead
  // of XRGB2101010 ahead of RGB565.
  EXPECT_LT(*shm_format_preference(shm_format::kXrgb8888), *shm_format_preference(shm_format::kXbgr8888));
  EXPECT_LT(*shm_format_preference(shm_format::kArgb8888), *shm_format_preference(shm_format::kXrgb2101010));
  EXPECT_LT(*shm_format_preference(shm_format::kXrgb2101010), *shm_format_preference(shm_format::kRgb565));
}

}  // namespace
}  // namespace kv
