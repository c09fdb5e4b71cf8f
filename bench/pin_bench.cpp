// Pins on a private Xvfb with a window manager: how long a pin of a 4K image
// takes to show its pixels on screen, and what the process's memory does
// when 20 pins are opened and closed again.
//
// The screen is two 3840 x 2160 monitors side by side, the right one at
// scale 2, so a 3840 x 2160 image covers either one pixel for pixel.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "base/service.h"
#include "pin/pin.h"
#include "pin/pin_list.h"
#include "platform/qt/qt_context_menus.h"
#include "platform/qt/qt_dispatch.h"
#include "platform/qt/qt_image_fill.h"
#include "platform/qt/qt_panel.h"
#include "platform/qt/qt_screens.h"
#include "support/xvfb_session.h"

namespace {

using namespace kv;
using Now = std::chrono::steady_clock;

constexpr int kW = 3840, kH = 2160;

// The display, the application and the services a pin uses, made once.
struct Desktop {
  testing::XvfbSession session{[] {
    testing::XvfbOptions o;
    o.width = 2 * kW;
    o.height = kH;
    o.two_monitors = true;
    o.window_manager = true;
    return o;
  }()};
  std::unique_ptr<QApplication> app;
  QtDispatch dispatch;
  SteadyClock clock;
  QtTimers timers;
  QtScreens screens;
  std::unique_ptr<QtPanelFactory> panels;
  QtContextMenus menus;

  Desktop() {
    session.export_for_qt("RIGHT=2");
    static int argc = 1;
    static char name[] = "pin_bench", *argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    panels = std::make_unique<QtPanelFactory>();
    Service<Dispatch>::install(&dispatch);
    Service<kv::Clock>::install(&clock);
    Service<Timers>::install(&timers);
    Service<Screens>::install(&screens);
    Service<PanelFactory>::install(panels.get());
    Service<ContextMenus>::install(&menus);
  }
};

Desktop& desktop() {
  static Desktop* d = new Desktop;  // lives until the process ends
  return *d;
}

// An opaque image of one colour with a lighter stripe every 64 rows.
ImageRef solid_image(int w, int h, uint32_t bgra) {
  const size_t stride = size_t(w) * 4, length = stride * size_t(h);
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
  auto* px = reinterpret_cast<uint32_t*>(bytes.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = y % 64 == 0 ? 0xffe0e0e0u : bgra;
  return Image::make_bgra(uint32_t(w), uint32_t(h), stride, bytes, length);
}

uint32_t root_pixel(int x, int y) {
  const std::vector<uint32_t> p = desktop().session.root_pixels({x, y, 1, 1});
  return p.empty() ? 0 : p[0];
}

// Runs Qt until `done` holds (or 10 s pass).
template <typename F>
void settle_until(F done) {
  const auto end = Now::now() + std::chrono::seconds(10);
  while (!done() && Now::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Runs Qt for a while.
void settle_for(double seconds) {
  const auto end = Now::now() + std::chrono::duration<double>(seconds);
  while (Now::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void close_every_pin() {
  for (uint64_t id : open_pin_ids()) close_pin(id);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// From create_pin with a 3840 x 2160 image to its pixels on the screen
// (a probe in the middle of the monitor). Argument: the monitor's scale.
void BM_PinOf4KImageAppears(benchmark::State& state) {
  Desktop& d = desktop();
  const int scale = int(state.range(0));
  // Screen coordinates of the monitor: the left one at 0, the right one
  // beside it (Qt keeps its native left edge).
  const Rect frame = scale == 1 ? Rect{0, 0, kW, kH} : Rect{kW, kH - kH / 2.0, kW / 2.0, kH / 2.0};
  const int probe_x = (scale == 1 ? 0 : kW) + kW / 2, probe_y = kH / 2 + 31;
  uint32_t colour = 0xff3060a0u;
  for (auto _ : state) {
    colour ^= 0x00402010u;  // another colour every time
    ImageRef image = solid_image(kW, kH, colour);
    const auto start = Now::now();
    create_pin(std::move(image), frame, scale);
    settle_until([&] { return root_pixel(probe_x, probe_y) == (colour & 0xffffff); });
    state.SetIterationTime(std::chrono::duration<double>(Now::now() - start).count());
    if (root_pixel(probe_x, probe_y) != (colour & 0xffffff)) state.SkipWithError("the pin never showed");
    close_every_pin();
    settle_until([&] { return root_pixel(probe_x, probe_y) != (colour & 0xffffff); });
  }
  (void)d;
}
BENCHMARK(BM_PinOf4KImageAppears)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The resident memory of the process, in MiB.
double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

// 20 pins of 1920 x 1080 images opened (each shown), then all closed and
// freed. Counters: the resident memory after against before (growth), and
// at its highest (with 20 open).
void BM_TwentyPinsOpenedAndClosed(benchmark::State& state) {
  desktop();
  auto cycle = [](double* peak) {
    for (int i = 0; i < 20; ++i) {
      create_pin(solid_image(1920, 1080, 0xff204080u + uint32_t(i)), Rect{double(i * 40), double(i * 30), 1920, 1080},
                 1);
      settle_until([&] {
        auto list = pin_list_slot().borrow("pin list");
        QWidget* w = static_cast<QtPanel*>(list->back().window.get())->widget();
        return w->isVisible() && w->testAttribute(Qt::WA_Mapped);
      });
    }
    settle_for(0.3);  // every pin drawn
    if (peak) *peak = resident_mib();
    close_every_pin();
    settle_for(0.3);
  };
  // Qt's own caches and pools are made on first use.
  cycle(nullptr);
  double growth = 0, peak = 0;
  for (auto _ : state) {
    const double before = resident_mib();
    double high = 0;
    cycle(&high);
    growth += resident_mib() - before;
    peak += high - before;
  }
  state.counters["growth_MiB"] = benchmark::Counter(growth, benchmark::Counter::kAvgIterations);
  state.counters["with_20_open_MiB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwentyPinsOpenedAndClosed)->Iterations(3)->Unit(benchmark::kMillisecond);

// One drawing of a zoomed pin of a 3840 x 2160 image: stretched to the
// window's size in device pixels (the argument, in thousandths of the
// image's width): smoothed when near its size, averaged when it shrinks to
// less than half.
void BM_DrawZoomedPin(benchmark::State& state) {
  const double f = state.range(0) / 1000.0;
  const ImageRef image = solid_image(kW, kH, 0xff3060a0u);
  const QImage source(image->bytes(), kW, kH, qsizetype(image->bytes_per_row()), QImage::Format_ARGB32_Premultiplied);
  QImage window(int(kW * f), int(kH * f), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&window);
    draw_image_filling(p, QRectF(window.rect()), source);
  }
}
BENCHMARK(BM_DrawZoomedPin)->Arg(1080)->Arg(900)->Arg(450)->Arg(125)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
