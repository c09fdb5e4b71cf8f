/*
 * Runs the recognizer over one prepared line image and returns its words, with boxes mapped to
 * page pixels, plus the mean confidence over the text lines Tesseract found in it.
 */
#include "ocr/reader/line_reading.h"

#include <tesseract/resultiterator.h>

#include <memory>

namespace kv {

ReadLine read_line(Recognizer& r, const LineImage& line) {
  ReadLine out;
  const GrayImage& g = line.image;
  if (g.width == 0 || g.height == 0) return out;
  r.SetImage(g.pixels.data(), static_cast<int>(g.width), static_cast<int>(g.height), 1, static_cast<int>(g.width));
  // Screen pixels; stated, so that Tesseract does not guess.
  r.SetSourceResolution(static_cast<int>(72 * line.factor));
  // A nonzero status from Recognize gives an empty reading.
  if (r.Recognize(nullptr) != 0) return out;
  std::unique_ptr<tesseract::ResultIterator> it(r.GetIterator());
  if (!it || it->Empty(tesseract::RIL_WORD)) return out;
  float confidence = 0;
  int lines = 0;
  do {
    if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      confidence += it->Confidence(tesseract::RIL_TEXTLINE);
      ++lines;
    }
    std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    // Empty words are dropped; in a do-while, continue still goes on to the Next condition.
    if (!text || !text[0]) continue;
    int l = 0, t = 0, rt = 0, b = 0;
    it->BoundingBox(tesseract::RIL_WORD, &l, &t, &rt, &b);
    out.words.push_back({text.get(), page_box(line, {l, t, rt, b})});
  } while (it->Next(tesseract::RIL_WORD));
  // Zero when no line start was seen.
  out.confidence = lines ? confidence / static_cast<float>(lines) : 0;
  return out;
}

}  // namespace kv
