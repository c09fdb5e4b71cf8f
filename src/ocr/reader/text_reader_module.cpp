// The text reader module's one entry point (kestrovin-ocr.so).
#include <malloc.h>

#include <algorithm>
#include <mutex>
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

// A read spreads its memory over the arenas of up to 8 threads, and
// glibc's dynamic thresholds (up to 64 MB an arena once large blocks have
// been freed) keep what is freed at each arena's top, where malloc_trim
// does not reach: hundreds of MB held after one read of a 4K screen. Fixed
// thresholds hand an arena's free top back when it passes 1 MB, and blocks
// from 4 MB on are mapped on their own. Set once, on the first read.
void bounded_heap_tops() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
  });
}

int read_page_for_program(const KvTextPage* page, uint32_t max_threads, KvTextLineFn line, void* context) {
  silence_tesseract();
  bounded_heap_tops();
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
