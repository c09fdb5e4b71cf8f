// Text recognition. In this process: the first read, which opens the text
// reader module and loads its recognizers, against later ones; crops of
// interface text; a whole 3840 x 2160 screen of dense text, with the
// process's memory before and after. As a command: `kestrovin --ocr-test`
// of a 7680 x 4320 image of dense text, start to exit. KV_BENCH_SHOW prints
// the text the crops read as.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dense_text_page.h"
#include "image/bitmap_painter.h"
#include "image/qimage_bridge.h"
#include "ocr/recognize_text.h"
#include "ocr/text_reader_module.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double rss_mb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

void app() {
  static int argc = 1;
  static char name[] = "ocr_bench", *argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication a(argc, argv);
  kv::use_text_reader_module_for_testing(KV_TEXT_READER_MODULE);
}

// A settings pane: a label column and a value column of 13 pt Inter, rows
// 22 pt apart, dark text on a light background.
const std::vector<std::pair<std::string, std::string>> kRows = {
    {"Save screenshots to", "/home/user/Pictures/Screenshots"},
    {"File format", "PNG (lossless), JPEG at quality 90"},
    {"Capture shortcut", "Super+Shift+2 (Print as well)"},
    {"Show magnifier while selecting", "On, 8x zoom with pixel grid"},
    {"Copy after capture", "Image and recognised text"},
    {"Last colour and stroke", "Red, 3.0 points"},
    {"Open at login", "Enabled for this user"},
    {"Check for updates", "Weekly, on the stable channel"},
    {"Scrolling capture limit", "40,000 rows of device pixels"},
    {"Toast duration", "1.6 seconds near the pointer"},
    {"Text recognition languages", "English and installed data"},
    {"Pinned images", "Float above other windows"},
};

struct Crop {
  kv::ImageRef image;
  std::vector<std::string> lines;  // what a perfect reading gives
};

Crop crop(double scale) {
  app();
  const int rows = scale >= 2 ? 6 : 12;
  auto bitmap = kv::create_bitmap_context(1520, 300);
  QPainter& p = kv::bitmap_painter(*bitmap);
  p.fillRect(QRect(0, 0, 1520, 300), QColor(246, 246, 248));
  p.scale(scale, scale);
  QFont font("Inter");
  font.setPixelSize(13);
  p.setFont(font);
  Crop c;
  for (int i = 0; i < rows; ++i) {
    p.setPen(QColor(90, 90, 96));
    p.drawText(QPointF(16, 22 + 22 * i), QString::fromStdString(kRows[i].first));
    p.setPen(QColor(20, 20, 24));
    p.drawText(QPointF(300, 22 + 22 * i), QString::fromStdString(kRows[i].second));
    c.lines.push_back(kRows[i].first);
    c.lines.push_back(kRows[i].second);
  }
  c.image = bitmap->make_image();
  return c;
}

// How many of the expected texts appear as whole recognised lines or as
// the parts of one.
int texts_read(const std::string& text, const std::vector<std::string>& want) {
  int n = 0;
  for (const std::string& w : want) n += text.find(w) != std::string::npos;
  return n;
}

// The memory of the process before it ever read text.
double& idle_mb() {
  static double mb = 0;
  return mb;
}

// The first read of the process: opening the module (and the libraries it
// links), then reading a crop, which loads the recognizers; then the same
// read again. Registered first, so that it is the first.
void BM_FirstRead(benchmark::State& state) {
  const Crop c = crop(2);
  idle_mb() = rss_mb();
  double open_ms = 0, first_ms = 0, warm_ms = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    if (!kv::text_reader()) {
      state.SkipWithError("no text reader module");
      return;
    }
    open_ms = ms_since(t);
    t = Clock::now();
    benchmark::DoNotOptimize(kv::recognize_text(c.image, 2));
    first_ms = ms_since(t);
    t = Clock::now();
    benchmark::DoNotOptimize(kv::recognize_text(c.image, 2));
    warm_ms = ms_since(t);
  }
  state.counters["open_module_ms"] = open_ms;
  state.counters["first_read_ms"] = first_ms;
  state.counters["warm_read_ms"] = warm_ms;
  state.counters["idle_rss_MB"] = idle_mb();
  state.counters["rss_after_MB"] = rss_mb();
}
BENCHMARK(BM_FirstRead)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void run(benchmark::State& state, double capture_scale, double hint) {
  const Crop c = crop(capture_scale);
  std::string text = kv::recognize_text(c.image, hint).value_or("");
  for (auto _ : state) text = kv::recognize_text(c.image, hint).value_or("");
  state.counters["texts_read"] = texts_read(text, c.lines);
  state.counters["texts"] = static_cast<double>(c.lines.size());
  if (std::getenv("KV_BENCH_SHOW")) std::fprintf(stderr, "%s\n", text.c_str());
}

void BM_RecognizeScale2(benchmark::State& state) { run(state, 2, 2); }
BENCHMARK(BM_RecognizeScale2)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_RecognizeScale1(benchmark::State& state) { run(state, 1, 1); }
BENCHMARK(BM_RecognizeScale1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole 4K screen of dense text (125 lines of about 550 characters), as
// the text action reads a screenshot taken at scale 1. The memory: before
// the process first read text, once the page is drawn (66 MB of it: the
// picture and the image made of it), just after each read, and 3 s later.
void BM_Dense4KScreen(benchmark::State& state) {
  app();
  const kv::bench::DenseTextPage page = kv::bench::dense_text_page(3840, 2160);
  const kv::ImageRef image = kv::image_from_qimage(page.image);
  const double before = rss_mb();
  std::string text;
  double after = 0;
  for (auto _ : state) {
    text = kv::recognize_text(image, 1).value_or("");
    state.PauseTiming();
    after = std::max(after, rss_mb());
    state.ResumeTiming();
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  state.counters["lines_read"] = kv::bench::lines_read(text, page.lines);
  state.counters["lines"] = static_cast<double>(page.lines.size());
  state.counters["idle_rss_MB"] = idle_mb();
  state.counters["rss_before_MB"] = before;
  state.counters["rss_just_after_MB"] = after;
  state.counters["rss_3s_after_MB"] = rss_mb();
}
BENCHMARK(BM_Dense4KScreen)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// `kestrovin --ocr-test` of an 8K image of dense text: start to exit, and
// the command's largest resident memory.
void BM_OcrTest8K(benchmark::State& state) {
  app();
  const std::string file = (std::filesystem::temp_directory_path() / "kv-ocr-bench-8k.png").string();
  const kv::bench::DenseTextPage page = kv::bench::dense_text_page(7680, 4320);
  if (!page.image.save(QString::fromStdString(file))) {
    state.SkipWithError("cannot write the image");
    return;
  }
  double max_mb = 0;
  int read = 0;
  for (auto _ : state) {
    const std::string out_file = file + ".txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = KV_APP_PATH, option = "--ocr-test", input = file;
    std::vector<char*> argv{program.data(), option.data(), input.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    max_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::ifstream in(out_file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    read = kv::bench::lines_read(text, page.lines);
  }
  std::filesystem::remove(file);
  std::filesystem::remove(file + ".txt");
  state.counters["lines_read"] = read;
  state.counters["lines"] = static_cast<double>(page.lines.size());
  state.counters["max_rss_MB"] = max_mb;
}
BENCHMARK(BM_OcrTest8K)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
