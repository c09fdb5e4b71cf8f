// Frames painted the way the live overlay paints them, in bands straight
// from the frozen image: all of a frame, or only some areas of it after a
// change, at scale 1 and 2.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/draw_overlay.h"
#include "platform/qt/band_painting.h"
#include "selftest/test_page.h"

namespace kv::testing {
namespace {

// Lays the bands' shown parts into one image of the window's size.
class ImageTarget : public BandTarget {
 public:
  ImageTarget(QImage& into, uint32_t rows) : into_(into), rows_(rows) {}
  uint32_t rows_per_block(uint32_t) const override { return rows_; }
  uint8_t* next_block(uint32_t width, uint32_t rows) override {
    // Left over from another block: nothing may show through.
    block_.assign(size_t{width} * rows * 4, 0x5a);
    width_ = width;
    return block_.data();
  }
  void put_block(const QRect& part, int32_t x, int32_t y) override {
    for (int row = 0; row < part.height(); ++row)
      std::memcpy(into_.scanLine(y + row) + size_t(x) * 4,
                  block_.data() + (size_t(part.y() + row) * width_ + size_t(part.x())) * 4, size_t(part.width()) * 4);
    ++parts;
  }
  int parts = 0;

 private:
  QImage& into_;
  uint32_t rows_;
  std::vector<uint8_t> block_;
  uint32_t width_ = 0;
};

// A screenshot with detail everywhere: the test page over a gradient.
ImageRef screenshot(double scale) {
  QImage shot(static_cast<int>(1100 * scale), static_cast<int>(700 * scale), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&shot);
  QLinearGradient g(0, 0, shot.width(), shot.height());
  g.setColorAt(0, QColor(40, 90, 150));
  g.setColorAt(1, QColor(220, 180, 60));
  p.fillRect(shot.rect(), g);
  p.drawImage(shot.width() / 5, shot.height() / 6, qimage_of(make_test_page()));
  p.end();
  return image_from_qimage(shot);
}

// `area` (points) of display 0's frame painted in bands of `rows` over
// `under`, what the window showed before. The frozen image goes in as the
// panel has it, at the display's scale.
QImage painted(const OverlayState& s, const QRegion& area, uint32_t rows, QImage under) {
  const double scale = s.displays[0].info.scale;
  QImage frozen = qimage_of(s.displays[0].image);
  frozen.setDevicePixelRatio(scale);
  const Rect bounds{0, 0, s.displays[0].info.frame_width, s.displays[0].info.frame_height};
  ImageTarget target(under, rows);
  paint_in_bands(area, scale, under.size(), target, frozen, [&](QPainter& p) { draw_overlay(s, 0, p, bounds); });
  EXPECT_GT(target.parts, 0);
  return under;
}

QImage blank(const OverlayState& s) {
  const double scale = s.displays[0].info.scale;
  QImage out(static_cast<int>(1100 * scale), static_cast<int>(700 * scale), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::magenta);
  return out;
}

OverlayState highlight_scene(const ImageRef& shot, double scale) {
  WindowInfo w;
  w.owner_name = "Preview";
  w.owner_pid = -1;
  w.x = 130.25, w.y = 90.5, w.width = 420, w.height = 260;
  OverlayState s = one_display_state(shot, scale, {300, 200}, {w});
  s.hover.mode = HoverMode::Glide;
  s.hover.from_rect = {60, 40, 300, 200};
  s.hover.rect = {130.25, 90.5, 420, 260};
  s.hover.start_time = 1000 - 0.05;
  s.hover.corner_radius = 12;
  return s;
}

void move_by(OverlayState& s, double dx, double dy) {
  auto move = [&](Point& p) { p = {p.x + dx, p.y + dy}; };
  s.selection = Rect{s.selection->x + dx, s.selection->y + dy, s.selection->width, s.selection->height};
  for (Annotation& a : s.annotations) {
    move(a.start), move(a.end), move(a.origin), move(a.center);
    for (Point& p : a.points) move(p);
  }
  move(s.text_origin);
}

// How two frames differ: pixels, and the largest difference of a channel.
struct Difference {
  int pixels = 0, most = 0;
};
Difference difference(const QImage& a, const QImage& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (p == q) continue;
      ++d.pixels;
      d.most = std::max({d.most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return d;
}

struct Scene {
  const char* name;
  OverlayState (*make)(const ImageRef&, double);
};
constexpr Scene kScenes[] = {{"busy", busy_scene}, {"dragging", dragging_scene}, {"highlight", highlight_scene}};

TEST(PartialFrame, AFramePaintedInBandsIsTheFramePaintedWhole) {
  ensure_gui_application();
  StillClock clock(1000);
  for (double scale : {1.0, 2.0}) {
    const ImageRef shot = screenshot(scale);
    for (const Scene& scene : kScenes) {
      const OverlayState s = scene.make(shot, scale);
      const QImage whole = render_frame(s);
      const QImage bands = painted(s, QRect(0, 0, 1100, 700), kMaxBandRows, blank(s));
      dump_if_asked(bands, std::string("bands_") + scene.name + (scale == 1 ? "_1x" : "_2x"));
      dump_if_asked(whole, std::string("whole_") + scene.name + (scale == 1 ? "_1x" : "_2x"));
      // The same picture: at scale 1 some antialiased edges of a band, drawn
      // shifted (the loupe's half-point grid lines), may round a few levels
      // apart.
      const Difference d = difference(bands, whole);
      EXPECT_LE(d.most, 4) << scene.name << " at scale " << scale;
      EXPECT_LE(d.pixels, whole.width() * whole.height() / 100) << scene.name << " at scale " << scale;
      if (scale == 2) {
        EXPECT_EQ(d.pixels, 0) << scene.name;
      }
    }
  }
}

TEST(PartialFrame, RepaintingTheAreasOfAChangeGivesThePixelsOfTheWholeNewFrame) {
  ensure_gui_application();
  StillClock clock(1000);
  for (double scale : {1.0, 2.0}) {
    const ImageRef shot = screenshot(scale);
    for (uint32_t rows : {1u, 37u, kMaxBandRows}) {
      OverlayState before = busy_scene(shot, scale);
      OverlayState after = before;
      // The selection moves by fractions of a point: only the areas around
      // the old and new selection and toolbar are painted again, in two
      // pieces that share a band.
      move_by(after, 30.5, 12.25);
      const QImage old_frame = painted(before, QRect(0, 0, 1100, 700), rows, blank(before));
      const QImage new_frame = painted(after, QRect(0, 0, 1100, 700), rows, blank(after));
      ASSERT_NE(difference(old_frame, new_frame).pixels, 0);
      const QRegion area = QRegion(150, 90, 900, 330) + QRegion(160, 420, 890, 280);
      EXPECT_TRUE(painted(after, area, rows, old_frame) == new_frame) << "scale " << scale << ", bands of " << rows;
    }
  }
}

TEST(PartialFrame, OnlyTheAreaAskedForChanges) {
  ensure_gui_application();
  StillClock clock(1000);
  for (double scale : {1.0, 2.0}) {
    const OverlayState s = busy_scene(screenshot(scale), scale);
    const QImage under = blank(s);
    const QImage after = painted(s, QRegion(333, 201, 17, 9) + QRegion(900, 600, 5, 50), 37, under);
    for (int y = 0; y < after.height(); ++y)
      for (int x = 0; x < after.width(); ++x) {
        const double px = x / scale, py = y / scale;
        const bool asked =
            (px >= 333 && px < 350 && py >= 201 && py < 210) || (px >= 900 && px < 905 && py >= 600 && py < 650);
        if (!asked) {
          ASSERT_EQ(after.pixel(x, y), under.pixel(x, y)) << x << "," << y << " at scale " << scale;
        }
      }
  }
}

}  // namespace
}  // namespace kv::testing
