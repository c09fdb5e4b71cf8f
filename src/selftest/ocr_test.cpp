/*
 * Loads an image, checks that the text reader opens, runs recognition on the calling thread and
 * prints the text; any failure returns 1.
 */
#include "selftest/ocr_test.h"

#include <cstdio>
#include <optional>

#include "ocr/recognize_text.h"
#include "ocr/text_reader_module.h"
#include "selftest/load_image_file.h"

namespace kv {

int run_ocr_test(const std::string& path) {
  ImageRef image = load_image_file(path);
  if (!image) return 1;  // said by load_image_file
  std::string problem;
  // The reader is opened before recognition so that its failure reason can be printed.
  if (!text_reader(&problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  const std::optional<std::string> text = recognize_text(std::move(image));
  if (!text) return 1;
  std::printf("%s\n", text->c_str());
  return 0;
}

}  // namespace kv
