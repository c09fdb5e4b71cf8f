// From the capture shortcut to the overlay on screen: the tray application
// runs in a private Xvfb of one 3840 x 2160 screen (window manager, tray,
// a few windows, the pointer over one of them); the shortcut is pressed
// through XTEST and the time taken until the X DAMAGE reported on the root
// since the key press covers the whole screen, that is until every pixel
// of the overlay is in the framebuffer. Then Escape closes it and the
// screen settles before the next press.
//
// Counters: the median, smallest and largest of the iterations (the
// benchmark's own time is their mean), the pixels the application drew in
// the 250 ms after that first frame (the highlight's fade-in is running),
// and the application's memory before the presses (its resident set, and
// the shared memory in it).
#include <poll.h>

#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/launched_app.h"
#include "support/xvfb_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using kv::testing::XvfbSession;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr xcb_keysym_t kShift = 0xffe1, kSuper = 0xffeb, kEscape = 0xff1b;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Which pixels of the screen the damage reported so far covers, as sorted,
// disjoint intervals per row.
class Coverage {
 public:
  Coverage(int width, int height) : width_(width), rows_(static_cast<size_t>(height)) {}

  void add(int x, int y, int w, int h) {
    const int x0 = std::max(x, 0), x1 = std::min(x + w, width_);
    const int y0 = std::max(y, 0), y1 = std::min(y + h, static_cast<int>(rows_.size()));
    if (x0 >= x1) return;
    for (int row = y0; row < y1; ++row) add_to_row(rows_[static_cast<size_t>(row)], x0, x1);
  }
  bool full() const { return covered_ == static_cast<int64_t>(width_) * static_cast<int64_t>(rows_.size()); }

 private:
  void add_to_row(std::vector<std::pair<int, int>>& row, int a, int b) {
    // The intervals that touch [a, b) merge with it.
    auto first = std::lower_bound(row.begin(), row.end(), a, [](const auto& i, int v) { return i.second < v; });
    auto last = first;
    int64_t merged = 0;
    while (last != row.end() && last->first <= b) {
      a = std::min(a, last->first);
      b = std::max(b, last->second);
      merged += last->second - last->first;
      ++last;
    }
    covered_ += (b - a) - merged;
    first = row.erase(first, last);
    row.insert(first, {a, b});
  }

  int width_;
  std::vector<std::vector<std::pair<int, int>>> rows_;
  int64_t covered_ = 0;
};

// Kestrovin in the tray of a private X session, and a second connection
// that presses its keys and listens to the root's damage.
class TrayApp {
 public:
  TrayApp() : x_(kv::testing::desktop_session(kWidth, kHeight)) {
    paint_desktop();
    // KV_BENCH_APP names another build of the application to measure.
    app_ = std::make_unique<kv::testing::LaunchedApp>(x_, std::getenv("KV_BENCH_APP") ? std::getenv("KV_BENCH_APP")
                                                                                       : KV_APP_PATH);
    connect();
    // The first presses find the application still starting: press until
    // an overlay covers the screen.
    bool opened = false;
    for (int attempt = 0; attempt < 40 && !opened; ++attempt) opened = open_overlay(1.0).seconds > 0;
    if (!opened) throw std::runtime_error("the shortcut never opened an overlay; log: " + app_->log_path());
    close_overlay();
  }

  ~TrayApp() {
    // KV_BENCH_LOG names a file that keeps the application's output.
    if (const char* keep = std::getenv("KV_BENCH_LOG")) {
      std::error_code ec;
      std::filesystem::copy_file(app_->log_path(), keep, std::filesystem::copy_options::overwrite_existing, ec);
    }
    keyboard_.reset();
    if (c_) xcb_disconnect(c_);
  }

  struct Opening {
    double seconds = -1;    // to a covered screen; -1 when it did not happen
    int64_t drawn_after = 0;  // damaged pixels in the 250 ms after
  };

  // Presses the shortcut once the screen is quiet.
  Opening open_overlay(double timeout_seconds = 5) {
    settle(0.3, 5);
    Coverage coverage(kWidth, kHeight);
    const auto start = Clock::now();
    keyboard_->keys({kSuper, kShift, '2'});
    Opening out;
    while (seconds_since(start) < timeout_seconds) {
      if (auto r = next_damage(timeout_seconds - seconds_since(start))) {
        coverage.add(r->x, r->y, r->width, r->height);
        if (coverage.full()) {
          out.seconds = seconds_since(start);
          break;
        }
      }
    }
    if (out.seconds < 0) return out;
    const auto covered = Clock::now();
    while (seconds_since(covered) < 0.25)
      if (auto r = next_damage(0.25 - seconds_since(covered)))
        out.drawn_after += static_cast<int64_t>(r->width) * r->height;
    return out;
  }

  void close_overlay() {
    keyboard_->keys({kEscape});
    settle(0.5, 10);
  }

  // Waits until no damage has come for `quiet` seconds (or `limit` passed).
  void settle(double quiet, double limit) {
    const auto start = Clock::now();
    auto last = Clock::now();
    while (seconds_since(start) < limit && seconds_since(last) < quiet)
      if (next_damage(quiet - seconds_since(last))) last = Clock::now();
  }

