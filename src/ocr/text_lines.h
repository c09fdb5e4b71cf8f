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

// A line whose ink reaches the page's top or bottom edge has been cut
// through by the selection's edge. It is kept only when the recognizer is
// at least this sure of it (0 to 100): what is left of a line cut in half
// reads as junk ("Tow wwepece…") that it rates at 65 or less, a line that
// lost only the ends of its descenders reads with errors at about 87,
// whole lines of plain text at 93 to 97. Lines inside the page are whole,
// and kept however unsure the recognizer is (a path alone on its line
// rates 64, a command line 72, yet reads right).
inline constexpr float kMinCutLineConfidence = 90;

// The text of each line worth copying, its words joined by one space, in
// the order given: a line cut by the top or bottom edge under
// kMinCutLineConfidence is dropped; a first word whose ink reaches the
// page's left edge and a last word whose ink reaches its right edge are
// dropped (letters cut in half there read as other letters, just as
// confidently); lines left without a word are dropped too.
std::vector<std::string> reliable_text_lines(const std::vector<RecognizedLine>& lines, uint32_t page_width,
                                             uint32_t page_height);

}  // namespace kv
