/*
 * Turns each recognized line into one string of its non-blank words, applying the edge rules of
 * reliable_text_lines.
 */
#include "ocr/text_lines.h"

#include "base/text.h"

namespace kv {

std::vector<std::string> reliable_text_lines(const std::vector<RecognizedLine>& lines, uint32_t page_width,
                                             uint32_t page_height) {
  std::vector<std::string> out;
  for (const RecognizedLine& line : lines) {
    bool cut = false;
    for (const RecognizedWord& w : line.words)
      cut = cut || w.box.top <= 0 || w.box.bottom >= static_cast<int32_t>(page_height);
    if (cut && line.confidence < kMinCutLineConfidence) continue;
    std::vector<const RecognizedWord*> words;
    for (const RecognizedWord& w : line.words)
      if (!is_blank_text(w.text)) words.push_back(&w);
    // Blank words are removed first, so the edge tests look at the first and last words with text;
    // each end loses at most one word.
    if (!words.empty() && words.front()->box.left <= 0) words.erase(words.begin());
    if (!words.empty() && words.back()->box.right >= static_cast<int32_t>(page_width)) words.pop_back();
    std::string text;
    for (const RecognizedWord* w : words) {
      if (!text.empty()) text += ' ';
      text += w->text;
    }
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

}  // namespace kv