  kv::testing::LaunchedApp& launched() { return *app_; }

 private:

  // A desktop with some windows; the pointer rests on one of them, so the
  // overlay opens with its highlight fading in.
  // KV_BENCH_VARIED gives the desktop and the windows pictures of varied
  // pixels (the noise of a photograph) instead of plain colours, whose
  // memory pages a virtual machine's host may merge while the guest idles.
  void paint_desktop() {
    const bool varied = std::getenv("KV_BENCH_VARIED") != nullptr;
    uint32_t seed = 12345;
    auto noisy = [&](uint32_t rgb, int w, int h) {
      std::vector<uint32_t> picture(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (uint32_t& p : picture) {
        seed = seed * 1664525u + 1013904223u;
        p = rgb ^ ((seed >> 8) & 0x1f1f1f);
      }
      return picture;
    };
    if (varied) {
      kv::testing::TestWindowSpec desk;
      desk.width = kWidth;
      desk.height = kHeight;
      desk.type = "_NET_WM_WINDOW_TYPE_DESKTOP";
      desk.picture = noisy(0x406080, kWidth, kHeight);
      x_.create_window(desk);
    }
    const uint32_t colours[] = {0x3060a0, 0xd0d0d0, 0x208040, 0xe0a020, 0x804080};
    for (int i = 0; i < 5; ++i) {
      kv::testing::TestWindowSpec w;
      w.x = 200 + i * 600;
      w.y = 150 + i * 300;
      w.width = 1400;
      w.height = 900;
      w.rgb = colours[i];
      if (varied) w.picture = noisy(colours[i], w.width, w.height);
      w.title = "Window " + std::to_string(i + 1);
      w.pid = 4000000 + static_cast<uint32_t>(i);
      x_.create_window(w);
    }
  }

  void connect() {
    c_ = xcb_connect(x_.display().c_str(), nullptr);
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no X connection");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_damage_id);
    if (!ext || !ext->present) throw std::runtime_error("no DAMAGE extension");
    damage_event_ = static_cast<uint8_t>(ext->first_event + XCB_DAMAGE_NOTIFY);
    std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
    // Raw rectangles: one event per drawing request, as the server does it.
    xcb_damage_create(c_, xcb_generate_id(c_), root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    keyboard_ = std::make_unique<kv::testing::XTestKeyboard>(c_);
    // The pointer over the second window.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, 1500, 900, 0);
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }

  struct Area {
    int x, y, width, height;
  };
  // The next damaged rectangle within `timeout` seconds.
  std::optional<Area> next_damage(double timeout) {
    for (;;) {
      if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        std::optional<Area> out;
        if ((e->response_type & 0x7f) == damage_event_) {
          const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
          out = Area{d->area.x, d->area.y, d->area.width, d->area.height};
        }
        std::free(e);
        if (out) return out;
        continue;
      }
      if (xcb_connection_has_error(c_)) throw std::runtime_error("X connection lost");
      if (timeout <= 0) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      const auto start = Clock::now();
      if (::poll(&p, 1, static_cast<int>(timeout * 1000) + 1) <= 0) return std::nullopt;
      timeout -= seconds_since(start);
    }
  }

  XvfbSession x_;
  std::unique_ptr<kv::testing::LaunchedApp> app_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  uint8_t damage_event_ = 0;
  std::unique_ptr<kv::testing::XTestKeyboard> keyboard_;
};

TrayApp& app() {
  static TrayApp a;
  return a;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Opens and closes the overlay once per iteration, after `idle_seconds` of
// the application doing nothing. Its memory is read just before each press.
void measure_openings(benchmark::State& state, double idle_seconds) {
  TrayApp& a = app();
  std::vector<double> times, drawn, rss, shmem;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
    rss.push_back(a.launched().status_mb("VmRSS"));
    shmem.push_back(a.launched().status_mb("RssShmem"));
    const TrayApp::Opening o = a.open_overlay();
    if (o.seconds < 0) {
      state.SkipWithError("the overlay did not cover the screen");
      break;
    }
    state.SetIterationTime(o.seconds);
    times.push_back(o.seconds * 1000);
    drawn.push_back(static_cast<double>(o.drawn_after) / 1e6);
    a.close_overlay();
  }
  if (!a.launched().running()) state.SkipWithError("the application ended");
  state.counters["median_ms"] = median(times);
  if (!times.empty()) {
    state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
    state.counters["max_ms"] = *std::max_element(times.begin(), times.end());
  }
  state.counters["drawn_after_Mpx"] = median(drawn);
  state.counters["rss_MB"] = median(rss);
  state.counters["rss_shmem_MB"] = median(shmem);
}

// Captures one after another, a second apart.
void BM_ShortcutToOverlayWarm(benchmark::State& state) { measure_openings(state, 1.0); }
BENCHMARK(BM_ShortcutToOverlayWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Each capture after 40 s of the application doing nothing (what is kept
// only for a while has been given back by then).
void BM_ShortcutToOverlayAfterIdle(benchmark::State& state) { measure_openings(state, 40.0); }
BENCHMARK(BM_ShortcutToOverlayAfterIdle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(1);

}  // namespace

BENCHMARK_MAIN();
