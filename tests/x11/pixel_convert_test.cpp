/*
 * Tests PixelConverter, which make builds from a SourcePixelFormat holding the server's red, green
 * and blue masks, bits per pixel, scanline pad and byte order; make returns nothing for layouts it
 * refuses. A converter reports source_stride, the padded length of a source row, and
 * copy_rows_opaque turns rows into BGRA with alpha 255, scaling each colour field to 8 bits. The
 * tests cover which layouts are accepted, row padding, hand-built pixels of each layout (also
 * converted in place), the rounding of every field width from 1 to 16 bits, and fill_opaque_black.
 */
#include "platform/x11/pixel_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

// The parameters come in a different order from the aggregate's fields, where the scanline pad
// precedes msb_first. The defaults give 32-bit little-endian pixels in rows padded to 32 bits.
SourcePixelFormat format(uint32_t red, uint32_t green, uint32_t blue, uint8_t bits_per_pixel = 32,
                         bool msb_first = false, uint8_t scanline_pad = 32) {
  return {red, green, blue, bits_per_pixel, scanline_pad, msb_first};
}

TEST(PixelConvert, ReadableFormats) {
  struct Case {
    const char* what;
    SourcePixelFormat f;
    bool want;
  } cases[] = {
      {"x,r,g,b", format(0xff0000, 0xff00, 0xff), true},
      {"b,g,r, big-endian server", format(0xff, 0xff00, 0xff0000, 32, true), true},
      {"colours in the top three bytes", format(0xff000000, 0xff0000, 0xff00), true},
      {"8 bits, off byte boundaries", format(0x3fc00, 0x3fc0000, 0xff), true},
      {"10 bits per colour", format(0x3ff00000, 0xffc00, 0x3ff), true},
      {"5-6-5 in 16 bits", format(0xf800, 0x7e0, 0x1f, 16), true},
      {"5-5-5 in 16 bits", format(0x7c00, 0x3e0, 0x1f, 16), true},
      {"3-3-2 in 8 bits", format(0x7, 0x38, 0xc0, 8), true},
      {"8-8-8 in 24 bits", format(0xff0000, 0xff00, 0xff, 24), true},
      {"16 bits for one colour", format(0xffff, 0xff0000, 0xff000000), true},
      {"17 bits for one colour", format(0x1ffff, 0x1fe0000, 0xfe000000), false},
      {"overlapping", format(0xff0000, 0xff0000, 0xff), false},
      {"no blue", format(0xff0000, 0xff00, 0), false},
      {"a colour in two runs", format(0xf0f000, 0xf00, 0xff), false},
      {"a colour beyond the 16-bit pixel", format(0xff0000, 0xff00, 0xff, 16), false},
      {"12-bit pixels", format(0xf00, 0xf0, 0xf, 12), false},
      {"4-bit pixels", format(0x4, 0x2, 0x1, 4), false},
      {"rows padded to 12 bits", format(0xff0000, 0xff00, 0xff, 32, false, 12), false},
  };
  // Going by the cases, a field may sit off byte boundaries and may be 16 bits wide but not 17.
  // Masks that overlap, are empty, are split into two runs, or reach past the pixel are refused,
  // as are 12- and 4-bit pixels and a 12-bit row pad.
  for (const auto& c : cases) EXPECT_EQ(PixelConverter::make(c.f).has_value(), c.want) << c.what;
}

