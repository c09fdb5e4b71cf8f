#include "platform/x11/pixel_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PixelConvert, ReadableFormats) {
  struct Case {
    SourcePixelFormat f;
    bool want;
  } cases[] = {
      {{0xff0000, 0xff00, 0xff, false}, true},
      {{0xff, 0xff00, 0xff0000, true}, true},                // BGR, big-endian server
      {{0xff000000, 0xff0000, 0xff00, false}, true},         // colours in the top three bytes
      {{0x3fc00, 0x3fc0000, 0xff, false}, true},             // 8 bits, off byte boundaries
      {{0xf800, 0x7e0, 0x1f, false}, false},                 // 16-bit colour
      {{0xff0000, 0xff0000, 0xff, false}, false},            // overlapping
      {{0xff0000, 0xff00, 0, false}, false},
      {{0x3ff00000, 0xffc00, 0x3ff, false}, false},          // 10 bits per colour
  };
  for (const auto& c : cases)
    EXPECT_EQ(can_convert(c.f), c.want) << std::hex << c.f.red_mask << " " << c.f.green_mask << " " << c.f.blue_mask;
}

// Two rows of two pixels, colours (r, g, b) = (1, 2, 3), (4, 5, 6),
// (7, 8, 9), (10, 11, 12), as each format stores them with a padding byte
// of 0x00 or 0x7f, and 4 bytes of row padding (0xee).
TEST(PixelConvert, EveryFormatBecomesOpaqueBgra) {
  const Bytes want{3, 2, 1, 255, 6, 5, 4, 255, 0xcc, 0xcc, 0xcc, 0xcc,   // dst row 0 + untouched padding
                   9, 8, 7, 255, 12, 11, 10, 255, 0xcc, 0xcc, 0xcc, 0xcc};
  struct Case {
    const char* what;
    SourcePixelFormat f;
    Bytes src;  // stride 12
  } cases[] = {
      {"x,r,g,b words, little-endian (the usual)", {0xff0000, 0xff00, 0xff, false},
       {3, 2, 1, 0, 6, 5, 4, 0x7f, 0xee, 0xee, 0xee, 0xee, 9, 8, 7, 0, 12, 11, 10, 0, 0xee, 0xee, 0xee, 0xee}},
      {"x,r,g,b words, big-endian", {0xff0000, 0xff00, 0xff, true},
       {0, 1, 2, 3, 0x7f, 4, 5, 6, 0xee, 0xee, 0xee, 0xee, 0, 7, 8, 9, 0, 10, 11, 12, 0xee, 0xee, 0xee, 0xee}},
      {"x,b,g,r words, little-endian", {0xff, 0xff00, 0xff0000, false},
       {1, 2, 3, 0, 4, 5, 6, 0x7f, 0xee, 0xee, 0xee, 0xee, 7, 8, 9, 0, 10, 11, 12, 0, 0xee, 0xee, 0xee, 0xee}},
      {"r,g,b,x words, little-endian", {0xff000000, 0xff0000, 0xff00, false},
       {0, 3, 2, 1, 0x7f, 6, 5, 4, 0xee, 0xee, 0xee, 0xee, 0, 9, 8, 7, 0, 12, 11, 10, 0xee, 0xee, 0xee, 0xee}},
  };
  for (const auto& c : cases) {
    Bytes dst(24, 0xcc);
    copy_rows_opaque(c.src.data(), 12, dst.data(), 12, 2, 2, c.f);
    EXPECT_EQ(dst, want) << c.what;
    // In place: the row padding stays as it was.
    Bytes in_place = c.src;
    copy_rows_opaque(in_place.data(), 12, in_place.data(), 12, 2, 2, c.f);
    for (size_t i : {8, 9, 10, 11, 20, 21, 22, 23}) in_place[i] = 0xcc;
    EXPECT_EQ(in_place, want) << c.what << ", in place";
  }
}

TEST(PixelConvert, ContiguousRowsAndBlackFill) {
  // 3x2, no padding on either side: the copy runs as one long row.
  const Bytes src{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
  Bytes dst(24, 0xcc);
  copy_rows_opaque(src.data(), 12, dst.data(), 12, 3, 2, {});
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(dst[i], (i % 4 == 3) ? 255 : src[i]) << i;

  // Fill the 2x1 block at (1, 1) of a 3x2 image with stride 16.
  Bytes img(32, 0xcc);
  fill_opaque_black(img.data(), 16, 1, 1, 2, 1);
  for (size_t i = 0; i < 32; ++i) {
    const bool inside = i >= 16 + 4 && i < 16 + 12;
    EXPECT_EQ(img[i], inside ? (i % 4 == 3 ? 255 : 0) : 0xcc) << i;
  }
}

}  // namespace
}  // namespace kv
