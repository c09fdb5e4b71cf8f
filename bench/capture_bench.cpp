// Capturing a 3840x2160 display from a private Xvfb: the bare shared-memory
// grab every capture must be measured against, the screenshot service from
// request to completion, and two displays (the two halves) captured at
// once.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/x11/pixel_convert.h"
#include "platform/x11/x11_screenshot_service.h"
#include "support/xvfb_session.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

std::unique_ptr<kv::testing::XvfbSession> painted_session(int depth) {
  kv::testing::XvfbOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.depth = depth;
  o.two_monitors = true;
  auto x = std::make_unique<kv::testing::XvfbSession>(o);
  // Something other than one flat colour on screen (pixel values: any
  // colours will do).
  for (int i = 0; i < 16; ++i) {
    kv::testing::TestWindowSpec w;
    w.x = i * 230;
    w.y = i * 120;
    w.width = 900;
    w.height = 700;
    w.pixel = 0x10203040u * static_cast<uint32_t>(i + 1) & ((uint64_t{1} << depth) - 1);
    x->create_window(w);
  }
  return x;
}

// The usual 24-bit screen.
kv::testing::XvfbSession& session() {
  static auto s = painted_session(24);
  return *s;
}

// Waits for a number of completions.
struct Countdown {
  std::mutex mu;
  std::condition_variable cv;
  int left = 0;
  bool all_images = true;
  void done(bool image) {
    std::lock_guard<std::mutex> lock(mu);
    all_images = all_images && image;
    if (--left == 0) cv.notify_one();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return left == 0; });
  }
};

