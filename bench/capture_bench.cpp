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
#include <vector>

#include "platform/x11/x11_screenshot_service.h"
#include "support/xvfb_session.h"

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

kv::testing::XvfbSession& session() {
  static auto s = [] {
    kv::testing::XvfbOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.two_monitors = true;
    auto x = std::make_unique<kv::testing::XvfbSession>(o);
    // Something other than one flat colour on screen.
    for (int i = 0; i < 16; ++i) {
      kv::testing::TestWindowSpec w;
      w.x = i * 230;
      w.y = i * 120;
      w.width = 900;
      w.height = 700;
      w.rgb = 0x102030u * static_cast<uint32_t>(i + 1);
      x->create_window(w);
    }
    return x;
  }();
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
  BareGrabber() {
    c_ = xcb_connect(session().display().c_str(), nullptr);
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
