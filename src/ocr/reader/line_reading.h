// Reading one line of text with a recognizer.
#pragma once

#include <string>
#include <vector>

#include "ocr/page/gray_page.h"
#include "ocr/page/line_image.h"
#include "ocr/reader/recognizers.h"

namespace kv {

struct ReadWord {
  std::string text;  // UTF-8
  PixelBox box;      // its ink, page pixels
};

struct ReadLine {
  std::vector<ReadWord> words;
  float confidence = 0;  // the recognizer's, 0 to 100
};

// The words of the line image, left to right, with their page boxes; no
// words when the recognizer finds none (or fails).
ReadLine read_line(Recognizer& recognizer, const LineImage& line);

}  // namespace kv
