// A Wayland session's capture as the user sees it: from running
// `kestrovin --capture` (what the desktop's shortcut runs) to every output
// showing its overlay, against grim copying the same outputs; and the copy
// of a whole 4K output from Ctrl+C to the clipboard offering the PNG; one
// frame of a scrolling capture's area against one of a whole output; and
// what a running scrolling capture costs while nothing changes.
//
// The overlays count as shown once a copy of one pixel of each output (our
// own screencopy client) shows it dimmed: a copy completes with the next
// frame the compositor shows, so the moment is known to within a frame.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "overlay/draw/draw_overlay.h"
#include "platform/wayland/registry.h"
#include "platform/wayland/wayland_screenshot_service.h"
#include "support/wayland_input.h"
#include "support/wayland_session.h"

namespace {

using kv::testing::WaylandSession;
using Clock = std::chrono::steady_clock;

struct Setup {
  WaylandSession session{{{{3840, 2160, 2, 0, 0}, {1920, 1080, 1, 1920, 0}}}};
  std::vector<kv::WaylandOutput> outputs;
  std::unique_ptr<kv::WaylandScreenshotService> probe;
  std::string home;
  pid_t app = -1;

  Setup() {
    wl_display* d = wl_display_connect(session.socket().c_str());
    {
      kv::WaylandRegistry r(d);
      r.complete();
      outputs = r.outputs();
    }
    wl_display_disconnect(d);
    probe = std::make_unique<kv::WaylandScreenshotService>([this] { return outputs; },
                                                           kv::WaylandCaptureOptions{session.socket()});
    char tmpl[] = "/tmp/kv-wayland-bench.XXXXXX";
    home = mkdtemp(tmpl);
  }
  ~Setup() {
    if (app > 0) {
      kill(app, SIGTERM);
      waitpid(app, nullptr, 0);
    }
  }

  pid_t launch(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KV_APP_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return session.spawn_client(argv, {"HOME=" + home});
  }