TEST(PixelConvert, SourceRowsArePaddedToTheScanlinePad) {
  struct Case {
    SourcePixelFormat f;
    size_t width, want;
  } cases[] = {
      {format(0xff0000, 0xff00, 0xff), 3, 12},
      {format(0xf800, 0x7e0, 0x1f, 16), 3, 8},
      {format(0xf800, 0x7e0, 0x1f, 16, false, 16), 3, 6},
      {format(0xff0000, 0xff00, 0xff, 24), 3, 12},
      {format(0xff0000, 0xff00, 0xff, 24), 4, 12},
      {format(0x7, 0x38, 0xc0, 8), 5, 8},
      {format(0x7, 0x38, 0xc0, 8, false, 64), 5, 8},
      {format(0x7, 0x38, 0xc0, 8, false, 64), 9, 16},
  };
  // 16-bit pixels: 3 take 6 bytes, which a 32-bit pad rounds up to 8 and a 16-bit pad leaves at 6.
  // 24-bit pixels take 3 bytes, so 9 bytes round to 12 and 12 stay 12. With a 64-bit pad, 5
  // one-byte pixels round to 8 and 9 round to 16.
  for (const auto& c : cases)
    EXPECT_EQ(PixelConverter::make(c.f)->source_stride(c.width), c.want)
        << int{c.f.bits_per_pixel} << " bits, pad " << int{c.f.scanline_pad} << ", width " << c.width;
}

// Expected colour of one pixel in 8-bit levels; the test lays these out as BGRA bytes.
struct Rgb {
  uint8_t r, g, b;
};