// The grab every capture is measured against: one MIT-SHM request into a
// segment made once, on a connection of its own, nothing else.
class BareGrabber {
 public:
  explicit BareGrabber(const std::string& display = session().display()) {
    c_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const size_t bytes = size_t{kWidth} * kHeight * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    data_ = shmat(id, nullptr, 0);
    seg_ = xcb_generate_id(c_);
    xcb_shm_attach(c_, seg_, static_cast<uint32_t>(id), 0);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    shmctl(id, IPC_RMID, nullptr);
    grab({0, 0, kWidth, kHeight});  // every page of the segment faulted in
  }
  ~BareGrabber() {
    xcb_shm_detach(c_, seg_);
    shmdt(data_);
    xcb_disconnect(c_);
  }
  bool grab(xcb_rectangle_t a) {
    auto* r = xcb_shm_get_image_reply(
        c_, xcb_shm_get_image(c_, root_, a.x, a.y, a.width, a.height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_, 0),
        nullptr);
    std::free(r);
    benchmark::DoNotOptimize(data_);
    return r != nullptr;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
  void* data_;
  uint32_t seg_;
};

void bare_shm_grab(benchmark::State& state, std::vector<xcb_rectangle_t> areas) {
  BareGrabber bare;
  for (auto _ : state)
    for (const auto& a : areas)
      if (!bare.grab(a)) state.SkipWithError("grab failed");
}
void BM_BareShmGrab(benchmark::State& state) { bare_shm_grab(state, {{0, 0, kWidth, kHeight}}); }
BENCHMARK(BM_BareShmGrab)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for the two halves (the two monitors), one after the other:
// narrower rows cost the server more per byte.
void BM_BareShmGrabTwoHalves(benchmark::State& state) {
  bare_shm_grab(state, {{0, 0, kWidth / 2, kHeight}, {kWidth / 2, 0, kWidth / 2, kHeight}});
}
BENCHMARK(BM_BareShmGrabTwoHalves)->Unit(benchmark::kMillisecond)->UseRealTime();

// Requests the rectangles back to back and waits for every completion.
bool capture_all(kv::X11ScreenshotService& service, const std::vector<kv::Rect>& rects) {
  Countdown countdown;
  countdown.left = static_cast<int>(rects.size());
  for (const auto& r : rects) service.captureImageInRect(r, [&](kv::ImageRef img) { countdown.done(img != nullptr); });
  countdown.wait();
  return countdown.all_images;
}

kv::X11CaptureOptions here() {
  kv::X11CaptureOptions o;
  o.display = session().display();
  return o;
}

void capture(benchmark::State& state, std::vector<kv::Rect> rects) {
  kv::X11ScreenshotService service({}, here());
  // The first captures start the workers, connect them and make their
  // shared memory (see BM_FirstCapture); what is measured here is every
  // capture after.
  for (int i = 0; i < 5; ++i) capture_all(service, rects);
  for (auto _ : state)
    if (!capture_all(service, rects)) state.SkipWithError("capture failed");
}

void BM_ServiceCapture(benchmark::State& state) { capture(state, {{0, 0, kWidth, kHeight}}); }
BENCHMARK(BM_ServiceCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoDisplaysAtOnce(benchmark::State& state) {
  capture(state, {{0, 0, kWidth / 2, kHeight}, {kWidth / 2, 0, kWidth / 2, kHeight}});
}
BENCHMARK(BM_TwoDisplaysAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// The machine these run on is shared: a bare grab and a service capture
// taken in turns, so that the ratio of their medians (the counter) sees
// the same load.
void BM_ServiceOverBareInTurns(benchmark::State& state) {
  BareGrabber bare;
  kv::X11ScreenshotService service({}, here());
  const std::vector<kv::Rect> whole{{0, 0, kWidth, kHeight}};
  for (int i = 0; i < 5; ++i) capture_all(service, whole);
  std::vector<double> bare_ms, service_ms;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t = Clock::now();
    bare.grab({0, 0, kWidth, kHeight});
    bare_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    t = Clock::now();
    if (!capture_all(service, whole)) state.SkipWithError("capture failed");
    service_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  state.counters["bare_ms"] = median(bare_ms);
  state.counters["service_ms"] = median(service_ms);
  state.counters["ratio"] = state.counters["service_ms"] / state.counters["bare_ms"];
}
BENCHMARK(BM_ServiceOverBareInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole display of a screen of another depth: 16-bit pixels (5-6-5) are
// converted into memory of their own, 30-bit ones (10-10-10) in place, both
// through scale tables.
void BM_ServiceCaptureAtDepth(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  auto x = painted_session(depth);
  kv::X11CaptureOptions o;
  o.display = x->display();
  kv::X11ScreenshotService service({}, o);
  const std::vector<kv::Rect> whole{{0, 0, kWidth, kHeight}};
  for (int i = 0; i < 5; ++i) capture_all(service, whole);
  for (auto _ : state)
    if (!capture_all(service, whole)) state.SkipWithError("capture failed");
}
BENCHMARK(BM_ServiceCaptureAtDepth)->Arg(16)->Arg(24)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare grab on such a screen, for comparison.
void BM_BareShmGrabAtDepth(benchmark::State& state) {
  auto x = painted_session(static_cast<int>(state.range(0)));
  BareGrabber bare(x->display());
  for (auto _ : state)
    if (!bare.grab({0, 0, kWidth, kHeight})) state.SkipWithError("grab failed");
}
BENCHMARK(BM_BareShmGrabAtDepth)->Arg(16)->Arg(24)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion alone over a whole 3840 x 2160 display, one thread, from
// a buffer in the server's layout into another.
void BM_ConvertPixels(benchmark::State& state, kv::SourcePixelFormat format) {
  const auto converter = kv::PixelConverter::make(format);
  if (!converter) {
    state.SkipWithError("no conversion");
    return;
  }
  const size_t src_stride = converter->source_stride(kWidth);
  std::vector<uint8_t> src(src_stride * kHeight), dst(size_t{kWidth} * 4 * kHeight);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
  for (auto _ : state) {
    converter->copy_rows_opaque(src.data(), src_stride, dst.data(), size_t{kWidth} * 4, kWidth, kHeight);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK_CAPTURE(BM_ConvertPixels, XRGB32, kv::SourcePixelFormat{0xff0000, 0xff00, 0xff, 32, 32, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertPixels, XBGR32, kv::SourcePixelFormat{0xff, 0xff00, 0xff0000, 32, 32, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertPixels, RGB565, kv::SourcePixelFormat{0xf800, 0x7e0, 0x1f, 16, 32, false})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertPixels, XRGB2101010, kv::SourcePixelFormat{0x3ff00000, 0xffc00, 0x3ff, 32, 32, false})
    ->Unit(benchmark::kMillisecond);

// A service of its own per capture: starting a worker, connecting, and
// making the shared memory and the image buffer afresh (every page faults
// in once).
void BM_FirstCapture(benchmark::State& state) {
  for (auto _ : state) {
    kv::X11ScreenshotService service({}, here());
    if (!capture_all(service, {{0, 0, kWidth, kHeight}})) state.SkipWithError("capture failed");
  }
}
BENCHMARK(BM_FirstCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
