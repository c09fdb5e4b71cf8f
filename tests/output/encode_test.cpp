// PNG and JPEG encoding, read back with libpng and libjpeg.
#include <gtest/gtest.h>

#include "image/encode_image.h"
#include "image/jpeg_encoder.h"
#include "image/png_encoder.h"
#include "output/image_codec.h"

namespace kv {
namespace {

using namespace kv::testing;

BgraPixels pixels_of(const ImageRef& image) {
  return {image->bytes(), image->width(), image->height(), image->bytes_per_row()};
}

TEST(PngEncoder, DecodesToTheSamePixelsWhateverTheShapeAndThreads) {
  // Sizes around the vector widths and band splits; with many threads the
  // large ones are compressed in bands on several threads.
  struct Case {
    uint32_t w, h;
    size_t padding;
    unsigned threads;
  } cases[] = {
      {1, 1, 0, 1},   {2, 3, 0, 4},    {5, 7, 3, 1},      {17, 9, 0, 2},     {33, 64, 8, 8},
      {640, 600, 0, 1}, {640, 600, 0, 8}, {641, 599, 12, 3}, {3000, 400, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " padding " << c.padding << " threads " << c.threads);
    const ImageRef image = make_image(c.w, c.h, busy_pixel, c.padding);
    const auto png = encode_png(pixels_of(image), {c.threads});
    ASSERT_TRUE(png);
    const auto d = decode_png(*png);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, c.w);
    EXPECT_EQ(d->height, c.h);
    EXPECT_EQ(d->color_type, 2);  // opaque: R,G,B
    EXPECT_EQ(d->bgra, image_bgra(image));
  }
}

TEST(PngEncoder, TranslucentPixelsComeBackExactlyOncePremultipliedAgain) {
  struct Case {
    const char* what;
    uint32_t w, h;
    unsigned threads;
    std::function<uint32_t(uint32_t, uint32_t)> pixel;
  } cases[] = {
      {"every alpha", 256, 64, 1, [](uint32_t x, uint32_t y) { return premultiplied(x, noise(x, y)); }},
      {"every alpha, in bands", 256, 4096, 8, [](uint32_t x, uint32_t y) { return premultiplied(x, noise(x, y)); }},
      // Opaque until the last pixel: the encoder starts with R,G,B and
      // must start again with alpha.
      {"one translucent pixel at the end", 700, 700, 8,
       [](uint32_t x, uint32_t y) { return x == 699 && y == 699 ? premultiplied(128, 77) : busy_pixel(x, y); }},
      {"fully transparent", 9, 9, 1, [](uint32_t, uint32_t) { return 0u; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImageRef image = make_image(c.w, c.h, c.pixel);
    const auto png = encode_png(pixels_of(image), {c.threads});
    ASSERT_TRUE(png);
    const auto d = decode_png(*png);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->color_type, 6);
    EXPECT_EQ(premultiplied_bgra(*d), image_bgra(image));
  }
}

TEST(PngEncoder, RefusesImagesWithoutPixels) {
  const uint8_t byte = 0;
  EXPECT_FALSE(encode_png({nullptr, 4, 4, 16}));
  EXPECT_FALSE(encode_png({&byte, 0, 4, 16}));
  EXPECT_FALSE(encode_png({&byte, 4, 0, 16}));
  EXPECT_FALSE(encode_png({&byte, 4, 4, 8}));  // rows shorter than their pixels
}

TEST(EncodeImage, OtherLayoutsAreReadThroughTheirChannels) {
  // R,G,B,X with a padding byte that is not 255, and B,G,R,X as X11
  // delivers it (padding 0): both are opaque.
  struct Case {
    const char* what;
    uint32_t alpha_info, byte_order;
    uint8_t order[4];  // memory positions of R, G, B, padding
  } cases[] = {
      {"RGBX", kAlphaNoneSkipLast, kByteOrder32Big, {0, 1, 2, 3}},
      {"BGRX", kAlphaNoneSkipFirst, kByteOrder32Little, {2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t w = 37, h = 5;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[w * h * 4]);
    for (uint32_t i = 0; i < w * h; ++i) {
      const uint32_t v = busy_pixel(i % w, i / w);
      bytes[i * 4 + c.order[0]] = (v >> 16) & 0xff;
      bytes[i * 4 + c.order[1]] = (v >> 8) & 0xff;
      bytes[i * 4 + c.order[2]] = v & 0xff;
      bytes[i * 4 + c.order[3]] = static_cast<uint8_t>(i);  // anything
    }
    ImageLayout layout;
    layout.width = w, layout.height = h, layout.bytes_per_row = w * 4;
    layout.alpha_info = c.alpha_info, layout.byte_order = c.byte_order;
    const auto png = encode_image(Image::make(layout, bytes, w * h * 4), false);
    ASSERT_TRUE(png);
    const auto d = decode_png(*png);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->color_type, 2);
    EXPECT_EQ(d->bgra, image_bgra(make_image(w, h, busy_pixel)));
  }
}

TEST(EncodeImage, JpegKeepsTheImageWithinItsLoss) {
  // Smooth colours with a few sharp edges, as a JPEG at quality 90 keeps
  // them: on average within 2 levels, nowhere far off.
  const ImageRef image = make_image(160, 120, [](uint32_t x, uint32_t y) {
    if (x > 100 && y > 60) return 0xff203040u;
    return 0xff000000u | (x + 40) << 16 | (y + 60) << 8 | ((x + y) / 2 + 20);
  });
  const auto jpeg = encode_image(image, true);
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(is_jpeg(*jpeg));
  const auto d = decode_jpeg(*jpeg);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->width, 160u);
  ASSERT_EQ(d->height, 120u);
  const std::vector<uint8_t> want = image_bgra(image);
  double total = 0;
  int worst = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (i % 4 == 3) continue;
    const int diff = std::abs(int{want[i]} - int{d->bgra[i]});
    total += diff;
    worst = std::max(worst, diff);
  }
  EXPECT_LT(total / (want.size() * 3 / 4), 2.0);
  EXPECT_LT(worst, 40);
}

TEST(JpegEncoder, BandsOnSeveralThreadsDecodeToTheSamePixelsAsOneThread) {
  // Sizes around the 16-row blocks and the band splits, and a wide, short
  // image.
  struct Case {
    uint32_t w, h;
    unsigned threads;
  } cases[] = {{640, 600, 2}, {641, 599, 3}, {1000, 700, 8}, {700, 1000, 5}, {3000, 200, 16}, {16000, 40, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " threads " << c.threads);
    const ImageRef image = make_image(c.w, c.h, busy_pixel, 4);
    const auto one = encode_jpeg(pixels_of(image), 90, {1});
    const auto many = encode_jpeg(pixels_of(image), 90, {c.threads});
    ASSERT_TRUE(one && many);
    EXPECT_EQ(one->find("\xFF\xDD"), std::string::npos) << "one thread: no restart markers";
    EXPECT_NE(many->find("\xFF\xDD"), std::string::npos) << "bands: a restart interval";
    const auto a = decode_jpeg(*one), b = decode_jpeg(*many);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->width, c.w);
    EXPECT_EQ(b->height, c.h);
    EXPECT_TRUE(a->bgra == b->bgra);
  }
}

TEST(EncodeImage, AnImageWithoutPixelsCannotBeEncoded) {
  ImageLayout empty;
  const ImageRef none = Image::make(empty, nullptr, 0);
  EXPECT_FALSE(encode_image(none, false));
  EXPECT_FALSE(encode_image(none, true));
  EXPECT_FALSE(encode_image(nullptr, false));
}

}  // namespace
}  // namespace kv
