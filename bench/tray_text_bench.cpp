// The tray application's memory, as a user runs it in a private Xvfb with a
// window manager and a tray: idle, once its tray icon is there (1920 x 1080,
// as `make run` starts it); and reading the text of a whole 3840 x 2160
// screen of dense text with the text action, from the key to the toast,
// with its memory after each read. KV_BENCH_APP names another build of the
// program to measure (the launcher, "kestrovin"); KV_BENCH_READS the number
// of reads (10).
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dense_text_page.h"
#include "support/launched_app.h"
#include "support/xvfb_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using kv::testing::XvfbSession;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string program() { return std::getenv("KV_BENCH_APP") ? std::getenv("KV_BENCH_APP") : KV_APP_PATH; }

struct Window {
  xcb_window_t id = 0;
  int width = 0, height = 0;
  bool override_redirect = false;
  std::string name;
};

std::string text_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  if (!r) return {};
  std::string s(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(xcb_get_property_value_length(r)));
  std::free(r);
  return s;
}

// The application's windows on screen, anywhere in the tree.
std::vector<Window> app_windows(XvfbSession& x) {
  xcb_connection_t* c = x.connection();
  std::vector<Window> out;
  std::function<void(xcb_window_t)> walk = [&](xcb_window_t parent) {
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
    if (!tree) return;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attr = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      if (!attr) continue;
      const bool viewable = attr->map_state == XCB_MAP_STATE_VIEWABLE, override_redirect = attr->override_redirect;
      std::free(attr);
      if (!viewable) continue;
      if (text_property(c, kids[i], XCB_ATOM_WM_CLASS).find("estrovin") != std::string::npos) {
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
        Window w{kids[i], g ? g->width : 0, g ? g->height : 0, override_redirect,
                 text_property(c, kids[i], XCB_ATOM_WM_NAME)};
        std::free(g);
        out.push_back(w);
      }
      walk(kids[i]);
    }
    std::free(tree);
  };
  walk(x.root());
  return out;
}

bool has_tray_icon(XvfbSession& x) {
  for (const Window& w : app_windows(x))
    if (w.width <= 64 && w.height <= 64) return true;
  return false;
}
bool has_overlay(XvfbSession& x) {
  for (const Window& w : app_windows(x))
    if (w.override_redirect && w.width >= 500) return true;
  return false;
}
std::optional<std::string> toast(XvfbSession& x) {
  for (const Window& w : app_windows(x))
    if (w.override_redirect && w.width > 64 && w.height < 80 && !w.name.empty()) return w.name;
  return std::nullopt;
}

void xdotool(XvfbSession& x, std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  x.run(args, 20);
}

// Resident memory once it has stopped moving: sampled every half second
// until two samples lie within 0.2 MB (at most `limit` seconds).
double settled_rss(const kv::testing::LaunchedApp& app, double limit = 10) {
  double last = app.status_mb("VmRSS");
  const auto start = Clock::now();
  while (seconds_since(start) < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double now = app.status_mb("VmRSS");
    if (std::abs(now - last) < 0.2) return now;
    last = now;
  }
  return last;
}

