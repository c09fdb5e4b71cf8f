#include "ocr/recognize_text.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <mutex>

#include "base/text.h"
#include "ocr/text_image.h"

namespace kv {
namespace {

using Engine = tesseract::TessBaseAPI;

std::unique_ptr<Engine> start_engine(const std::string& languages) {
  auto engine = std::make_unique<Engine>();
  // Tesseract prints its diagnostics unless told where to put them.
  const std::vector<std::string> names = {"debug_file"}, values = {"/dev/null"};
  if (engine->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
    return nullptr;
  // Automatic layout: columns and panels are read one after the other.
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  return engine;
}

// Recognizers not in use. The first one made finds the installed languages:
// English first, then every other one with data (not the orientation and
// equation models).
class EnginePool {
 public:
  std::unique_ptr<Engine> take() {
    std::call_once(discovered_, [this] { discover(); });
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!idle_.empty()) {
        auto engine = std::move(idle_.back());
        idle_.pop_back();
        return engine;
      }
    }
    return languages_.empty() ? nullptr : start_engine(languages_);
  }
  void give_back(std::unique_ptr<Engine> engine) {
    std::lock_guard<std::mutex> lock(mu_);
    idle_.push_back(std::move(engine));
  }

 private:
  void discover() {
    std::unique_ptr<Engine> engine = start_engine("eng");
    if (!engine) return;
    std::vector<std::string> installed;
    engine->GetAvailableLanguagesAsVector(&installed);
    std::string languages = "eng";
    for (const std::string& l : installed)
      if (l != "eng" && l != "osd" && l != "equ" && l.find('/') == std::string::npos) languages += "+" + l;
    if (languages != "eng") {
      if (auto all = start_engine(languages))
        engine = std::move(all);
      else
        languages = "eng";
    }
    languages_ = languages;
    idle_.push_back(std::move(engine));
  }

  std::once_flag discovered_;
  std::string languages_;  // written once, before any other use
  std::mutex mu_;
  std::vector<std::unique_ptr<Engine>> idle_;
};

EnginePool& engines() {
  // Never destroyed: a worker may still be reading when the process exits.
  static EnginePool* pool = new EnginePool;
  return *pool;
}

// Tesseract parallelises parts of its work with OpenMP, which only burns
// more cores for no gain here: keep this thread's regions to one thread.
void single_threaded_openmp() {
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

std::optional<std::vector<std::string>> read_lines(Engine& engine, const GrayImage& g, uint32_t factor) {
  engine.SetImage(g.pixels.data(), static_cast<int>(g.width), static_cast<int>(g.height), 1,
                  static_cast<int>(g.width));
  engine.SetSourceResolution(static_cast<int>(72 * factor));
  if (engine.Recognize(nullptr) != 0) return std::nullopt;
  std::vector<std::string> lines;
  std::unique_ptr<tesseract::ResultIterator> it(engine.GetIterator());
  if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (text) lines.emplace_back(text.get());
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  return lines;
}

}  // namespace

std::vector<std::string> recognized_text_lines(const std::vector<std::string>& reported) {
  std::vector<std::string> lines;
  for (std::string line : reported) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!is_blank_text(line)) lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<std::string> recognize_text(const ImageRef& image, double scale) {
  const uint32_t factor = text_enlargement(scale);
  const std::optional<GrayImage> g = text_image(image, scale, factor);
  if (!g) return std::nullopt;
  single_threaded_openmp();
  std::unique_ptr<Engine> engine = engines().take();
  if (!engine) return std::nullopt;
  const std::optional<std::vector<std::string>> reported = read_lines(*engine, *g, factor);
  engine->Clear();
  engines().give_back(std::move(engine));
  if (!reported) return std::nullopt;
  std::string text;
  for (const std::string& line : recognized_text_lines(*reported)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace kv
