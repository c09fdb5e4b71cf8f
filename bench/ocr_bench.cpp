// Text recognition of 1520 x 300 pixel crops of interface text on one core:
// at scale 2 (760 x 150 points), and at scale 1 with and without the
// enlargement that recognition applies there.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainter>


#include "image/bitmap_painter.h"
#include "ocr/recognize_text.h"

namespace {

void app() {
  static int argc = 1;
  static char name[] = "ocr_bench", *argv[] = {name, nullptr};
  static QGuiApplication a(argc, argv);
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

void run(benchmark::State& state, double capture_scale, double hint) {
  const Crop c = crop(capture_scale);
  std::string text = kv::recognize_text(c.image, hint).value_or("");  // loads the recognizer
  for (auto _ : state) text = kv::recognize_text(c.image, hint).value_or("");
  state.counters["texts_read"] = texts_read(text, c.lines);
  state.counters["texts"] = static_cast<double>(c.lines.size());
}

void BM_RecognizeScale2(benchmark::State& state) { run(state, 2, 2); }
BENCHMARK(BM_RecognizeScale2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scale 1 as recognition treats it (enlarged twice), and read as it is.
void BM_RecognizeScale1(benchmark::State& state) { run(state, 1, 1); }
BENCHMARK(BM_RecognizeScale1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_RecognizeScale1NotEnlarged(benchmark::State& state) { run(state, 1, 2); }
BENCHMARK(BM_RecognizeScale1NotEnlarged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
