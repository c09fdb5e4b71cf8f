#include "ocr/reader/recognizers.h"

#include <omp.h>

#include <mutex>

namespace kv {
namespace {

std::unique_ptr<Recognizer> start(const std::string& languages) {
  auto r = std::make_unique<Recognizer>();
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

RecognizerPool::RecognizerPool(size_t limit) : limit_(limit < 1 ? 1 : limit) {}

std::unique_ptr<Recognizer> RecognizerPool::take(bool wait) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      if (!idle_.empty()) {
        auto r = std::move(idle_.back());
        idle_.pop_back();
        return r;
      }
      if (alive_ < limit_) break;
      if (!wait) return nullptr;
      returned_.wait(lock);
    }
    ++alive_;
  }
  std::unique_ptr<Recognizer> r = make();
  if (!r) {
    std::lock_guard<std::mutex> lock(mu_);
    --alive_;
    returned_.notify_one();
  }
  return r;
}

void RecognizerPool::give_back(std::unique_ptr<Recognizer> r) {
  if (!r) return;
  r->Clear();
  std::lock_guard<std::mutex> lock(mu_);
  idle_.push_back(std::move(r));
  returned_.notify_one();
}

void RecognizerPool::keep_one() {
  std::vector<std::unique_ptr<Recognizer>> spare;
  {
    std::lock_guard<std::mutex> lock(mu_);
    while (idle_.size() > 1) {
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
  if (languages != "eng") {
    if (auto all = start(languages))
      r = std::move(all);
    else
      languages = "eng";
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (languages_.empty()) languages_ = languages;
  return r;
}

}  // namespace kv
