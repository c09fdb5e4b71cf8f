// The scrolling-capture session on frames of 2880 x 1800 pixels (a
// 1440 x 900 point area at scale 2): the main thread's work per frame, the
// whole frame from the request through the X11 capture to the stitched rows,
// and the memory of a capture that reaches the 40,000-row limit.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "base/service.h"
#include "platform/dispatch.h"
#include "platform/panel.h"
#include "platform/pasteboard.h"
#include "platform/screens.h"
#include "platform/screenshot.h"
#include "platform/timers.h"
#include "platform/x11/x11_screenshot_service.h"
#include "scroll/scroll_session.h"
#include "support/xvfb_session.h"

#include "scrolling_frames.h"

namespace {

using namespace scrolling_frames;
constexpr size_t kStride = size_t{kWidth} * 4;

// A page like a document: lines of dark "words" on light paper, every row
// different. B,G,R,A with alpha 255, as captures come.
struct Page {
  std::shared_ptr<uint8_t[]> bytes{new uint8_t[size_t{kPageRows} * kStride]};
  Page() {
    std::mt19937 rng(7);
    for (uint32_t y = 0; y < kPeriod; ++y) {
      uint8_t* row = bytes.get() + y * kStride;
      const bool text_line = (y % 20) < 14;
      uint32_t run = 0;
      bool ink = false;
      for (uint32_t x = 0; x < kWidth; ++x) {
        if (run == 0) {
          ink = text_line && !ink;
          run = 3 + rng() % (ink ? 9 : 5);
        }
        --run;
        const uint8_t v = ink ? static_cast<uint8_t>(30 + rng() % 40) : static_cast<uint8_t>(240 + rng() % 8);
        row[4 * x] = v, row[4 * x + 1] = v, row[4 * x + 2] = static_cast<uint8_t>(v + 4), row[4 * x + 3] = 255;
      }
      row[0] = static_cast<uint8_t>(y), row[1] = static_cast<uint8_t>(y >> 8);  // every row its own
    }
    std::memcpy(bytes.get() + size_t{kPeriod} * kStride, bytes.get(), size_t{kHeight} * kStride);
  }
  // The area with page row `top` at its top, its rows marked with their
  // page rows where they are (made outside the timing), sharing the page's
  // bytes.
  kv::ImageRef at(uint32_t top) const {
    uint8_t* first = bytes.get() + (top % kPeriod) * kStride;
    mark_rows(first, kStride, top, kHeight);
    std::shared_ptr<const uint8_t[]> view(bytes, first);
    return kv::Image::make_bgra(kWidth, kHeight, kStride, view, kStride * kHeight);
  }
};

const Page& page() {
  static const Page p;
  return p;
}

// The main queue: work posted from any thread, run by the benchmark's
// thread when it waits for it.
struct BenchDispatch : kv::Dispatch {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> queue;
  void post_main(std::function<void()> fn) override {
    std::lock_guard<std::mutex> lock(mu);
    queue.push_back(std::move(fn));
    cv.notify_one();
  }
  void post_background(std::function<void()> fn) override { std::thread(std::move(fn)).detach(); }
  bool is_main_thread() const override { return true; }
  // Runs the next posted work, waiting for it.
  void run_one() {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return !queue.empty(); });
      fn = std::move(queue.front());
      queue.pop_front();
    }
    fn();
  }
};

