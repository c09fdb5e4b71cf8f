// Reading a whole page: its layout found once (in bands, on several
// cores, for a tall page), then its lines read across a pool of
// recognizers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ocr/page/gray_page.h"
#include "ocr/reader/line_reading.h"
#include "ocr/reader/recognizers.h"

namespace kv {

// How many threads a read may use: `max_threads`, or with 0 the machine's
// cores, at most 8.
uint32_t reading_threads(uint32_t max_threads);

// The page's lines in reading order. The calling thread takes part. None
// when no recognizer can be made (no language data). The recognizers go
// back to `pool`, which keeps one of them afterwards.
std::optional<std::vector<ReadLine>> read_page(RecognizerPool& pool, const GrayView& page, uint32_t threads);

}  // namespace kv
