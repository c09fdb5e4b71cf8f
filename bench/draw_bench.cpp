// Drawing one overlay frame and composing the exported image, offscreen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "image/qimage_bridge.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/draw/draw_overlay.h"
#include "selftest/test_page.h"
#include "support/draw_scenes.h"

namespace {

using namespace kv;
using namespace kv::testing;

// A 3840 x 2160 screenshot (a 1920 x 1080 point display at scale 2) showing
// the test page on a plain desktop.
ImageRef screenshot_4k() {
  static const ImageRef shot = [] {
    QImage big(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    big.fill(QColor(64, 96, 128));
    QPainter p(&big);
    p.drawImage(400, 300, qimage_of(make_test_page()));
    p.end();
    return image_from_qimage(big);
  }();
  return shot;
}

// draw_overlay alone into a 3840 x 2160 frame reused between iterations (the
// frozen screenshot under it is the panel's, drawn apart).
void run_frame(benchmark::State& state, const OverlayState& scene) {
  StillClock clock;
  QImage frame(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  frame.fill(0);
  draw_overlay(scene, 0, *std::make_unique<QPainter>(&frame), {0, 0, 1920, 1080});  // fills the caches
  for (auto _ : state) {
    QPainter p(&frame);
    p.scale(2, 2);
    draw_overlay(scene, 0, p, {0, 0, 1920, 1080});
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
}

void BM_DrawBusySelection(benchmark::State& state) {
  ensure_gui_application();
  run_frame(state, busy_scene(screenshot_4k(), 2));
}
BENCHMARK(BM_DrawBusySelection)->Unit(benchmark::kMillisecond);

void BM_DrawDraggingWithMagnifier(benchmark::State& state) {
  ensure_gui_application();
  run_frame(state, dragging_scene(screenshot_4k(), 2));
}
BENCHMARK(BM_DrawDraggingWithMagnifier)->Unit(benchmark::kMillisecond);

// One frame of a highlight glide: a new rectangle size every frame (1), the
// same rectangle (0), or a new corner radius every frame (2: the glow's
// pieces made anew each time, as for the first window of each radius).
void BM_DrawHighlightGlide(benchmark::State& state) {
  ensure_gui_application();
  StillClock clock(1000);
  OverlayState s = one_display_state(screenshot_4k(), 2, {600, 500});
  WindowInfo w;
  w.owner_name = "Preview";
  w.owner_pid = -1;
  s.windows = {w};
  s.hover.mode = HoverMode::Glide;
  s.hover.corner_radius = 10;
  QImage frame(3840, 2160, QImage::Format_ARGB32_Premultiplied);
  frame.fill(0);
  int step = 0;
  for (auto _ : state) {
    // 17 frames of 1/120 s make one 0.14 s glide.
    const int k = state.range(0) == 1 ? step++ % 17 : 16;
    if (state.range(0) == 2) s.hover.corner_radius = 3 + (step++ % 30);
    s.hover.from_rect = {200, 150, 800, 500};
    s.hover.rect = {300, 200, 1000, 650};
    s.hover.start_time = 1000 - k / 120.0;
    QPainter p(&frame);
    p.scale(2, 2);
    draw_overlay(s, 0, p, {0, 0, 1920, 1080});
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_DrawHighlightGlide)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The render scene: the ten marks on the test page, selection (20, 20,
// 760, 440) at scale 2, into a 1520 x 880 image.
void BM_ComposeRenderScene(benchmark::State& state) {
  ensure_gui_application();
  const ImageRef page = make_test_page();
  const std::vector<Annotation> marks = render_test_annotations();
  compose_selection_image(page, {20, 20, 760, 440}, marks, 2);
  for (auto _ : state) benchmark::DoNotOptimize(compose_selection_image(page, {20, 20, 760, 440}, marks, 2));
}
BENCHMARK(BM_ComposeRenderScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
