// Capturing a 3840x2160 display from a private Xvfb: the bare shared-memory
// grab every capture must be measured against, the screenshot service from
// request to completion, and two displays (the two halves) captured at
// once.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <benchmark/benchmark.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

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
void bare_shm_grab(benchmark::State& state, std::vector<xcb_rectangle_t> areas) {
  xcb_connection_t* c = xcb_connect(session().display().c_str(), nullptr);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const size_t bytes = size_t{kWidth} * kHeight * 4;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* data = shmat(id, nullptr, 0);
  const uint32_t seg = xcb_generate_id(c);
  xcb_shm_attach(c, seg, static_cast<uint32_t>(id), 0);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  shmctl(id, IPC_RMID, nullptr);
  for (auto _ : state) {
    for (const auto& a : areas) {
      auto* r = xcb_shm_get_image_reply(
          c, xcb_shm_get_image(c, screen->root, a.x, a.y, a.width, a.height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
          nullptr);
      if (!r) state.SkipWithError("grab failed");
      std::free(r);
    }
    benchmark::DoNotOptimize(data);
  }
  xcb_shm_detach(c, seg);
  shmdt(data);
  xcb_disconnect(c);
}
void BM_BareShmGrab(benchmark::State& state) { bare_shm_grab(state, {{0, 0, kWidth, kHeight}}); }
BENCHMARK(BM_BareShmGrab)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for the two halves (the two monitors), one after the other:
// narrower rows cost the server more per byte.
void BM_BareShmGrabTwoHalves(benchmark::State& state) {
  bare_shm_grab(state, {{0, 0, kWidth / 2, kHeight}, {kWidth / 2, 0, kWidth / 2, kHeight}});
}
BENCHMARK(BM_BareShmGrabTwoHalves)->Unit(benchmark::kMillisecond)->UseRealTime();

void capture(benchmark::State& state, std::vector<kv::Rect> rects) {
  kv::X11CaptureOptions o;
  o.display = session().display();
  kv::X11ScreenshotService service({}, o);
  auto once = [&] {
    Countdown countdown;
    countdown.left = static_cast<int>(rects.size());
    for (const auto& r : rects) service.captureImageInRect(r, [&](kv::ImageRef img) { countdown.done(img != nullptr); });
    countdown.wait();
    return countdown.all_images;
  };
  // The first captures start the workers, connect them and make their
  // shared memory (see BM_FirstCapture); what is measured here is every
  // capture after. A request that comes while every worker is still busy
  // starts another one, so a few rounds are needed to warm them all.
  for (int i = 0; i < 20; ++i) once();
  for (auto _ : state)
    if (!once()) state.SkipWithError("capture failed");
}

void BM_ServiceCapture(benchmark::State& state) { capture(state, {{0, 0, kWidth, kHeight}}); }
BENCHMARK(BM_ServiceCapture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoDisplaysAtOnce(benchmark::State& state) {
  capture(state, {{0, 0, kWidth / 2, kHeight}, {kWidth / 2, 0, kWidth / 2, kHeight}});
}
BENCHMARK(BM_TwoDisplaysAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// A service of its own per capture: starting a worker, connecting, and
// making the shared memory and the image buffer afresh (every page faults
// in once).
void BM_FirstCapture(benchmark::State& state) {
  for (auto _ : state) {
    kv::X11CaptureOptions o;
    o.display = session().display();
    kv::X11ScreenshotService service({}, o);
    Countdown countdown;
    countdown.left = 1;
    service.captureImageInRect({0, 0, kWidth, kHeight}, [&](kv::ImageRef img) { countdown.done(img != nullptr); });
    countdown.wait();
    if (!countdown.all_images) state.SkipWithError("capture failed");
  }
}
BENCHMARK(BM_FirstCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
