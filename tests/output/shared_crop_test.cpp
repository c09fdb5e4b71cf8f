// A selection cut out of a screenshot shares the screenshot's bytes and its
// rows: everything that reads it (the encoders, text recognition) reads the
// crop's pixels only, exactly as from a copy of its own.
#include <gtest/gtest.h>

#include "image/encode_image.h"
#include "image/packed_image.h"
#include "ocr/text_image.h"
#include "output/image_codec.h"
#include "support/shared_crop.h"

namespace kv {
namespace {

using namespace kv::testing;

TEST(SharedCrop, EncodesAndReadsAsItsOwnPixelsWouldWhereverItLies) {
  // The screenshot's buffer ends with its last pixel, so a reader that runs
  // a whole screenshot row past the crop's last pixel leaves the buffer.
  struct Case {
    const char* what;
    uint32_t x, y, w, h;
  } cases[] = {
      {"inside", 40, 30, 120, 50},
      {"at the bottom-right corner", 200, 130, 120, 70},
      {"the whole width", 0, 60, 320, 140},
      {"a column one pixel wide", 319, 0, 1, 200},
  };
  const ImageRef screenshot = make_image(320, 200, busy_pixel);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImageRef crop = shared_crop(screenshot, c.x, c.y, c.w, c.h);
    const ImageRef own = packed_image_copy(crop);

    const auto png = encode_image(crop, false);
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, *encode_image(own, false));
    const auto decoded = decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bgra, image_bgra(own));

    const auto jpeg = encode_image(crop, true);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(*jpeg, *encode_image(own, true));

    for (double scale : {1.0, 2.0}) {
      const auto gray = text_image(crop, scale);
      const auto own_gray = text_image(own, scale);
      ASSERT_TRUE(gray && own_gray);
      EXPECT_EQ(gray->pixels, own_gray->pixels) << "scale " << scale;
    }
  }
}

}  // namespace
}  // namespace kv
