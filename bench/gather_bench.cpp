// The gather of a capture: per-display completions on worker threads post
// their images to the main queue, where the slots are filled and the set
// handed on. Measured alone (images ready-made) and with the X11 capture of
// a 3840x2160 display in front of it.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/service.h"
#include "capture/capture_request.h"
#include "platform/dispatch.h"
#include "platform/x11/x11_screenshot_service.h"
#include "support/xvfb_session.h"

namespace {

// A main queue that the benchmark thread runs itself.
class QueueDispatch : public kv::Dispatch {
 public:
  void post_main(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      queue_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }
  void post_background(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
  bool is_main_thread() const override { return true; }
  // Runs posted work until `done` holds.
  void run_until(const bool& done) {
    while (!done) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mu_);
        cv_.wait(lock, [&] { return !queue_.empty(); });
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      fn();
    }
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
};

kv::ImageRef image_4k() {
  static kv::ImageRef img = [] {
    const size_t len = size_t{3840} * 2160 * 4;
    std::shared_ptr<uint8_t[]> b(new uint8_t[len]());
    return kv::Image::make_bgra(3840, 2160, 3840 * 4, b, len);
  }();
  return img;
}

// Images handed in on `displays` threads at once, gathered on this thread.
void BM_GatherOnly(benchmark::State& state) {
  const size_t displays = static_cast<size_t>(state.range(0));
  QueueDispatch dispatch;
  kv::Service<kv::Dispatch>::Scoped installed(&dispatch);
  for (auto _ : state) {
    auto slots = std::make_shared<kv::CaptureSlots>(displays);
    auto request = std::make_shared<kv::CaptureRequest>(kv::CaptureJob{});
    bool done = false;
    std::vector<std::thread> workers;
    for (size_t i = 0; i < displays; ++i) {
      auto completion = kv::make_display_completion(slots, request, i, [&](kv::CaptureDelivery d) {
        if (kv::store_display_image(std::move(d))) done = true;
      });
      workers.emplace_back([completion] { completion(image_4k()); });
    }
    dispatch.run_until(done);
    for (auto& w : workers) w.join();
  }
}
BENCHMARK(BM_GatherOnly)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 3840x2160 display captured through the X11 service and gathered, from
// the request to the set in hand on the main thread.
void BM_CaptureAndGather4K(benchmark::State& state) {
  static auto session = [] {
    kv::testing::XvfbOptions o;
    o.width = 3840;
    o.height = 2160;
    return std::make_unique<kv::testing::XvfbSession>(o);
  }();
  kv::X11CaptureOptions options;
  options.display = session->display();
  kv::X11ScreenshotService service({}, options);
  QueueDispatch dispatch;
  kv::Service<kv::Dispatch>::Scoped installed(&dispatch);
  auto once = [&] {
    auto slots = std::make_shared<kv::CaptureSlots>(1);
    auto request = std::make_shared<kv::CaptureRequest>(kv::CaptureJob{});
    bool done = false;
    bool ok = false;
    service.captureImageInRect({0, 0, 3840, 2160}, kv::make_display_completion(slots, request, 0, [&](kv::CaptureDelivery d) {
      if (auto set = kv::store_display_image(std::move(d))) {
        ok = set->first[0] != nullptr;
        done = true;
      }
    }));
    dispatch.run_until(done);
    return ok;
  };
  once();  // the worker, its connection and its memory
  for (auto _ : state)
    if (!once()) state.SkipWithError("capture failed");
}
BENCHMARK(BM_CaptureAndGather4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