// Known pixels of every layout, two rows each, the source rows padded
// (0xee) as the server pads them and the destination rows 4 bytes wider
// than the pixels (0xcc, which must stay).
TEST(PixelConvert, KnownPixelsOfEveryLayoutBecomeOpaqueBgra) {
  const std::vector<Rgb> counting{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  const std::vector<Rgb> counting3{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
  // 5-6-5: white, black, red; green, (16, 32, 16), (1, 5, 30).
  const std::vector<Rgb> six_bit_green{{255, 255, 255}, {0, 0, 0}, {255, 0, 0},
                                       {0, 255, 0},     {132, 130, 132}, {8, 20, 247}};
  // Unused bits are set in some pixels (0x7f, 0x80, 0xc0) and must not reach any colour or the
  // alpha. Fields of under 8 bits scale to v * 255 / max rounded. For example, 5-6-5 0x8410 holds
  // 16, 32, 16, which gives 16 * 255 / 31 = 131.6, so 132, then 32 * 255 / 63 = 129.5, so 130,
  // then 132. In 3-3-2, 0x4b holds red 3, green 1 and blue 1, giving 109, 36 and 85.
  struct Case {
    const char* what;
    SourcePixelFormat f;
    size_t width;
    size_t src_stride;
    Bytes src;
    std::vector<Rgb> want;  // width x 2, row by row
  } cases[] = {
      {"x,r,g,b words, little-endian (the usual)", format(0xff0000, 0xff00, 0xff), 2, 12,
       {3, 2, 1, 0, 6, 5, 4, 0x7f, 0xee, 0xee, 0xee, 0xee, 9, 8, 7, 0, 12, 11, 10, 0, 0xee, 0xee, 0xee, 0xee},
       counting},
      {"x,r,g,b words, big-endian", format(0xff0000, 0xff00, 0xff, 32, true), 2, 12,
       {0, 1, 2, 3, 0x7f, 4, 5, 6, 0xee, 0xee, 0xee, 0xee, 0, 7, 8, 9, 0, 10, 11, 12, 0xee, 0xee, 0xee, 0xee},
       counting},
      {"x,b,g,r words, little-endian", format(0xff, 0xff00, 0xff0000), 2, 12,
       {1, 2, 3, 0, 4, 5, 6, 0x7f, 0xee, 0xee, 0xee, 0xee, 7, 8, 9, 0, 10, 11, 12, 0, 0xee, 0xee, 0xee, 0xee},
       counting},
      {"r,g,b,x words, little-endian", format(0xff000000, 0xff0000, 0xff00), 2, 12,
       {0, 3, 2, 1, 0x7f, 6, 5, 4, 0xee, 0xee, 0xee, 0xee, 0, 9, 8, 7, 0, 12, 11, 10, 0xee, 0xee, 0xee, 0xee},
       counting},
      {"r,g,b in 3 bytes, little-endian", format(0xff0000, 0xff00, 0xff, 24), 3, 12,
       {3, 2, 1, 6, 5, 4, 9, 8, 7, 0xee, 0xee, 0xee, 12, 11, 10, 15, 14, 13, 18, 17, 16, 0xee, 0xee, 0xee},
       counting3},
      {"r,g,b in 3 bytes, big-endian", format(0xff0000, 0xff00, 0xff, 24, true), 3, 12,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xee, 0xee, 0xee, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0xee, 0xee, 0xee},
       counting3},
      // 0xffff, 0x0000, 0xf800; 0x07e0, 0x8410, 0x08be
      {"5-6-5, little-endian", format(0xf800, 0x7e0, 0x1f, 16), 3, 8,
       {0xff, 0xff, 0, 0, 0, 0xf8, 0xee, 0xee, 0xe0, 0x07, 0x10, 0x84, 0xbe, 0x08, 0xee, 0xee}, six_bit_green},
      {"5-6-5, big-endian", format(0xf800, 0x7e0, 0x1f, 16, true), 3, 8,
       {0xff, 0xff, 0, 0, 0xf8, 0, 0xee, 0xee, 0x07, 0xe0, 0x84, 0x10, 0x08, 0xbe, 0xee, 0xee}, six_bit_green},
      // 0x7fff, 0x8000 (the unused bit only), 0x4210; 0x7c00, 0x03e0, 0x0c3e
      {"x-5-5-5, little-endian", format(0x7c00, 0x3e0, 0x1f, 16), 3, 8,
       {0xff, 0x7f, 0, 0x80, 0x10, 0x42, 0xee, 0xee, 0, 0x7c, 0xe0, 0x03, 0x3e, 0x0c, 0xee, 0xee},
       {{255, 255, 255}, {0, 0, 0}, {132, 132, 132}, {255, 0, 0}, {0, 255, 0}, {25, 8, 247}}},
      // 0x3fffffff, 0xc0000000 (the unused bits only); 0x20080200, 0x003fe801
      {"10-10-10, little-endian", format(0x3ff00000, 0xffc00, 0x3ff), 2, 12,
       {0xff, 0xff, 0xff, 0x3f, 0, 0, 0, 0xc0, 0xee, 0xee, 0xee, 0xee,
        0, 0x02, 0x08, 0x20, 0x01, 0xe8, 0x3f, 0, 0xee, 0xee, 0xee, 0xee},
       {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {1, 254, 0}}},
      {"10-10-10, big-endian", format(0x3ff00000, 0xffc00, 0x3ff, 32, true), 2, 12,
       {0x3f, 0xff, 0xff, 0xff, 0xc0, 0, 0, 0, 0xee, 0xee, 0xee, 0xee,
        0x20, 0x08, 0x02, 0, 0, 0x3f, 0xe8, 0x01, 0xee, 0xee, 0xee, 0xee},
       {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {1, 254, 0}}},
      // Blue in the top two bits: 0xff, 0x00, 0x07; 0x38, 0xc0, 0x4b
      {"3-3-2 bytes", format(0x7, 0x38, 0xc0, 8), 3, 4, {0xff, 0, 0x07, 0xee, 0x38, 0xc0, 0x4b, 0xee},
       {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {109, 36, 85}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto converter = PixelConverter::make(c.f);
    ASSERT_TRUE(converter);
    // These assertions check the case data itself: exactly two padded source rows and two rows of
    // width colours.
    ASSERT_EQ(c.src.size(), 2 * c.src_stride);
    ASSERT_EQ(c.want.size(), 2 * c.width);
    // Destination rows are 4 bytes wider than their pixels, so the 0xcc tail of each row staying
    // intact shows that the copy writes only width pixels per row.
    const size_t dst_stride = 4 * c.width + 4;
    Bytes want(2 * dst_stride, 0xcc);
    for (size_t y = 0; y < 2; ++y) {
      for (size_t x = 0; x < c.width; ++x) {
        const Rgb& p = c.want[y * c.width + x];
        uint8_t* q = want.data() + y * dst_stride + 4 * x;
        q[0] = p.b;
        q[1] = p.g;
        q[2] = p.r;
        q[3] = 255;
      }
    }
    Bytes dst(2 * dst_stride, 0xcc);
    converter->copy_rows_opaque(c.src.data(), c.src_stride, dst.data(), dst_stride, c.width, 2);
    EXPECT_EQ(dst, want);

    // In-place conversion is tried only where source pixels are 4 bytes and the strides match. It
    // leaves the source's 0xee row padding as it was, so that padding is overwritten with 0xcc
    // before the comparison with want.
    if (converter->bytes_per_pixel() == 4 && c.src_stride == dst_stride) {
      // In place: the row padding stays as it was.
      Bytes in_place = c.src;
      converter->copy_rows_opaque(in_place.data(), c.src_stride, in_place.data(), c.src_stride, c.width, 2);
      for (size_t y = 0; y < 2; ++y)
        for (size_t i = 4 * c.width; i < c.src_stride; ++i) in_place[y * c.src_stride + i] = 0xcc;
      EXPECT_EQ(in_place, want) << "in place";
    }
  }
}

// Every value of a colour of 1 to 16 bits becomes the nearest of the 256
// levels: none is 0 and full intensity is 255, whatever the width.
TEST(PixelConvert, EveryColourWidthScalesToTheNearestLevel) {
  for (int bits = 1; bits <= 16; ++bits) {
    SCOPED_TRACE(bits);
    const uint32_t max = (1u << bits) - 1;
    // Red in the low bits, green and blue of 8 bits above it.
    const auto converter = PixelConverter::make(format(max, 0xffu << bits, 0xffu << (bits + 8)));
    ASSERT_TRUE(converter);
    // One pixel per value, with green and blue left zero: up to 65536 pixels at 16 bits. The two
    // low bytes of v are red's value in a little-endian word.
    const size_t width = max + 1;
    Bytes src(4 * width, 0);
    for (uint32_t v = 0; v <= max; ++v) {
      src[4 * v] = static_cast<uint8_t>(v);
      src[4 * v + 1] = static_cast<uint8_t>(v >> 8);
    }
    Bytes dst(4 * width);
    converter->copy_rows_opaque(src.data(), src.size(), dst.data(), dst.size(), width, 1);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[4 * max + 2], 255);
    for (uint32_t v = 0; v <= max; ++v) {
      // Byte 2 of each BGRA pixel is red. For example, 3 bits with v = 3 gives 3 * 255 / 7 =
      // 109.29, so 109 passes while 110, 0.71 away, would fail.
      const double exact = v * 255.0 / max;
      ASSERT_LE(std::abs(dst[4 * v + 2] - exact), 0.5) << "value " << v;
    }
  }
}

TEST(PixelConvert, ContiguousRowsAndBlackFill) {
  // 3x2, no padding on either side: the copy runs as one long row.
  const Bytes src{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
  Bytes dst(24, 0xcc);
  // Here, a format made from {} must still yield a converter that keeps bytes 0 to 2 of each pixel
  // and sets byte 3 to 255. With both strides equal to 12 bytes, the 3 x 2 image is one unbroken
  // run.
  PixelConverter::make({})->copy_rows_opaque(src.data(), 12, dst.data(), 12, 3, 2);
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(dst[i], (i % 4 == 3) ? 255 : src[i]) << i;

  // Fill the 2x1 block at (1, 1) of a 3x2 image with stride 16.
  Bytes img(32, 0xcc);
  // The block starts at row 1 (byte 16) plus one 4-byte pixel, so at byte 20, and its two pixels
  // end before byte 28. Only those bytes become 0, 0, 0, 255; all others keep 0xcc.
  fill_opaque_black(img.data(), 16, 1, 1, 2, 1);
  for (size_t i = 0; i < 32; ++i) {
    const bool inside = i >= 16 + 4 && i < 16 + 12;
    EXPECT_EQ(img[i], inside ? (i % 4 == 3 ? 255 : 0) : 0xcc) << i;
  }
}

}  // namespace
}  // namespace kv
