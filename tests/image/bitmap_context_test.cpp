/*
 * Checks bitmap contexts. A new one is zeroed, with 4 bytes per pixel and no row padding. Images
 * made from it copy its bytes as they are at that moment. An attached drawing is ended before
 * those bytes are read or given up. Zero sizes, a width that is too large and a null buffer are
 * refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/bitmap_context.h"

namespace kv {
namespace {

TEST(BitmapContext, StartsZeroedAndMakesImagesThatKeepTheirBytes) {
  auto ctx = create_bitmap_context(3, 2);
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->bytes_per_row(), 12u);
  // 3 pixels of 4 bytes make 12 bytes per row, and 2 rows make 24.
  for (size_t i = 0; i < 24; ++i) ASSERT_EQ(ctx->data()[i], 0) << i;
  ctx->data()[23] = 7;
  ImageRef img = ctx->make_image();
  EXPECT_EQ(img->width(), 3u);
  EXPECT_EQ(img->height(), 2u);
  EXPECT_TRUE(img->is_bgra_premultiplied());
  EXPECT_EQ(img->bytes()[23], 7);
  ctx->data()[23] = 9;
  EXPECT_EQ(img->bytes()[23], 7) << "an image is a snapshot";
}

// Ends when dropped, writing a marker into the bytes as it goes.
class MarkingDrawing : public BitmapDrawing {
 public:
  MarkingDrawing(uint8_t* byte, int* ended) : byte_(byte), ended_(ended) {}
  ~MarkingDrawing() override {
    *byte_ = 42;
    ++*ended_;
  }

 private:
  uint8_t* byte_;
  int* ended_;
};

TEST(BitmapContext, ADrawingEndsBeforeTheBytesAreReadOrFreed) {
  std::vector<uint8_t> buffer(4 * 2 * 2, 0);
  int ended = 0;
  {
    auto ctx = create_bitmap_context_with_buffer(buffer.data(), 2, 2);
    ASSERT_TRUE(ctx);
    // MarkingDrawing holds raw pointers into the context's bytes and to the counter; it owns
    // neither.
    ctx->set_drawing(std::make_unique<MarkingDrawing>(ctx->data(), &ended));
    EXPECT_EQ(ctx->make_image()->bytes()[0], 42);
    // Making an image ends and drops the drawing first, so the image already holds the marker.
    EXPECT_EQ(ctx->drawing(), nullptr);
    ctx->set_drawing(std::make_unique<MarkingDrawing>(ctx->data() + 1, &ended));
  }
  // The second drawing is ended when the context is destroyed, so each drawing ends exactly once.
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(buffer[1], 42) << "ended while the buffer was still the context's";
}

TEST(BitmapContext, RefusesEmptyAndImpossibleSizes) {
  EXPECT_FALSE(create_bitmap_context(0, 10));
  EXPECT_FALSE(create_bitmap_context(10, 0));
  EXPECT_FALSE(create_bitmap_context(0x7fffffffu, 2));
  EXPECT_FALSE(create_bitmap_context_with_buffer(nullptr, 4, 4));
}

}  // namespace
}  // namespace kv
