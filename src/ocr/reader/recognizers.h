// Tesseract recognizers (LSTM, every installed language, English first),
// kept between reads: making one loads its language data (about 100 ms and
// 10 to 18 MB).
#pragma once

#include <tesseract/baseapi.h>

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv {

using Recognizer = tesseract::TessBaseAPI;

// Sends Tesseract's own diagnostics nowhere instead of standard error
// ("Error opening data file ...", resolution guesses). Once per process,
// before anything else of Tesseract's runs.
void silence_tesseract();

// Keeps this thread's OpenMP regions to itself: Tesseract's parallel loops
// would only burn more cores for no gain, the work is spread over threads
// of our own.
void single_threaded_openmp();

class RecognizerPool {
 public:
  // At most `limit` recognizers alive at once.
  explicit RecognizerPool(size_t limit);

  // An idle recognizer, or a new one while fewer than the limit are alive;
  // when all are busy, with `wait` the first one given back, without it
  // none. None too when the language data cannot be loaded.
  std::unique_ptr<Recognizer> take(bool wait);
  // `widest_line`: the widest line image (in pixels) it read since it was
  // taken. A recognizer keeps scratch space for the widest line it has
  // read: about 30 MB after the lines of a 4K screen of dense text.
  void give_back(std::unique_ptr<Recognizer> recognizer, uint32_t widest_line);
  // Frees every idle recognizer but one, for the next read, and that one
  // only if it has read no line wider than kLeanLineWidth (otherwise the
  // next read loads a new one, about 100 ms).
  void keep_one();

  static constexpr uint32_t kLeanLineWidth = 4096;

  size_t limit() const { return limit_; }

 private:
  std::unique_ptr<Recognizer> make();

  const size_t limit_;
  std::mutex mu_;
  std::condition_variable returned_;
  struct Idle {
    std::unique_ptr<Recognizer> recognizer;
    uint32_t widest_line = 0;  // ever read
  };
  std::vector<Idle> idle_;
  // How wide a line each busy recognizer had read before it was taken.
  std::vector<std::pair<const Recognizer*, uint32_t>> busy_widths_;
  size_t alive_ = 0;        // idle, busy, or being made
  std::string languages_;   // found by the first one made
};

}  // namespace kv
