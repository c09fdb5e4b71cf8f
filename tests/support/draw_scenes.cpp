/*
 * Builds overlay states for a single display and renders them offscreen as QImages for tests.
 * one_display_state and the scene builders fill an OverlayState, and highlight sets its hover
 * animation. render_frame paints the screenshot and then draw_overlay at the display's scale.
 * at_point and dump_if_asked read or save the resulting frame. render_frame calls
 * ensure_gui_application first, so a QGuiApplication exists before any painting.
 */
#include "support/draw_scenes.h"

#include <QGuiApplication>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "image/qimage_bridge.h"
#include "overlay/draw/draw_overlay.h"
#include "selftest/test_page.h"

namespace kv::testing {

// argc and argv are static because QGuiApplication keeps references to them for its whole life;
// locals would dangle once this returns.
void ensure_gui_application() {
  static int argc = 1;
  static char name[] = "kestrovin-tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's font caches are gone by the time static objects
  // are destroyed at exit.
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

ImageRef solid_image(uint32_t width, uint32_t height, uint32_t rgb) {
  // Widened to size_t before multiplying, so large sizes do not overflow 32-bit arithmetic.
  const size_t length = size_t{width} * height * 4;
  std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
  // Pixels are stored B, G, R, A: for 0x336699 each pixel's bytes are 0x99, 0x66, 0x33, 0xFF.
  for (size_t i = 0; i < length; i += 4) {
    bytes[i] = rgb & 0xff;
    bytes[i + 1] = (rgb >> 8) & 0xff;
    bytes[i + 2] = (rgb >> 16) & 0xff;
    bytes[i + 3] = 255;
  }
  return Image::make_bgra(width, height, size_t{width} * 4, std::move(bytes), length);
}

OverlayState one_display_state(const ImageRef& screenshot, double scale, Point mouse, std::vector<WindowInfo> windows) {
  OverlayState s;
  DisplayCapture d;
  d.image = screenshot;
  // Points are pixels over the scale: a 2880 x 1800 image at scale 2 gives a 1440 x 900 display,
  // used for both the frame and the capture size.
  const double w = screenshot->width() / scale, h = screenshot->height() / scale;
  d.info.frame_width = d.info.capture_width = w;
  d.info.frame_height = d.info.capture_height = h;
  d.info.scale = scale;
  s.displays.push_back(std::move(d));
  s.windows = std::move(windows);
  s.mouse = mouse;
  return s;
}

void highlight(OverlayState& s, uint64_t window_index, Rect r, double start, HoverMode mode, Rect from,
               double corner_radius) {
  s.hover.mode = mode;
  s.hover.rect = r;
  s.hover.from_rect = from;
  s.hover.start_time = start;
  // Always display 0, the only one one_display_state makes.
  s.hover.display_index = 0;
  s.hover.window_index = window_index;
  s.hover.corner_radius = corner_radius;
}

QImage render_frame(const OverlayState& state, uint64_t d) {
  ensure_gui_application();
  const DisplayCapture& display = state.displays[d];
  const double scale = display.info.scale;
  // Points back to pixels, rounded to the nearest: 1440 points at scale 2 give 2880 pixels, and
  // the 0.5 keeps a value just under a whole number from truncating one short.
  QImage frame(static_cast<int>(display.info.frame_width * scale + 0.5),
               static_cast<int>(display.info.frame_height * scale + 0.5), QImage::Format_ARGB32_Premultiplied);
  // Starts fully transparent, so only what is drawn shows.
  frame.fill(0);
  {
    QPainter p(&frame);
    // From here on drawing is in points; the screenshot is stretched over the display's size in
    // points, which at this scale fills the frame.
    p.scale(scale, scale);
    const Rect bounds{0, 0, display.info.frame_width, display.info.frame_height};
    p.drawImage(QRectF(0, 0, bounds.width, bounds.height), qimage_of(display.image));
    draw_overlay(state, d, p, bounds);
  }
  return frame;
}

QColor at_point(const QImage& frame, double scale, double x, double y) {
  // Truncates to the pixel holding the point: (10.7, 3.2) at scale 2 reads pixel (21, 6).
  return frame.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

void dump_if_asked(const QImage& image, const std::string& name) {
  const char* dir = std::getenv("KV_DRAW_DUMP");
  // An empty variable counts as unset.
  if (dir && *dir) image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

OverlayState busy_scene(const ImageRef& screenshot, double scale) {
  OverlayState s = one_display_state(screenshot, scale, {1500, 700});
  s.selection = Rect{200, 150, 760, 440};
  // The render test's marks, moved from the page's (20, 20) corner to the
  // selection's.
  for (Annotation a : render_test_annotations()) {
    // (180, 130) is the selection's corner (200, 150) less the page's (20, 20); `a` is a copy, so
    // the list returned by render_test_annotations is left as it was.
    auto move = [](Point& p) { p = {p.x + 180, p.y + 130}; };
    move(a.start);
    move(a.end);
    move(a.origin);
    move(a.center);
    for (Point& p : a.points) move(p);
    s.annotations.push_back(std::move(a));
  }
  s.tool = Tool::Text;
  s.text_entry = "Typing here";
  s.text_origin = {620, 520};
  s.hovered_button = 6;
  s.color_popup_open = true;
  return s;
}

OverlayState dragging_scene(const ImageRef& screenshot, double scale) {
  OverlayState s = one_display_state(screenshot, scale, {960, 590});
  s.selection = Rect{200, 150, 760, 440};
  s.drag.mode = DragModeKind::NewSelection;
  // The drag starts at the selection's top-left corner.
  s.drag.start = {200, 150};
  return s;
}

}  // namespace kv::testing