// Whether the process maps a library whose path holds `name`.
bool maps_library(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(in, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// Launches, waits for the tray icon, then for the memory to settle.
void BM_IdleTray(benchmark::State& state) {
  std::vector<double> rss;
  bool tesseract = false;
  for (auto _ : state) {
    XvfbSession x(kv::testing::desktop_session(1920, 1080));
    kv::testing::LaunchedApp app(x, program());
    if (!XvfbSession::wait_until([&] { return has_tray_icon(x); }, 30)) {
      state.SkipWithError("no tray icon");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    rss.push_back(settled_rss(app));
    tesseract = tesseract || maps_library(app.pid(), "libtesseract");
  }
  state.counters["rss_MB"] = median(rss);
  state.counters["rss_min_MB"] = *std::min_element(rss.begin(), rss.end());
  state.counters["rss_max_MB"] = *std::max_element(rss.begin(), rss.end());
  state.counters["tesseract_mapped"] = tesseract;
}
BENCHMARK(BM_IdleTray)->Iterations(5)->Unit(benchmark::kMillisecond);

// The screen shows the page as the root window's background.
void show_on_root(XvfbSession& x, const QImage& picture) {
  xcb_connection_t* c = x.connection();
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, static_cast<uint16_t>(picture.width()),
                    static_cast<uint16_t>(picture.height()));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  for (int y = 0; y < picture.height(); y += 64) {
    const int rows = std::min(64, picture.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(picture.width()),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, screen->root_depth,
                  static_cast<uint32_t>(picture.width() * 4 * rows), picture.constScanLine(y));
  }
  xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
  xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
  x.sync();
}

// Opens the overlay, selects the whole screen, and presses `key`; the
// seconds until the toast says something that `done` accepts, or -1.
double finish_whole_screen(XvfbSession& x, const std::string& key, const std::function<bool(const std::string&)>& done,
                           double timeout) {
  XvfbSession::wait_until([&] { return !toast(x); }, 10);
  bool open = false;
  for (int attempt = 0; attempt < 20 && !open; ++attempt) {
    xdotool(x, {"mousemove", "1920", "1080", "key", "super+shift+2"});
    open = XvfbSession::wait_until([&] { return has_overlay(x) && x.keyboard_grabbed(); }, 1);
  }
  if (!open) return -1;
  xdotool(x, {"mousemove", "0", "0", "mousedown", "1", "mousemove", "1920", "1080", "mousemove", "3839", "2159",
              "mouseup", "1"});
  const auto start = Clock::now();
  xdotool(x, {"key", key});
  if (!XvfbSession::wait_until(
          [&] {
            const auto t = toast(x);
            return t && done(*t);
          },
          timeout))
    return -1;
  return seconds_since(start);
}

void BM_ReadTextOf4KScreen(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "tray_text_bench", *argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication qt(argc, argv);
  const kv::bench::DenseTextPage page = kv::bench::dense_text_page(3840, 2160);
  XvfbSession x(kv::testing::desktop_session(3840, 2160));
  show_on_root(x, page.image);
  kv::testing::LaunchedApp app(x, program());
  if (!XvfbSession::wait_until([&] { return has_tray_icon(x); }, 30)) {
    state.SkipWithError("no tray icon");
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double idle = settled_rss(app);
  // The overlay's own memory after a copy of the same selection, for
  // comparison (its capture memory is kept for a while).
  if (finish_whole_screen(x, "ctrl+c", [](const std::string& t) { return t == "Copied to clipboard"; }, 30) < 0) {
    state.SkipWithError("the copy did not finish");
    return;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double after_copy = app.status_mb("VmRSS");
  std::vector<double> seconds, at_toast, later;
  int lines = 0;
  for (auto _ : state) {
    const double s = finish_whole_screen(
        x, "x", [](const std::string& t) { return t.rfind("Copied ", 0) == 0 && t.find("of text") != std::string::npos; },
        1200);
    if (s < 0) {
      state.SkipWithError("the text was not read");
      return;
    }
    state.SetIterationTime(s);
    seconds.push_back(s);
    at_toast.push_back(app.status_mb("VmRSS"));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    later.push_back(app.status_mb("VmRSS"));
    lines = kv::bench::lines_read(x.run({"xclip", "-selection", "clipboard", "-o"}, 20).output, page.lines);
  }
  state.counters["first_read_s"] = seconds.front();
  state.counters["later_reads_s"] = median(std::vector<double>(seconds.begin() + 1, seconds.end()));
  state.counters["idle_MB"] = idle;
  state.counters["after_copy_3s_MB"] = after_copy;
  state.counters["at_toast_max_MB"] = *std::max_element(at_toast.begin(), at_toast.end());
  state.counters["after_read_3s_MB"] = median(later);
  state.counters["after_read_3s_max_MB"] = *std::max_element(later.begin(), later.end());
  state.counters["after_last_read_3s_MB"] = later.back();
  state.counters["lines_read"] = lines;
  state.counters["lines"] = static_cast<double>(page.lines.size());
}
BENCHMARK(BM_ReadTextOf4KScreen)
    ->Iterations(std::getenv("KV_BENCH_READS") ? std::atoi(std::getenv("KV_BENCH_READS")) : 10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