  // One pixel of output i, 0xRRGGBB.
  uint32_t pixel(size_t i, double x, double y) {
    const kv::Rect& first = outputs.front().logical;
    const kv::Rect& l = outputs[i].logical;
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    uint32_t got = 0xffffffff;
    probe->captureImageInRect({l.x - first.x + x, l.y - first.y + y, 1, 1}, [&](kv::ImageRef image) {
      std::lock_guard<std::mutex> lock(mu);
      if (image) got = uint32_t(image->bytes()[2]) << 16 | uint32_t(image->bytes()[1]) << 8 | image->bytes()[0];
      done = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return done; });
    return got;
  }
  // One copy of `rect` (capture coordinates): seconds until the image is in.
  double copy_time(kv::Rect rect) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    const auto start = Clock::now();
    probe->captureImageInRect(rect, [&](kv::ImageRef image) {
      benchmark::DoNotOptimize(image);
      std::lock_guard<std::mutex> lock(mu);
      done = true;
      cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return done; });
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  bool dimmed(size_t i) {
    // The point (20, 20) of the output, in its device pixels.
    const int at = int(20 * outputs[i].scale());
    const uint32_t wall = WaylandSession::wallpaper_pixel(i, at, at);
    const uint32_t shown = pixel(i, 20, 20);
    for (int s : {0, 8, 16})
      if (std::abs(int((shown >> s) & 0xff) - int(((wall >> s) & 0xff) * (1 - kv::kOverlayDimAlpha) + 0.5)) > 2)
        return false;
    return true;
  }
  bool all_dimmed() {
    for (size_t i = 0; i < outputs.size(); ++i)
      if (!dimmed(i)) return false;
    return true;
  }
  void close_overlay() {
    session.wtype({"-k", "Escape"});
    WaylandSession::wait_until([&] { return !dimmed(0); }, 10);
  }
  // `kestrovin --capture`, then the overlays' first frames: seconds.
  double capture() {
    const auto start = Clock::now();
    const pid_t pid = launch({"--capture"});
    if (app <= 0)
      app = pid;
    else
      waitpid(pid, nullptr, 0);
    WaylandSession::wait_until([&] { return all_dimmed(); }, 20);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_GrimAllOutputs(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    const auto start = Clock::now();
    s.session.run({"/bin/sh", "-c", "grim -t ppm - >/dev/null"});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_GrimAllOutputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CaptureCommandToOverlaysShown(benchmark::State& state) {
  Setup& s = setup();
  if (s.app <= 0) {
    s.capture();  // Kestrovin starts; its first capture is not counted
    s.close_overlay();
  }
  for (auto _ : state) {
    state.SetIterationTime(s.capture());
    state.PauseTiming();
    s.close_overlay();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CaptureCommandToOverlaysShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyWhole4KOutput(benchmark::State& state) {
  Setup& s = setup();
  if (s.app <= 0) {
    s.capture();
    s.close_overlay();
  }
  for (auto _ : state) {
    state.PauseTiming();
    s.session.run({"/usr/bin/wl-copy", "--clear"});
    s.capture();
    s.session.wtype({"-M", "ctrl", "-k", "a", "-m", "ctrl"});
    state.ResumeTiming();
    const auto start = Clock::now();
    s.session.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"});
    WaylandSession::wait_until(
        [&] { return s.session.run({"/usr/bin/wl-paste", "--list-types"}).out.find("image/png") != std::string::npos; },
        20);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_CopyWhole4KOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// What the copy's figure holds of the tools alone: one wtype typing the
// key with no overlay open, then one wl-paste listing the types.
void BM_WtypeAndOneWlPaste(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    const auto start = Clock::now();
    s.session.wtype({"-M", "ctrl", "-k", "c", "-m", "ctrl"});
    s.session.run({"/usr/bin/wl-paste", "--list-types"});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_WtypeAndOneWlPaste)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A scrolling capture's frame: an area of 800 x 600 points at half points of
// the scale-2 output (1600 x 1200 device pixels, the compositor's copy of
// whole points cut to them), from the request to the image; beside it the
// whole 4K output.
void BM_ScrollAreaFrame(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) state.SetIterationTime(s.copy_time({100.5, 80.5, 800, 600}));
}
BENCHMARK(BM_ScrollAreaFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Whole4KOutputFrame(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) state.SetIterationTime(s.copy_time({0, 0, 1920, 1080}));
}
BENCHMARK(BM_Whole4KOutputFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// What a scrolling capture costs while nothing changes: the application's
// CPU time over 10 s (percent of one core) with a capture of a still page
// window's area running (started as a user starts one: the shortcut, a
// drag, S), against 10 s with no capture.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  // Fields 3 .. 15 after the name: utime is the 12th, stime the 13th.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

double cpu_percent_over(pid_t pid, double seconds) {
  const double before = cpu_seconds(pid);
  const auto start = Clock::now();
  WaylandSession::wait_until([&] { return std::chrono::duration<double>(Clock::now() - start).count() >= seconds; },
                             seconds + 1);
  return 100 * (cpu_seconds(pid) - before) / std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ScrollCaptureIdle(benchmark::State& state) {
  Setup& s = setup();
  if (s.app <= 0) {
    s.capture();
    s.close_overlay();
  }
  const pid_t page = s.session.open_window({KV_TEST_WINDOW_PATH, "Still page", "2", "page"}, 200, 100);
  for (auto _ : state) {
    state.counters["no_capture_cpu_percent"] = cpu_percent_over(s.app, 10);
    s.capture();
    s.session.pointer().drag(200, 100, 400, 300);
    s.session.wtype({"s"});
    // The control panel is up 12 points below the area (dark, under its
    // middle), the first frames in.
    if (!WaylandSession::wait_until(
            [&] {
              const uint32_t p = s.pixel(0, 300, 300 + 12 + 40);
              return std::max({p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff}) < 70;
            },
            20)) {
      state.SkipWithError("no scrolling capture started");
      break;
    }
    const auto start = Clock::now();
    WaylandSession::wait_until([&] { return Clock::now() - start >= std::chrono::seconds(1); }, 2);
    state.counters["capture_cpu_percent"] = cpu_percent_over(s.app, 10);
    state.SetIterationTime(10);
    // Done: the shortcut finishes the capture.
    s.launch({"--capture"});
  }
  if (page > 0) {
    kill(page, SIGTERM);
    waitpid(page, nullptr, 0);
  }
}
BENCHMARK(BM_ScrollCaptureIdle)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
