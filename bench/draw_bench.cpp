// Drawing one overlay frame and composing the exported image, offscreen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "image/qimage_bridge.h"
#include "overlay/draw/annotation_renderer.h"
#include "overlay/draw/draw_overlay.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/frame_areas.h"
#include "platform/qt/band_painting.h"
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

// The first frame of an overlay over one 3840 x 2160 display at scale 1, as
// the shortcut shows it: the frozen screenshot dimmed but for the window
// under the pointer, whose highlight is just fading in, and the hint.
struct FirstFrame {
  FirstFrame() : s(scene()), frozen(qimage_of(s.displays[0].image)) {}
  static OverlayState scene() {
    ensure_gui_application();
    WindowInfo w;
    w.owner_name = "Preview";
    w.owner_pid = -1;
    w.x = 800, w.y = 450, w.width = 1400, w.height = 900;
    OverlayState s = one_display_state(screenshot_4k(), 1, {1500, 900}, {w});
    highlight(s, 0, {800, 450, 1400, 900}, 1000 - 0.01);
    return s;
  }
  StillClock clock{1000};
  const OverlayState s;
  const QImage frozen;
  const Rect bounds{0, 0, 3840, 2160};
};

// Bands drawn into one reused block and shown nowhere.
class ScratchTarget : public BandTarget {
 public:
  uint32_t rows_per_block(uint32_t) const override { return kMaxBandRows; }
  uint8_t* next_block(uint32_t width, uint32_t rows) override {
    block_.resize(size_t{width} * rows * 4);
    return block_.data();
  }
  void put_block(const QRect&, int32_t, int32_t) override {}

 private:
  std::vector<uint8_t> block_;
};

// The frozen image and the overlay painted whole into one 33 MB frame
// (as Qt's backing store of the window would be painted), or in bands, as
// the live view paints them into its window.
void BM_DrawFirstFrame(benchmark::State& state) {
  const FirstFrame f;
  const OverlayState& s = f.s;
  if (state.range(0) == 0) {
    QImage frame(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    frame.fill(0);
    for (auto _ : state) {
      QPainter p(&frame);
      p.drawImage(QRectF(0, 0, 3840, 2160), f.frozen);
      draw_overlay(s, 0, p, f.bounds);
      p.end();
      benchmark::DoNotOptimize(frame.constBits());
    }
    return;
  }
  ScratchTarget target;
  for (auto _ : state)
    paint_in_bands(QRegion(0, 0, 3840, 2160), 1, QSize(3840, 2160), target, f.frozen,
                   [&](QPainter& p) { draw_overlay(s, 0, p, f.bounds); });
}
BENCHMARK(BM_DrawFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class MeasuredText : public OverlayTextMetrics {
 public:
  Size text_size(std::string_view text, double size) const override { return measure_text(text, size); }
};

// One tick of that highlight's fade-in: what changed since the tick before
// (its glow, lines and label), painted in bands. With the areas worked out.
void BM_DrawHighlightTick(benchmark::State& state) {
  const FirstFrame f;
  const OverlayState& s = f.s;
  const MeasuredText metrics;
  ScratchTarget target;
  double area = 0;
  for (auto _ : state) {
    const std::vector<Rect> areas =
        changed_areas(frame_layout(s, 0, 1000 - 1 / 120.0, metrics), frame_layout(s, 0, 1000, metrics), f.bounds);
    QRegion region;
    area = 0;
    for (const Rect& r : areas) {
      region += QRectF(r.x, r.y, r.width, r.height).toAlignedRect();
      area += r.width * r.height;
    }
    paint_in_bands(region, 1, QSize(3840, 2160), target, f.frozen, [&](QPainter& p) { draw_overlay(s, 0, p, f.bounds); });
  }
  state.counters["area_Mpx"] = area / 1e6;
}
BENCHMARK(BM_DrawHighlightTick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
