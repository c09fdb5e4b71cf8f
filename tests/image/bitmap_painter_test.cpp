/*
 * Checks drawing with a painter on a bitmap context. Colours land in the bytes as premultiplied B,
 * G, R, A, and the pixel reader reads them back. Images taken earlier keep their bytes. A context
 * over a caller's buffer uses rows of exactly width times 4 bytes.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <vector>

#include "image/bitmap_context.h"
#include "image/bitmap_painter.h"
#include "image/pixel_buffer.h"

namespace kv {
namespace {

TEST(BitmapPainter, StartsTransparentBlackAndHoldsPremultipliedBgra) {
  auto ctx = create_bitmap_context(3, 2);
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->bytes_per_row(), 12u);
  for (size_t i = 0; i < ctx->bytes_per_row() * 2; ++i) ASSERT_EQ(ctx->data()[i], 0) << i;

  // Half-transparent red at (1, 0): B,G,R,A = 0, 0, 128, 128 premultiplied.
  bitmap_painter(*ctx).fillRect(1, 0, 1, 1, QColor(255, 0, 0, 128));
  ImageRef img = ctx->make_image();
  const uint8_t* px = img->bytes() + 4;
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[1], 0);
  // 255 scaled by an alpha of 128/255 may round either way, hence the tolerance of one.
  EXPECT_NEAR(px[2], 128, 1);
  // Full red premultiplied by its alpha equals that alpha.
  EXPECT_EQ(px[3], px[2]);
  EXPECT_TRUE(img->is_bgra_premultiplied());

  // Read back through the pixel reader: offsets 2, 1, 0, read in place.
  auto pb = pixel_buffer_from_image(img);
  ASSERT_TRUE(pb);
  EXPECT_EQ(pixel_rgb(*pb, 1, 0)->red, px[2]);
  EXPECT_EQ(pixel_rgb(*pb, 0, 0), (Rgb{0, 0, 0}));

  // The image is a snapshot: later drawing leaves it as it was.
  bitmap_painter(*ctx).fillRect(0, 0, 3, 2, Qt::white);
  EXPECT_EQ(img->bytes()[0], 0);
  EXPECT_EQ(ctx->make_image()->bytes()[0], 255);
}

TEST(BitmapPainter, DrawsIntoTheCallersBufferWithTightRows) {
  std::vector<uint8_t> buffer(2 * 4 * 5, 0);
  {
    auto ctx = create_bitmap_context_with_buffer(buffer.data(), 5, 2);
    ASSERT_TRUE(ctx);
    // 5 pixels of 4 bytes each, with no padding.
    EXPECT_EQ(ctx->bytes_per_row(), 20u);
    bitmap_painter(*ctx).fillRect(4, 1, 1, 1, QColor(0, 0, 255));
  }
  // Row 1 starts at byte 20 and pixel 4 at byte 16 within it; blue goes to offset 0, red to 2 and
  // alpha to 3.
  const uint8_t* last = buffer.data() + 20 + 16;
  EXPECT_EQ(last[0], 255);
  EXPECT_EQ(last[2], 0);
  EXPECT_EQ(last[3], 255);
  EXPECT_EQ(buffer[0], 0);
}

}  // namespace
}  // namespace kv
