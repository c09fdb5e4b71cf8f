// What a scrolling capture costs while nothing scrolls: the tray
// application in a private Xvfb of 2880 x 1800 with a still window, a
// scrolling capture of a 2000 x 1200 area of it started as a user starts one
// (the shortcut, a drag, S), then the CPU time the application takes over
// 10 s of nothing changing on the screen; and, for comparison, the tray
// application's own over 10 s with no capture running.
//
// Counters: `cpu_percent` of one core over the measured time.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/launched_app.h"
#include "support/xvfb_session.h"

namespace {

using kv::testing::XvfbSession;
constexpr int kWidth = 2880, kHeight = 1800;
constexpr xcb_keysym_t kShift = 0xffe1, kSuper = 0xffeb;

// CPU seconds the process has taken, all its threads.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i == 14 || i == 15) ticks += std::stod(f);  // utime, stime
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class ScrollingApp {
 public:
  ScrollingApp() : x_(kv::testing::desktop_session(kWidth, kHeight)) {
    // A still window under the area: varied pixels, as a page of text.
    kv::testing::TestWindowSpec w;
    w.x = 100, w.y = 100, w.width = 2400, w.height = 1500;
    w.title = "Page";
    uint32_t seed = 7;
    w.picture.resize(static_cast<size_t>(w.width) * static_cast<size_t>(w.height));
    for (uint32_t& p : w.picture) {
      seed = seed * 1664525u + 1013904223u;
      p = (seed >> 8) & 0xffffff;
    }
    x_.create_window(w);
    app_ = std::make_unique<kv::testing::LaunchedApp>(x_, KV_APP_PATH);
    c_ = xcb_connect(x_.display().c_str(), nullptr);
    if (xcb_connection_has_error(c_)) throw std::runtime_error("no X connection");
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    keyboard_ = std::make_unique<kv::testing::XTestKeyboard>(c_);
  }
  ~ScrollingApp() {
    keyboard_.reset();
    if (c_) xcb_disconnect(c_);
  }

  pid_t pid() const { return app_->pid(); }

  void start_scrolling_capture() {
    // The first presses find the application still starting.
    bool opened = false;
    for (int attempt = 0; attempt < 40 && !opened; ++attempt) {
      keyboard_->keys({kSuper, kShift, '2'});
      opened = XvfbSession::wait_until([&] { return window_with_role("overlay"); }, 1);
    }
    if (!opened) throw std::runtime_error("the shortcut never opened an overlay");
    pointer(300, 200);
    button(true);
    pointer(1300, 800);
    pointer(2300, 1400);
    button(false);
    keyboard_->keys({'s'});
    if (!XvfbSession::wait_until([&] { return window_with_role("scroll-controls"); }, 10))
      throw std::runtime_error("no scrolling capture panel");
  }

 private:
  void pointer(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void button(bool press) {
    xcb_test_fake_input(c_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  // A viewable window whose WM_WINDOW_ROLE is `role`, anywhere in the tree.
  bool window_with_role(const std::string& role) {
    auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 14, "WM_WINDOW_ROLE"), nullptr);
    const xcb_atom_t role_atom = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    std::vector<xcb_window_t> todo{root_};
    bool found = false;
    while (!todo.empty() && !found) {
      const xcb_window_t w = todo.back();
      todo.pop_back();
      auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!tree) continue;
      const xcb_window_t* kids = xcb_query_tree_children(tree);
      for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        todo.push_back(kids[i]);
        auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
        auto* p = xcb_get_property_reply(c_, xcb_get_property(c_, 0, kids[i], role_atom, XCB_ATOM_STRING, 0, 32), nullptr);
        found = a && a->map_state == XCB_MAP_STATE_VIEWABLE && p &&
                std::string(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p)) == role;
        std::free(a);
        std::free(p);
      }
      std::free(tree);
    }
    return found;
  }

  XvfbSession x_;
  std::unique_ptr<kv::testing::LaunchedApp> app_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
  std::unique_ptr<kv::testing::XTestKeyboard> keyboard_;
};

ScrollingApp& app() {
  static ScrollingApp a;
  return a;
}

void measure_idle(benchmark::State& state, bool scrolling_capture) {
  ScrollingApp& a = app();
  if (scrolling_capture) a.start_scrolling_capture();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double before = cpu_seconds(a.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += cpu_seconds(a.pid()) - before;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}

void BM_TrayIdle(benchmark::State& state) { measure_idle(state, false); }
BENCHMARK(BM_TrayIdle)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

void BM_ScrollingCaptureIdle(benchmark::State& state) { measure_idle(state, true); }
BENCHMARK(BM_ScrollingCaptureIdle)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