struct IdleTimer : kv::Timer {
  bool valid = true;
  void invalidate() override { valid = false; }
  bool is_valid() const override { return valid; }
};
// Timers that never fire: the benchmark asks for each frame itself.
struct IdleTimers : kv::Timers {
  std::shared_ptr<kv::Timer> schedule_once(double, std::function<void()>) override { return std::make_shared<IdleTimer>(); }
  std::shared_ptr<kv::Timer> schedule_repeating(double, std::function<void()>) override {
    return std::make_shared<IdleTimer>();
  }
};
// Time as the benchmark tells it: each frame is asked for one shortest gap
// after the one before (frames as often as the session takes them).
struct StepClock : kv::Clock {
  double t = 1000;
  double now() const override { return t; }
  void next_frame() { t += kv::kScrollFrameMinGap; }
};
struct NullPanel : kv::Panel {
  std::shared_ptr<kv::View> view() const override { return nullptr; }
  void show() override {}
  void hide() override {}
  void take_keyboard() override {}
  bool has_keyboard() const override { return false; }
  bool is_visible() const override { return true; }
  kv::Rect frame() const override { return {}; }
  void set_frame(kv::Rect) override {}
};
struct NullPanels : kv::PanelFactory {
  std::unique_ptr<kv::Panel> make_panel(const kv::PanelDescription&) override { return std::make_unique<NullPanel>(); }
  kv::Size label_fitting_size(const std::string&, double) const override { return {100, 17}; }
};
struct OneScreen : kv::Screens {
  std::vector<kv::ScreenInfo> screens() const override { return {{{0, 0, 2880, 1800}, {0, 0, 2880, 1800}, 1}}; }
  std::optional<kv::ScreenInfo> main_screen() const override { return screens().front(); }
  kv::Point mouse_location() const override { return {100, 100}; }
};
struct CountingPasteboard : kv::Pasteboard {
  size_t png_bytes = 0;
  bool set_text(const std::string&) override { return true; }
  bool set_png(std::string png) override {
    png_bytes = png.size();
    return true;
  }
};

// Everything the session reaches, but the screenshots.
struct Platform {
  BenchDispatch dispatch;
  IdleTimers timers;
  StepClock clock;
  NullPanels panels;
  OneScreen screens;
  CountingPasteboard pasteboard;
  kv::Service<kv::Dispatch>::Scoped s1{&dispatch};
  kv::Service<kv::Timers>::Scoped s2{&timers};
  kv::Service<kv::Clock>::Scoped s3{&clock};
  kv::Service<kv::PanelFactory>::Scoped s4{&panels};
  kv::Service<kv::Screens>::Scoped s5{&screens};
  kv::Service<kv::Pasteboard>::Scoped s6{&pasteboard};
};

// Hands the frame made ready beforehand at once, as a capture that has
// already been taken.
struct PageScreenshots : kv::ScreenshotService {
  uint32_t top = 0;
  kv::ImageRef ready;
  void prepare() { ready = page().at(top); }
  void captureImageInRect(kv::Rect, std::function<void(kv::ImageRef)> completion) override { completion(ready); }
};

const kv::Rect kArea{0, 0, kWidth, kHeight};  // points at scale 1 on the bench's screen

// A private 2880 x 1800 X screen whose root shows the page, scrolled by
// copying from a server-side copy of it.
struct PageScreen {
  kv::testing::XvfbSession x{[] {
    kv::testing::XvfbOptions o;
    o.width = kWidth;
    o.height = kHeight;
    return o;
  }()};
  xcb_pixmap_t pixmap = 0;
  xcb_gcontext_t gc = 0;

  PageScreen() {
    xcb_connection_t* c = x.connection();
    pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, 24, pixmap, x.root(), kWidth, kPageRows);
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    for (uint32_t top = 0; top < kPageRows; top += 32) {
      const uint32_t rows = std::min<uint32_t>(32, kPageRows - top);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kWidth, static_cast<uint16_t>(rows), 0,
                    static_cast<int16_t>(top), 0, 24, static_cast<uint32_t>(rows * kStride),
                    page().bytes.get() + top * kStride);
    }
    x.sync();
  }
  void show(uint32_t top) {
    xcb_copy_area(x.connection(), pixmap, x.root(), gc, 0, static_cast<int16_t>(top % kPeriod), 0, 0, kWidth,
                  kHeight);
    // The rows' marks, in the first two pixels of each.
    std::vector<uint8_t> marks(size_t{8} * kHeight, 0);
    mark_rows(marks.data(), 8, top, kHeight);
    xcb_put_image(x.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), gc, 2, kHeight, 0, 0, 0, 24,
                  static_cast<uint32_t>(marks.size()), marks.data());
    x.sync();
  }
};

PageScreen& page_screen() {
  static PageScreen s;
  return s;
}

kv::X11CaptureOptions on_page_screen() {
  kv::X11CaptureOptions o;
  o.display = page_screen().x.display();
  return o;
}

// Resident memory of the process, and its peak since the last reset.
struct Memory {
  size_t rss = 0, peak = 0;
};
Memory memory() {
  std::ifstream in("/proc/self/status");
  Memory m;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) m.rss = std::stoull(line.substr(6)) * 1024;
    if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stoull(line.substr(6)) * 1024;
  }
  return m;
}
bool reset_peak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out);
}

