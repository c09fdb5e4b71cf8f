// Encoding a 3840 x 2160 screenshot-like picture as PNG and JPEG, against
// libpng at its default settings for size.
#include <benchmark/benchmark.h>
#include <png.h>

#include <QGuiApplication>
#include <QImage>

#include "image/jpeg_encoder.h"
#include "image/png_encoder.h"
#include "support/screenshot_picture.h"

namespace {

const QImage& picture() {
  static const QImage img = [] {
    static int argc = 1;
    static char arg0[] = "encode_bench", *argv[] = {arg0, nullptr};
    static QGuiApplication app(argc, argv);
    return kv::testing::screenshot_picture(3840, 2160);
  }();
  return img;
}

kv::BgraPixels pixels() {
  const QImage& img = picture();
  return {img.constBits(), static_cast<uint32_t>(img.width()), static_cast<uint32_t>(img.height()),
          static_cast<size_t>(img.bytesPerLine())};
}

void BM_EncodePng(benchmark::State& state) {
  const auto px = pixels();
  size_t size = 0;
  for (auto _ : state) {
    auto png = kv::encode_png(px, {static_cast<unsigned>(state.range(0))});
    size = png->size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePng)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeJpeg(benchmark::State& state) {
  const auto px = pixels();
  size_t size = 0;
  for (auto _ : state) {
    auto jpeg = kv::encode_jpeg(px, 90);
    size = jpeg->size();
    benchmark::DoNotOptimize(jpeg);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng with its default compression level and filter choice, from R,G,B.
void BM_LibpngDefault(benchmark::State& state) {
  const QImage rgb = picture().convertToFormat(QImage::Format_RGB888);
  size_t size = 0;
  for (auto _ : state) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep d, size_t n) {
          static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(d), n);
        },
        nullptr);
    png_set_IHDR(png, info, rgb.width(), rgb.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y) png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    size = out.size();
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_LibpngDefault)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
