// Encoding a 3840 x 2160 screenshot-like picture as PNG and JPEG, against
// libpng at its default settings for size.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "image/jpeg_encoder.h"
#include "image/png_encoder.h"
#include "output/image_codec.h"
#include "support/screenshot_picture.h"

namespace {

// The picture is built on the first call only, and every benchmark then shares that same image.
const QImage& picture() {
  static const QImage img = [] {
    static int argc = 1;
    static char arg0[] = "encode_bench", *argv[] = {arg0, nullptr};
    // A QGuiApplication must exist before the picture is drawn. Its argc and argv are static
    // because they must outlive the application, which takes argc by reference.
    static QGuiApplication app(argc, argv);
    return kv::testing::screenshot_picture(3840, 2160);
  }();
  return img;
}

kv::BgraPixels pixels() {
  const QImage& img = picture();
  // Width, height and bytes per line come from the cached image, whose pixels stay alive until the
  // process ends.
  return {img.constBits(), static_cast<uint32_t>(img.width()), static_cast<uint32_t>(img.height()),
          static_cast<size_t>(img.bytesPerLine())};
}

void BM_EncodePng(benchmark::State& state) {
  const auto px = pixels();
  size_t size = 0;
  for (auto _ : state) {
    // The benchmark argument (1, 2, 4 or 8) goes in as the encoder's option. Only the last
    // iteration's output size is kept, for the counter.
    auto png = kv::encode_png(px, {static_cast<unsigned>(state.range(0))});
    size = png->size();
    benchmark::DoNotOptimize(png);
  }
  // The "bytes" counter reports the compressed size, so it can be set against libpng's size.
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePng)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeJpeg(benchmark::State& state) {
  const auto px = pixels();
  size_t size = 0;
  for (auto _ : state) {
    auto jpeg = kv::encode_jpeg(px, 90, {static_cast<unsigned>(state.range(0))});
    size = jpeg->size();
    benchmark::DoNotOptimize(jpeg);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeJpeg)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng with its default compression level and filter choice, from R,G,B.
void BM_LibpngDefault(benchmark::State& state) {
  // The conversion to packed R,G,B runs once, outside the timed loop, so libpng's time does not
  // include it.
  const QImage rgb = picture().convertToFormat(QImage::Format_RGB888);
  size_t size = 0;
  for (auto _ : state)
    size = kv::testing::encode_png_with_libpng_defaults(rgb.constBits(), rgb.width(), rgb.height(),
                                                        static_cast<size_t>(rgb.bytesPerLine()))
               .size();
  state.counters["bytes"] = static_cast<double>(size);
}
// This one is fixed at two iterations, while the encoder benchmarks let the library choose the
// count.
BENCHMARK(BM_LibpngDefault)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
