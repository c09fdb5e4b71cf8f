// Which of the lines the reader saw are worth copying.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ocr/page/gray_page.h"

namespace kv {

struct RecognizedWord {
  std::string text;  // UTF-8
  PixelBox box;      // its ink on the page
};

struct RecognizedLine {
  std::vector<RecognizedWord> words;  // left to right
  float confidence = 0;               // the recognizer's, 0 to 100
};

// Lines the recognizer is less sure of are dropped: a line cut through by
// the selection's top or bottom edge reads as junk ("Tow wwepece…") that it
// rates at 65 or less, whole lines of interface text, code and paths at 72
// or more.
inline constexpr float kMinLineConfidence = 70;

// The text of each line worth copying, its words joined by one space, in
// the order given: lines under kMinLineConfidence are dropped, and so are
// a first word whose ink reaches the page's left edge and a last word
// whose ink reaches its right edge (letters cut in half there read as
// other letters, just as confidently); lines left without a word are
// dropped too.
std::vector<std::string> reliable_text_lines(const std::vector<RecognizedLine>& lines, uint32_t page_width);

}  // namespace kv
