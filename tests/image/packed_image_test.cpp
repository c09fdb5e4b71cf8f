// A crop kept on its own: its pixels, in rows of exactly its width, without
// the screenshot whose bytes it shared.
#include <gtest/gtest.h>

#include <cstring>

#include "image/packed_image.h"
#include "support/shared_crop.h"

namespace kv {
namespace {

// Byte i holds i * 7 + i / 251, cut to 8 bits, so neighbouring bytes and rows differ and a copy
// from the wrong offset fails the comparison.
ImageRef numbered_image(uint32_t w, uint32_t h, size_t stride) {
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[stride * h]);
  for (size_t i = 0; i < stride * h; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return Image::make_bgra(w, h, stride, bytes, stride * h);
}

TEST(PackedImageCopy, KeepsTheCropsPixelsInMemoryOfItsOwn) {
  struct Case {
    const char* what;
    uint32_t x, y, w, h;
  } cases[] = {
      {"inside", 3, 2, 4, 3},
      {"at the bottom-right corner: the last row ends with the bytes", 6, 5, 4, 3},
      {"the whole width", 0, 1, 10, 7},
      {"one pixel", 9, 7, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows of 52 bytes for 10 pixels leave 12 bytes of padding, so a crop's rows do not sit next
    // to each other in memory.
    ImageRef whole = numbered_image(10, 8, 10 * 4 + 12);
    // Watches the screenshot's bytes without keeping them alive.
    std::weak_ptr<const uint8_t[]> whole_bytes = whole->shared_bytes();
    ImageRef crop = testing::shared_crop(whole, c.x, c.y, c.w, c.h);
    ImageRef packed = packed_image_copy(crop);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->width(), c.w);
    EXPECT_EQ(packed->height(), c.h);
    EXPECT_TRUE(packed->is_bgra_premultiplied());
    // Packed rows have 4 bytes per pixel and no padding, whatever the screenshot's row size was.
    EXPECT_EQ(packed->bytes_per_row(), size_t{c.w} * 4);
    EXPECT_EQ(packed->length(), size_t{c.w} * 4 * c.h);
    for (uint32_t y = 0; y < c.h; ++y)
      EXPECT_EQ(std::memcmp(packed->bytes() + y * packed->bytes_per_row(), crop->bytes() + y * crop->bytes_per_row(),
                            size_t{c.w} * 4),
                0)
          << "row " << y;
    whole.reset();
    crop.reset();
    // With only packed left, the bytes can expire only if packed made its own copy of them.
    EXPECT_TRUE(whole_bytes.expired()) << "the screenshot's bytes are let go";
  }
  // No image in gives no image out.
  EXPECT_FALSE(packed_image_copy(nullptr));
}

}  // namespace
}  // namespace kv
