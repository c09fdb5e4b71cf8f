// The self-test modes as a user runs them: the whole command, from start to
// exit, against a private Xvfb of 3840 x 2160 showing a screenshot-like
// picture. Counters give the times the modes print themselves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/screenshot_picture.h"
#include "support/xvfb_session.h"

extern char** environ;

namespace {

constexpr int kWidth = 3840, kHeight = 2160;

// The session with the picture as the root window's background.
kv::testing::XvfbSession& session() {
  static auto s = [] {
    kv::testing::XvfbOptions o;
    o.width = kWidth;
    o.height = kHeight;
    auto x = std::make_unique<kv::testing::XvfbSession>(o);
    // The picture's text needs the toolkit's fonts, which need no display.
    static int argc = 1;
    static char name[] = "selftest_bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    const QImage picture = kv::testing::screenshot_picture(kWidth, kHeight);
    xcb_connection_t* c = x->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, kWidth, kHeight);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Rows of B,G,R,X: the 24-bit TrueColor layout.
    constexpr int kRows = 64;
    for (int y = 0; y < kHeight; y += kRows) {
      const int rows = std::min(kRows, kHeight - y);
      xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, kWidth, rows, 0, static_cast<int16_t>(y), 0,
                    screen->root_depth, static_cast<uint32_t>(kWidth * 4 * rows), picture.constScanLine(y));
    }
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    x->sync();
    return x;
  }();
  return *s;
}

std::string temp_folder() {
  static const std::string dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "kv-selftest-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return dir;
}

struct Run {
  double wall_ms = 0;
  std::string out;
  int status = -1;
};

// Runs a command to its end with the session's DISPLAY; its wall time from
// spawning to reaping, and its standard output.
Run run(const std::vector<std::string>& argv) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_strings.push_back(*e);
  env_strings.push_back("DISPLAY=" + session().display());
  std::vector<char*> envp, args;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  Run r;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) std::abort();
  close(out[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  r.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  close(out[0]);
  posix_spawn_file_actions_destroy(&actions);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The number in the first match of `pattern` in the text.
double printed_ms(const std::string& text, const char* pattern) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(pattern))) return -1;
  return std::stod(m[1]);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

void whole_command(benchmark::State& state, std::vector<std::string> args, const char* printed) {
  session();
  std::vector<double> wall, own;
  for (auto _ : state) {
    const Run r = run(args);
    if (r.status != 0) state.SkipWithError("the command failed");
    wall.push_back(r.wall_ms);
    own.push_back(printed_ms(r.out, printed));
    state.SetIterationTime(r.wall_ms / 1000);
  }
  state.counters["printed_ms"] = median(own);
}

constexpr const char* kCaptureLine = "screen 0: [0-9]+x[0-9]+ in ([0-9]+) ms";

// `kestrovin --capture-test out.png`: start, capture through the program's
// own path, PNG, exit.
void BM_CaptureTestPng(benchmark::State& state) {
  whole_command(state, {KV_APP_PATH, "--capture-test", temp_folder() + "/out.png"}, kCaptureLine);
  state.counters["file_mb"] = std::filesystem::file_size(temp_folder() + "/out.png") / 1e6;
}
BENCHMARK(BM_CaptureTestPng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

void BM_CaptureTestJpeg(benchmark::State& state) {
  whole_command(state, {KV_APP_PATH, "--capture-test", temp_folder() + "/out.jpg"}, kCaptureLine);
  state.counters["file_mb"] = std::filesystem::file_size(temp_folder() + "/out.jpg") / 1e6;
}
BENCHMARK(BM_CaptureTestJpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

// The floor as a whole command: a process that makes one segment, grabs
// the root into it and exits.
void BM_BareGrabProcess(benchmark::State& state) {
  whole_command(state, {KV_BARE_GRAB_PATH}, "grabbed in ([0-9.]+) ms");
}
BENCHMARK(BM_BareGrabProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

// The capture time the capture test prints against the bare grab's own,
// taken in turns so that both see the same load; both are fresh processes
// that connect and make their shared memory first.
void BM_CaptureOverBareGrabInTurns(benchmark::State& state) {
  session();
  std::vector<double> bare, capture;
  for (auto _ : state) {
    const Run b = run({KV_BARE_GRAB_PATH});
    const Run c = run({KV_APP_PATH, "--capture-test", temp_folder() + "/turns.jpg"});
    if (b.status != 0 || c.status != 0) state.SkipWithError("a command failed");
    bare.push_back(printed_ms(b.out, "grabbed in ([0-9.]+) ms"));
    capture.push_back(printed_ms(c.out, kCaptureLine));
    state.SetIterationTime((b.wall_ms + c.wall_ms) / 1000);
  }
  state.counters["bare_ms"] = median(bare);
  state.counters["capture_ms"] = median(capture);
  state.counters["ratio"] = median(capture) / median(bare);
}
BENCHMARK(BM_CaptureOverBareGrabInTurns)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

// `kestrovin --render-test out.png`: the printed time covers the
// composition of the ten marks only.
void BM_RenderTest(benchmark::State& state) {
  whole_command(state, {KV_APP_PATH, "--render-test", temp_folder() + "/render.png"},
                "rendered [0-9]+x[0-9]+ in ([0-9.]+) ms");
}
BENCHMARK(BM_RenderTest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

}  // namespace

BENCHMARK_MAIN();
