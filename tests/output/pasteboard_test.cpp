// Copying finished images and text to the clipboard.
#include <gtest/gtest.h>

#include "image/copy_to_pasteboard.h"
#include "output/image_codec.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using namespace kv::testing;

// The fake platform records what reaches the pasteboard. Comparing the decoded BGRA bytes with the
// image's own proves the copy is lossless, and the size check proves it is exactly one PNG.
TEST(CopyToPasteboard, TheImageGoesAsOnePngOfItsPixels) {
  FakePlatform p;
  const ImageRef image = make_image(33, 21, busy_pixel);
  EXPECT_TRUE(copy_image_to_pasteboard(image));
  ASSERT_EQ(p.pasteboard.pngs.size(), 1u);
  const auto d = decode_png(p.pasteboard.pngs[0]);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bgra, image_bgra(image));
}

TEST(CopyToPasteboard, FailuresAnswerFalse) {
  FakePlatform p;
  ImageLayout empty;
  // An empty layout with no pixels cannot be encoded, and the failure must come before anything is
  // put on the pasteboard, as the two empty lists show.
  EXPECT_FALSE(copy_image_to_pasteboard(Image::make(empty, nullptr, 0)));  // cannot be encoded
  EXPECT_TRUE(p.pasteboard.pngs.empty());
  EXPECT_TRUE(p.pasteboard.texts.empty());

  // With `refuse` set, the pasteboard itself fails, and both the image copy and the text copy must
  // report it.
  p.pasteboard.refuse = true;
  EXPECT_FALSE(copy_image_to_pasteboard(make_image(2, 2, busy_pixel)));
  EXPECT_FALSE(copy_text_to_pasteboard("text"));
}

TEST(CopyToPasteboard, TextGoesAsItIsEvenWhenEmpty) {
  FakePlatform p;
  // Leading spaces, a newline, a trailing space and a multi-byte UTF-8 sequence must all reach the
  // pasteboard byte for byte.
  EXPECT_TRUE(copy_text_to_pasteboard("  two\nlines \xe2\x9c\x93"));
  EXPECT_TRUE(copy_text_to_pasteboard(""));
  EXPECT_EQ(p.pasteboard.texts, (std::vector<std::string>{"  two\nlines \xe2\x9c\x93", ""}));
}

}  // namespace
}  // namespace kv
