/*
 * Turns an image into prepared grey levels, has the text reader module read them into
 * RecognizedLine values through a callback, and joins the reliable lines with newlines.
 */
#include "ocr/recognize_text.h"

#include <malloc.h>

#include <vector>

#include "ocr/text_image.h"
#include "ocr/text_lines.h"
#include "ocr/text_reader_module.h"

namespace kv {
namespace {

// The words live only during the call, so their text and boxes are copied into the vector passed
// as context.
void collect_line(void* context, const KvTextWord* words, size_t count, float confidence) {
  RecognizedLine line;
  line.confidence = confidence;
  for (size_t i = 0; i < count; ++i)
    line.words.push_back({words[i].utf8, {words[i].left, words[i].top, words[i].right, words[i].bottom}});
  static_cast<std::vector<RecognizedLine>*>(context)->push_back(std::move(line));
}

}  // namespace

std::optional<std::string> recognize_text(ImageRef image, double scale) {
  const KvTextReader* reader = text_reader();
  if (!reader) return std::nullopt;
  std::optional<GrayImage> g = text_image(image, scale);
  image.reset();
  if (!g) return std::nullopt;
  const uint32_t width = g->width, height = g->height;
  // The grey rows are packed, so bytes per row equals the width.
  const KvTextPage page{g->pixels.data(), g->width, g->height, g->width};
  std::vector<RecognizedLine> lines;
  const int status = reader->read_page(&page, 0, &collect_line, &lines);
  // width and height were kept above because the page is freed here, before the lines are
  // filtered.
  g.reset();
  std::optional<std::string> text;
  if (status == 0) {
    text.emplace();
    for (const std::string& line : reliable_text_lines(lines, width, height)) {
      if (!text->empty()) *text += '\n';
      *text += line;
    }
  }
  lines = {};
  // The page and the read's buffers were large; hand them back.
  malloc_trim(0);
  return text;
}

}  // namespace kv
