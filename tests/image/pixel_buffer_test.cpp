/*
 * Checks the pixel reader. It tests which byte offsets red, green and blue get for each alpha
 * placement and byte order. Images of 8-bit components in 32-bit pixels are read in place with
 * their own row size, and every coordinate off the image is refused. Other layouts are converted
 * into packed, premultiplied BGRA rows. Empty or null images give no reader.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/pixel_buffer.h"

namespace kv {
namespace {

ImageRef image_of(ImageLayout l, std::vector<uint8_t> bytes) {
  std::shared_ptr<uint8_t[]> b(new uint8_t[bytes.size()]);
  // memcpy is skipped for an empty list, whose data() may be null.
  if (!bytes.empty()) std::memcpy(b.get(), bytes.data(), bytes.size());
  return Image::make(l, b, bytes.size());
}

// With 32-bit little-endian words the bytes are reversed, so alpha-first layouts read red at 2 and
// blue at 0, and alpha-last ones read red at 3. 16-bit byte orders and an unknown alpha value have
// no offsets.
TEST(PixelBuffer, ChannelOffsetTable) {
  struct Case {
    uint32_t alpha, order;
    std::optional<ChannelOffsets> want;
  } cases[] = {
      {kAlphaPremultipliedFirst, kByteOrderDefault, ChannelOffsets{1, 2, 3}},
      {kAlphaFirst, kByteOrder32Big, ChannelOffsets{1, 2, 3}},
      {kAlphaNoneSkipFirst, kByteOrder32Little, ChannelOffsets{2, 1, 0}},
      {kAlphaPremultipliedFirst, kByteOrder32Little, ChannelOffsets{2, 1, 0}},
      {kAlphaNone, kByteOrderDefault, ChannelOffsets{0, 1, 2}},
      {kAlphaPremultipliedLast, kByteOrder32Big, ChannelOffsets{0, 1, 2}},
      {kAlphaLast, kByteOrder32Little, ChannelOffsets{3, 2, 1}},
      {kAlphaNoneSkipLast, kByteOrder32Little, ChannelOffsets{3, 2, 1}},
      {kAlphaOnly, kByteOrderDefault, ChannelOffsets{0, 1, 2}},
      {kAlphaPremultipliedFirst, kByteOrder16Little, std::nullopt},
      {kAlphaLast, kByteOrder16Big, std::nullopt},
      {8, kByteOrderDefault, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(channel_offsets_for(c.alpha, c.order), c.want) << c.alpha << " " << c.order;
}

TEST(PixelBuffer, DirectReadKeepsStrideAndBoundsEveryEdge) {
  // 2 x 2 premultiplied-first little-endian (B,G,R,A) with 4 bytes of row
  // padding.
  ImageLayout l{2, 2, 32, 8, kAlphaPremultipliedFirst, kByteOrder32Little, 12};
  // Twenty bytes in all: the last row stops after its pixels, so the reader must not need row size
  // times height bytes.
  auto img = image_of(l, {1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 0,   // row 0
                          7, 8, 9, 255, 10, 11, 12, 255});           // row 1, unpadded end
  auto pb = pixel_buffer_from_image(img);
  ASSERT_TRUE(pb);
  EXPECT_EQ(pb->bytes.get(), img->bytes()) << "read in place, not copied";
  EXPECT_EQ(pb->bytes_per_row, 12u);
  // Bytes 1, 2, 3 are B, G, R, so the colour reads 3, 2, 1.
  EXPECT_EQ(pixel_rgb(*pb, 0, 0), (Rgb{3, 2, 1}));
  EXPECT_EQ(pixel_rgb(*pb, 1, 1), (Rgb{12, 11, 10}));
  // One step past each edge, negative coordinates included.
  for (auto [x, y] : {std::pair{2, 0}, {-1, 0}, {0, 2}, {0, -1}}) EXPECT_FALSE(pixel_rgb(*pb, x, y)) << x << "," << y;
}

TEST(PixelBuffer, OtherLayoutsAreConvertedIntoPremultipliedBgra) {
  // 16 bits per component, R,G,B,A last, big-endian words, alpha half.
  ImageLayout l{1, 1, 64, 16, kAlphaLast, kByteOrderDefault, 8};
  // Red 0xFFFF, green 0x8080, blue 0 and alpha 0x8080, each a big-endian word.
  auto pb = pixel_buffer_from_image(image_of(l, {0xFF, 0xFF, 0x80, 0x80, 0, 0, 0x80, 0x80}));
  ASSERT_TRUE(pb);
  // Converted rows are packed: one pixel of 4 bytes.
  EXPECT_EQ(pb->bytes_per_row, 4u);
  EXPECT_EQ((ChannelOffsets{pb->red_offset, pb->green_offset, pb->blue_offset}), (ChannelOffsets{2, 1, 0}));
  // Premultiplied by an alpha near one half: full red gives 128, and green near one half gives 64.
  EXPECT_EQ(pixel_rgb(*pb, 0, 0), (Rgb{128, 64, 0}));
  // A fully transparent pixel reads as black.
  auto clear = pixel_buffer_from_image(image_of(l, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
  // An alpha of 0 premultiplies every channel to 0, whatever the colour.
  EXPECT_EQ(pixel_rgb(*clear, 0, 0), (Rgb{0, 0, 0}));
}

TEST(PixelBuffer, EmptyImagesHaveNoPixels) {
  // Width 0 with height 5.
  ImageLayout zero{0, 5, 32, 8, kAlphaPremultipliedFirst, kByteOrder32Little, 0};
  EXPECT_FALSE(pixel_buffer_from_image(image_of(zero, {})));
  EXPECT_FALSE(pixel_buffer_from_image(nullptr));
}

}  // namespace
}  // namespace kv
