#include "selftest/ocr_test.h"

#include <cstdio>
#include <optional>

#include "ocr/recognize_text.h"
#include "selftest/load_image_file.h"

namespace kv {

int run_ocr_test(const std::string& path) {
  ImageRef image = load_image_file(path);
  if (!image) return 1;  // said by load_image_file
  const std::optional<std::string> text = recognize_text(image);
  image.reset();
  if (!text) return 1;
  std::printf("%s\n", text->c_str());
  return 0;
}

}  // namespace kv
