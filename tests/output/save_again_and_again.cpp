// Saves a large image into a folder under the same name again and again,
// as quick save does within one second, until it is killed: the other side
// of the kill test (quick_save_test.cpp).
#include <cstdio>

#include "image/image_file.h"
#include "output/image_codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_again_and_again FOLDER NAME\n");
    return 2;
  }
  using kv::testing::noise;
  // Noise does not compress: megabytes to write each time.
  const kv::ImageRef image =
      kv::testing::make_image(1000, 750, [](uint32_t x, uint32_t y) { return 0xff000000u | (noise(x, y) & 0xffffff); });
  for (;;) {
    const kv::SaveOutcome out = kv::save_image_as_new_file(image, argv[1], argv[2]);
    if (out.kind != kv::SaveOutcome::Kind::saved) {
      std::fprintf(stderr, "%s\n", out.text.c_str());
      return 1;
    }
  }
}
