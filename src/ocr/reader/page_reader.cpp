#include "ocr/reader/page_reader.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "ocr/page/block_order.h"
#include "ocr/page/line_image.h"
#include "ocr/page/page_bands.h"
#include "ocr/reader/band_layout.h"

namespace kv {
namespace {

// A band should hold a fair number of lines for its layout to find the
// columns; bands are only worth it from about a megapixel each.
constexpr uint32_t kMinBandHeight = 256;
constexpr uint64_t kMinBandPixels = 1'000'000;
constexpr uint64_t kMaxBands = 8;
// A line's share of the work is its length in line heights, about a
// millisecond each to read. Another thread, whose recognizer takes about
// 100 ms to load, is only worth it for each this much of it: a crop of a
// dozen lines of interface text is read by the one recognizer kept from
// the last read.
constexpr double kWorkPerThread = 250;

// Runs `work` on the calling thread and `threads` - 1 more, and waits.
void run_on_threads(uint32_t threads, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  for (uint32_t i = 1; i < threads; ++i)
    helpers.emplace_back([&work] {
      single_threaded_openmp();
      work();
    });
  work();
  for (std::thread& t : helpers) t.join();
}

// The bands do not depend on the number of cores, so that the same page
// reads the same everywhere.
std::vector<TextLine> page_lines(const GrayView& page, uint32_t threads) {
  const uint64_t pixels = uint64_t{page.width} * page.height;
  const uint32_t bands = static_cast<uint32_t>(
      std::clamp<uint64_t>(std::min<uint64_t>(page.height / kMinBandHeight, pixels / kMinBandPixels), 1, kMaxBands));
  const std::vector<uint32_t> cuts = band_cuts(page, bands);
  std::vector<uint32_t> tops{0};
  tops.insert(tops.end(), cuts.begin(), cuts.end());
  std::vector<std::vector<TextBlock>> blocks(tops.size());
  std::atomic<size_t> next{0};
  run_on_threads(static_cast<uint32_t>(std::min<size_t>(threads, tops.size())), [&] {
    for (size_t i; (i = next++) < tops.size();)
      blocks[i] = band_layout(page, tops[i], i + 1 < tops.size() ? tops[i + 1] : page.height);
  });
  return lines_in_reading_order(blocks, cuts);
}

}  // namespace

uint32_t reading_threads(uint32_t max_threads) {
  if (max_threads) return max_threads;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

std::optional<std::vector<ReadLine>> read_page(RecognizerPool& pool, const GrayView& page, uint32_t threads) {
  single_threaded_openmp();
  threads = std::max(threads, 1u);
  // The calling thread's recognizer first: it finds the installed
  // languages, and without language data there is nothing to do.
  std::unique_ptr<Recognizer> mine = pool.take(true);
  if (!mine) return std::nullopt;
  const std::vector<TextLine> boxes = page_lines(page, threads);
  double work = 0;
  for (const TextLine& l : boxes) work += static_cast<double>(l.box.width()) / std::max(1, l.box.height());
  const uint32_t readers = static_cast<uint32_t>(std::clamp(work / kWorkPerThread, 1.0, double(threads)));

  std::vector<ReadLine> lines(boxes.size());
  std::atomic<size_t> next{0};
  std::atomic<bool> first{true};
  run_on_threads(readers, [&] {
    // The calling thread reads with its own; a helper borrows one, or
    // leaves the work to the others when every recognizer is busy (another
    // read at the same time).
    std::unique_ptr<Recognizer> r = first.exchange(false) ? std::move(mine) : pool.take(false);
    if (!r) return;
    uint32_t widest = 0;
    for (size_t i; (i = next++) < boxes.size();) {
      const LineImage image = line_image(page, boxes[i]);
      widest = std::max(widest, image.image.width);
      lines[i] = read_line(*r, image);
    }
    pool.give_back(std::move(r), widest);
  });
  pool.keep_one();
  return lines;
}

}  // namespace kv
