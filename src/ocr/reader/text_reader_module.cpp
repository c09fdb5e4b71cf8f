// The text reader module's one entry point (kestrovin-ocr.so).
#include <malloc.h>

#include <algorithm>
#include <optional>

#include <vector>

#include "ocr/reader/page_reader.h"
#include "ocr/reader/recognizers.h"
#include "ocr/text_reader_abi.h"

namespace kv {
namespace {

RecognizerPool& pool() {
  // Never destroyed: a read may still run on a worker when the process
  // exits.
  static RecognizerPool* p = new RecognizerPool(reading_threads(0));
  return *p;
}

int read_page_for_program(const KvTextPage* page, uint32_t max_threads, KvTextLineFn line, void* context) {
  silence_tesseract();
  const GrayView view{page->pixels, page->width, page->height, page->bytes_per_row};
  std::optional<std::vector<ReadLine>> lines =
      read_page(pool(), view, std::min(reading_threads(max_threads), static_cast<uint32_t>(pool().limit())));
  if (!lines) return -1;
  std::vector<KvTextWord> words;
  for (const ReadLine& l : *lines) {
    words.clear();
    for (const ReadWord& w : l.words)
      words.push_back({w.text.c_str(), w.box.left, w.box.top, w.box.right, w.box.bottom});
    line(context, words.data(), words.size(), l.confidence);
  }
  lines.reset();
  // What the read's threads allocated stays with their arenas otherwise.
  malloc_trim(0);
  return 0;
}

}  // namespace
}  // namespace kv

extern "C" __attribute__((visibility("default"))) const KvTextReader* kv_text_reader(void) {
  static const KvTextReader reader{KV_TEXT_READER_ABI, &kv::read_page_for_program};
  return &reader;
}