// A capture scrolled 300 rows a frame until the 40,000-row limit, through
// the X11 capture, then Done. Counters: the final image's size, the peak
// resident memory above the start during the session and through Done,
// each as a multiple of the final image (Done's peak includes the PNG put
// on the clipboard, `png_mb`).
void BM_ScrollCaptureMemory(benchmark::State& state) {
  Platform p;
  page_screen();
  for (auto _ : state) {
    kv::X11ScreenshotService service({}, on_page_screen());
    kv::Service<kv::ScreenshotService>::Scoped installed{&service};
    page_screen().show(0);
    malloc_trim(0);  // what earlier runs left to the allocator goes back first
    const size_t base = memory().rss;
    if (!reset_peak()) state.SkipWithError("the peak cannot be reset here");
    kv::start_scroll_capture(kArea, 1);
    p.dispatch.run_one();
    for (uint32_t top = 300;; top += 300) {
      page_screen().show(top);
      p.clock.next_frame();
      kv::capture_scroll_frame();
      p.dispatch.run_one();
      if (kv::scroll_session_slot().borrow("bench")->stitch.captured_rows() >= kv::kMaxStitchRows) break;
    }
    const size_t session_peak = memory().peak - base;
    reset_peak();
    kv::finish_scroll_capture();
    const size_t done_peak = memory().peak - base;
    const double image = static_cast<double>(kv::kMaxStitchRows * kStride);
    state.counters["image_mb"] = image / 1e6;
    state.counters["session_peak_x"] = static_cast<double>(session_peak) / image;
    state.counters["done_peak_x"] = static_cast<double>(done_peak) / image;
    state.counters["png_mb"] = static_cast<double>(p.pasteboard.png_bytes) / 1e6;
  }
}
BENCHMARK(BM_ScrollCaptureMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The main thread's work for one frame while the user scrolls: the
// request, then the delivery: pixels, conversion, stitching, the label.
void BM_ScrollFrameMainThread(benchmark::State& state) {
  Platform p;
  PageScreenshots shots;
  kv::Service<kv::ScreenshotService>::Scoped installed{&shots};
  bool fresh = true;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      kv::cancel_scroll_capture();
      shots.top = 0;
      shots.prepare();
      kv::start_scroll_capture(kArea, 1);
      p.dispatch.run_one();  // the first frame
      fresh = false;
      state.ResumeTiming();
    }
    state.PauseTiming();
    shots.top += kStep;
    shots.prepare();
    state.ResumeTiming();
    p.clock.next_frame();
    kv::capture_scroll_frame();
    p.dispatch.run_one();
    fresh = kv::scroll_session_slot().borrow("bench")->stitch.captured_rows() >= kv::kMaxStitchRows;
  }
  kv::cancel_scroll_capture();
}
BENCHMARK(BM_ScrollFrameMainThread)->Unit(benchmark::kMillisecond);

// One frame from the request to its rows stitched on the main thread: the
// grab of the area through shared memory on a worker, the main queue, the
// conversion and stitching. `main_thread_ms` is the part on the main thread.
void BM_ScrollFrameThroughX11(benchmark::State& state) {
  Platform p;
  kv::X11ScreenshotService service({}, on_page_screen());
  kv::Service<kv::ScreenshotService>::Scoped installed{&service};
  bool fresh = true;
  uint32_t top = 0;
  double main_thread = 0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      kv::cancel_scroll_capture();
      top = 0;
      page_screen().show(top);
      kv::start_scroll_capture(kArea, 1);
      p.dispatch.run_one();
      fresh = false;
      state.ResumeTiming();
    }
    state.PauseTiming();
    top += kStep;
    page_screen().show(top);
    p.clock.next_frame();
    state.ResumeTiming();
    kv::capture_scroll_frame();
    {
      std::unique_lock<std::mutex> lock(p.dispatch.mu);
      p.dispatch.cv.wait(lock, [&] { return !p.dispatch.queue.empty(); });
    }
    const auto t0 = std::chrono::steady_clock::now();
    p.dispatch.run_one();
    main_thread += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fresh = kv::scroll_session_slot().borrow("bench")->stitch.captured_rows() >= kv::kMaxStitchRows;
  }
  kv::cancel_scroll_capture();
  state.counters["main_thread_ms"] = benchmark::Counter(main_thread / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScrollFrameThroughX11)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
