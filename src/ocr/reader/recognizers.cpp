/*
 * Keeps Tesseract recognizers between reads behind one mutex: take hands out an idle one or makes
 * a new one under the limit, give_back returns it with the widest line it has read, and keep_one
 * trims the idle set after a read. alive_ counts recognizers idle, busy and being made. The
 * language list is found by the first make that succeeds and reused afterwards.
 */
#include "ocr/reader/recognizers.h"

#include <omp.h>

#include <algorithm>
#include <mutex>

namespace kv {
namespace {

std::unique_ptr<Recognizer> start(const std::string& languages) {
  auto r = std::make_unique<Recognizer>();
  // Init returns nonzero when the language data cannot be loaded; the caller then gets no
  // recognizer.
  if (r->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) return nullptr;
  // Each recognizer reads one line at a time.
  r->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  return r;
}

}  // namespace

void silence_tesseract() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A global setting: one recognizer not yet started is enough to set it.
    Recognizer r;
    r.SetVariable("debug_file", "/dev/null");
  });
}

void single_threaded_openmp() {
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

// A limit of 0 would let take(true) wait forever, since alive_ < limit_ could never hold.
RecognizerPool::RecognizerPool(size_t limit) : limit_(limit < 1 ? 1 : limit) {}

std::unique_ptr<Recognizer> RecognizerPool::take(bool wait) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (!idle_.empty()) {
        Idle i = std::move(idle_.back());
        idle_.pop_back();
        busy_widths_.emplace_back(i.recognizer.get(), i.widest_line);
        return std::move(i.recognizer);
      }
      // The slot is reserved by ++alive_ before the lock is left, so the slow make runs unlocked
      // without others passing the limit.
      if (alive_ < limit_) break;
      if (!wait) return nullptr;
      returned_.wait(lock);
    }
    ++alive_;
  }
  std::unique_ptr<Recognizer> r = make();
  // A failed make frees its slot and wakes one waiter, which may then try to make one itself.
  if (!r) {
    std::lock_guard<std::mutex> lock(mu_);
    --alive_;
    returned_.notify_one();
  }
  return r;
}

void RecognizerPool::give_back(std::unique_ptr<Recognizer> r, uint32_t widest_line) {
  if (!r) return;
  r->Clear();
  std::lock_guard<std::mutex> lock(mu_);
  // A recognizer taken from idle_ carries its earlier widest line; a newly made one has no entry
  // and keeps the width given.
  for (auto b = busy_widths_.begin(); b != busy_widths_.end(); ++b)
    if (b->first == r.get()) {
      widest_line = std::max(widest_line, b->second);
      busy_widths_.erase(b);
      break;
    }
  idle_.push_back({std::move(r), widest_line});
  returned_.notify_one();
}

void RecognizerPool::keep_one() {
  std::vector<Idle> spare;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The leanest first.
    std::sort(idle_.begin(), idle_.end(), [](const Idle& a, const Idle& b) { return a.widest_line < b.widest_line; });
    // Sorted ascending, the back is the widest: it pops until one remains, and pops that one too
    // when it is wider than kLeanLineWidth. With widths 800, 3000 and 5000, the 5000 and 3000 go
    // and the 800 stays.
    while (!idle_.empty() && (idle_.size() > 1 || idle_.back().widest_line > kLeanLineWidth)) {
      spare.push_back(std::move(idle_.back()));
      idle_.pop_back();
      --alive_;
    }
  }
  // Freed outside the lock.
}

std::unique_ptr<Recognizer> RecognizerPool::make() {
  std::string languages;
  {
    std::lock_guard<std::mutex> lock(mu_);
    languages = languages_;
  }
  if (!languages.empty()) return start(languages);
  // The first one (or one after the language data was missing): English,
  // then every other installed language with data, not the orientation
  // and equation models.
  std::unique_ptr<Recognizer> r = start("eng");
  if (!r) return nullptr;
  std::vector<std::string> installed;
  r->GetAvailableLanguagesAsVector(&installed);
  languages = "eng";
  for (const std::string& l : installed)
    if (l != "eng" && l != "osd" && l != "equ" && l.find('/') == std::string::npos) languages += "+" + l;
  // If the combined list fails to load, the English recognizer is used and only "eng" is
  // remembered.
  if (languages != "eng") {
    if (auto all = start(languages))
      r = std::move(all);
    else
      languages = "eng";
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Two first makes can race; the one that finishes first sets the list.
  if (languages_.empty()) languages_ = languages;
  return r;
}

}  // namespace kv
