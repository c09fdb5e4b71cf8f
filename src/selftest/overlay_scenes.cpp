/*
 * Renders fixed overlay scenes over one screenshot, which is either a loaded image or the
 * generated test page. Each scene is an OverlayState drawn as the screenshot plus the overlay into
 * a bitmap twice the display's point size, then written as overlay_{name}.png. A loaded file gets
 * the annotate, window and ruler scenes; the test page gets selected, pre_select, ruler and
 * hover_action. The display is taken to be at scale 2, so points are half the screenshot's pixels.
 */
#include "selftest/overlay_scenes.h"

#include <QPainter>
#include <cstdio>

#include "base/text.h"
#include "image/bitmap_context.h"
#include "image/bitmap_painter.h"
#include "image/image_file.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/draw_overlay.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/window_highlight.h"
#include "selftest/drawing_app.h"
#include "selftest/load_image_file.h"
#include "selftest/test_page.h"

namespace kv {
namespace {

// These are palette indexes passed to palette_color and toolbar button indexes set as
// hovered_button; the scenes depend on them staying fixed.
enum : uint64_t { kRed = 0, kGreen = 3 };
constexpr uint8_t kMarkerButton = 6, kCopyButton = 17;

// Every mark starts from the palette colour's rgba and a stroke width; the helpers below fill in
// the fields specific to each kind.
Annotation mark(AnnotationKind kind, uint64_t colour, double width) {
  Annotation a;
  a.kind = kind;
  a.color = palette_color(colour).rgba;
  a.width = width;
  return a;
}

Annotation two_point(AnnotationKind kind, Point start, Point end, uint64_t colour, double width = 3) {
  Annotation a = mark(kind, colour, width);
  a.start = start;
  a.end = end;
  return a;
}

Annotation step(uint32_t number, Point center, uint64_t colour) {
  Annotation a = mark(AnnotationKind::NumberedStep, colour, 3);
  a.number = number;
  a.center = center;
  return a;
}

Annotation text(const char* words, Point origin, uint64_t colour) {
  Annotation a = mark(AnnotationKind::Text, colour, 3);
  a.text = words;
  a.origin = origin;
  return a;
}

// The marks of the "annotate" scene: a price and a day ringed and
// numbered, with a note and an arrow.
std::vector<Annotation> annotate_marks() {
  return {
      two_point(AnnotationKind::Rectangle, {536, 338}, {642, 390}, kRed),
      step(1, {520, 338}, kRed),
      two_point(AnnotationKind::Ellipse, {864, 318}, {946, 392}, kGreen),
      step(2, {948, 318}, kGreen),
      text("Thursday is cheaper", {560, 482}, kRed),
      two_point(AnnotationKind::Arrow, {770, 496}, {950, 495}, kRed, 4),
  };
}

void draw_scene(QPainter& painter, const OverlayScene& scene, const ImageRef& screenshot, Rect bounds) {
  draw_image_flipped(painter, bounds, qimage_of(screenshot));
  draw_overlay(scene.state, 0, painter, bounds);
}

}  // namespace

DisplayInfo test_display(const ImageRef& screenshot) {
  // Points are half the pixels: a 2560 x 1600 screenshot gives a 1280 x 800 display at origin 0,0
  // with scale 2.
  const double w = screenshot->width() / 2.0, h = screenshot->height() / 2.0;
  return {0, 0, w, h, 0, 0, w, h, 2};
}

OverlayState make_test_overlay_state(const DisplayInfo& display, const ImageRef& screenshot, bool from_file,
                                     std::optional<Rect> selection, Tool tool, double mouse_x, double mouse_y) {
  OverlayState s;
  s.selection = selection;
  s.displays.push_back({screenshot, display, std::nullopt});
  // The one listed window depends on the source. The window scene's mouse at 700,600 lies inside
  // the file case's window, which spans 100..1180 by 64..754.
  s.windows.push_back(from_file ? WindowInfo{"Safari", 100, 64, 1080, 690, -1}
                                : WindowInfo{"Preview", 40, 40, 340, 220, -1});
  s.color_index = kRed;
  s.stroke_width = 3;
  s.mouse = {mouse_x, mouse_y};
  s.animating = true;
  s.magnifier = true;
  s.intent = CaptureIntent::Area;
  s.tool = tool;
  s.hovered_button = kNoToolbarButton;
  return s;
}

std::vector<OverlayScene> overlay_scenes(const ImageRef& screenshot, bool from_file) {
  const DisplayInfo display = test_display(screenshot);
  auto state = [&](std::optional<Rect> selection, Tool tool, double x, double y) {
    return make_test_overlay_state(display, screenshot, from_file, selection, tool, x, y);
  };
  std::vector<OverlayScene> scenes;
  if (from_file) {
    scenes.push_back({"annotate", state(Rect{130, 180, 1020, 400}, Tool::Arrow, 952, 494)});
    // scenes.back() is the scene just pushed, so the marks go only to the annotate scene.
    scenes.back().state.annotations = annotate_marks();
    scenes.push_back({"window", state(std::nullopt, Tool::None, 700, 600)});
    scenes.push_back({"ruler", state(std::nullopt, Tool::Ruler, 905, 365)});
    return scenes;
  }
  scenes.push_back({"selected", state(Rect{400, 60, 320, 200}, Tool::Arrow, 500, 150)});
  // This reference into the vector is used only before the next push_back, since a push_back may
  // reallocate the vector and leave the reference dangling.
  OverlayState& selected = scenes.back().state;
  selected.annotations = {two_point(AnnotationKind::Rectangle, {410, 70}, {700, 165}, kRed),
                          step(1, {690, 230}, kRed)};
  selected.text_entry = "Typing here";
  selected.text_origin = {420, 200};
  selected.hovered_button = kMarkerButton;
  selected.color_popup_open = true;
  scenes.push_back({"pre_select", state(std::nullopt, Tool::None, 200, 150)});
  scenes.push_back({"ruler", state(std::nullopt, Tool::Ruler, 200, 150)});
  scenes.push_back({"hover_action", state(Rect{400, 300, 300, 150}, Tool::None, 560, 470)});
  scenes.back().state.hovered_button = kCopyButton;
  return scenes;
}

std::optional<std::string> render_overlay_scenes(const std::string& folder, ImageRef screenshot, bool from_file) {
  std::vector<OverlayScene> scenes = overlay_scenes(screenshot, from_file);
  const DisplayInfo display = test_display(screenshot);
  const Rect bounds{0, 0, display.frame_width, display.frame_height};
  // Whole pixels of the display at scale 2: the screenshot's own size.
  const auto width = static_cast<uint32_t>(saturating_i64(bounds.width * 2));
  const auto height = static_cast<uint32_t>(saturating_i64(bounds.height * 2));
  for (OverlayScene& scene : scenes) {
    // The hover highlight is computed from the scene's windows and mouse just before drawing,
    // because make_test_overlay_state leaves hover unset.
    refresh_window_highlight(scene.state);
    // The highlight's 0.14 s animation is over by the time it is drawn.
    if (scene.state.hover.mode != HoverMode::None) scene.state.hover.start_time -= 1;
    auto bitmap = create_bitmap_context(width, height);
    // Failures return a short tag ("ctx" or "img") or the writer's message; files written for
    // earlier scenes stay on disk.
    if (!bitmap) return "ctx";
    QPainter& painter = bitmap_painter(*bitmap);
    // Scale 2 lets the scene be drawn in points while still filling every pixel of the bitmap.
    painter.scale(2, 2);
    draw_scene(painter, scene, screenshot, bounds);
    const ImageRef frame = bitmap->make_image();
    if (!frame) return "img";
    const WriteResult written = write_image_file(frame, join_path(folder, "overlay_" + scene.name + ".png"));
    if (!written.ok()) return written.error;
    // Each state is cleared once its file is written, which drops its references to the screenshot
    // before the next scene is drawn.
    scene.state = {};
  }
  return std::nullopt;
}

int run_overlay_scenes(const std::string& folder, const std::optional<std::string>& image_path) {
  // This is created first: drawing text needs the QGuiApplication, and it installs the clock the
  // overlay reads for the whole run.
  DrawingApplication drawing;
  // Without a path the generated test page is used, and from_file is false, which selects the
  // other set of scenes.
  ImageRef screenshot = image_path ? load_image_file(*image_path) : make_test_page();
  if (!screenshot) return 1;  // said by load_image_file
  if (auto error = render_overlay_scenes(folder, std::move(screenshot), image_path.has_value())) {
    std::fprintf(stderr, "%s\n", error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace kv
