/*
 * Renders whole overlay frames over flat or patterned screenshots and probes pixels in points. The
 * tests check the dim layer, the window highlight (glow, outline, label, icon and glide), and the
 * selection's border, handles, size label, mark clipping and text caret. IconsFake installs itself
 * as the ApplicationIcons service for its lifetime and counts icon_for calls, answering with a
 * green 36-pixel image for the owner "Painter" and null otherwise. StillClock fixes the time
 * render_frame sees, so animation states are sampled at chosen moments.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/primitives.h"
#include "platform/application_icons.h"

namespace kv::testing {
namespace {

// Mid grey, 128 per channel, so that kDimmed below is its dimmed value.
constexpr uint32_t kGrey = 0x808080;
constexpr int kDimmed = 74;  // 128 under black at 0.42

// A 400 x 300 point display of mid grey at `scale`.
OverlayState grey_state(double scale, Point mouse = {380, 20}) {
  return one_display_state(solid_image(400 * scale, 300 * scale, kGrey), scale, mouse);
}

class IconsFake : public ApplicationIcons {
 public:
  ImageRef icon_for(int32_t pid, const std::string& owner) override {
    ++lookups;
    return owner == "Painter" ? solid_image(36, 36, 0x00c000) : nullptr;
  }
  int lookups = 0;
  // Installed for as long as the fake lives, so each test's fake serves icon lookups only within
  // that test.
  Service<ApplicationIcons>::Scoped installed{this};
};

WindowInfo window(std::string owner, int32_t pid, Rect r) {
  WindowInfo w;
  w.owner_name = std::move(owner);
  w.owner_pid = pid;
  w.x = r.x, w.y = r.y, w.width = r.width, w.height = r.height;
  return w;
}

// Display 0 holds the mouse and the selection: it is dimmed only outside the selection. Display 1,
// a copy with no selection under the mouse, is dimmed everywhere.
TEST(DimLayer, DimsOutsideTheSelectionOnlyAndEverythingOnOtherDisplays) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = grey_state(scale);
    // A second display to the right, not under the mouse.
    s.displays.push_back(s.displays[0]);
    s.selection = Rect{100, 100, 200, 100};
    const QImage f = render_frame(s, 0);
    EXPECT_TRUE(near_rgb(at_point(f, scale, 50, 50), kDimmed, kDimmed, kDimmed, 1)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 200, 150), 128, 128, 128, 0)) << scale;
    // (150, 199) lies in the selection's last point row before its bottom at 200, so the hole
    // reaches that far.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 150, 199), 128, 128, 128, 0)) << scale;
    const QImage other = render_frame(s, 1);
    for (Point p : {Point{50, 50}, Point{200, 150}, Point{200, 280}})
      EXPECT_TRUE(near_rgb(at_point(other, scale, p.x, p.y), kDimmed, kDimmed, kDimmed, 1)) << scale;
  }
}

// With the ruler active and no selection, neither the mouse display nor the other one is dimmed.
TEST(DimLayer, TheRulerWithoutSelectionDimsNothing) {
  StillClock clock;
  OverlayState s = grey_state(2);
  s.tool = Tool::Ruler;
  s.displays.push_back(s.displays[0]);
  EXPECT_TRUE(near_rgb(at_point(render_frame(s, 1), 2, 50, 50), 128, 128, 128, 0));
  EXPECT_TRUE(near_rgb(at_point(render_frame(s, 0), 2, 50, 150), 128, 128, 128, 0));
}

// The dim layer is drawn as plain rectangles away from its hole and as a
// path only around it: the pixels are those of the one path over the view.
TEST(DimLayer, DrawnInPiecesItIsTheOnePathOverTheView) {
  // The clock at 1000 matches the highlight's start below, so each frame is the first one of a
  // fade-in.
  StillClock clock(1000);
  for (double scale : {1.0, 2.0}) {
    // A picture with every level in it, to see each rounding.
    QImage shot(static_cast<int>(400 * scale), static_cast<int>(300 * scale), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) shot.setPixel(x, y, qRgb(x & 255, y & 255, (x * 7 + y * 3) & 255));
    const ImageRef image = image_from_qimage(shot);
    // Holes with fractional edges, one at the view's top-left corner, and one reaching its right
    // and bottom edges (150 + 250 = 400, 100 + 200 = 300).
    for (Rect hole : {Rect{61.3, 47.6, 201.55, 120.2}, Rect{0, 0, 130.5, 90.25}, Rect{150, 100, 250, 200}}) {
      for (double radius : {0.0, 11.0}) {
        OverlayState s = one_display_state(image, scale, {hole.x + 5, hole.y + 5},
                                           {window("Notes", 1, hole)});
        // The first frame of a fade-in: the hole is cut, the highlight and
        // its label are not drawn yet. The hint goes below the compared rows.
        highlight(s, 0, hole, 1000);
        s.hover.corner_radius = radius;
        const QImage frame = render_frame(s);
        QImage want = shot.copy();
        {
          // The reference: the screenshot with a single even-odd path, the whole 400 x 300 view
          // plus the hole's rounded rectangle, filled with black at 0.42 alpha, antialiased and in
          // points.
          QPainter p(&want);
          p.setRenderHint(QPainter::Antialiasing);
          p.scale(scale, scale);
          QPainterPath dim;
          dim.setFillRule(Qt::OddEvenFill);
          dim.addRect(QRectF(0, 0, 400, 300));
          add_rounded_rect_path(dim, hole, radius);
          p.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.42f));
        }
        // Only the top 230 points are compared, leaving the hint below them out, and every pixel
        // there must match exactly.
        const int rows = static_cast<int>(230 * scale);
        for (int y = 0; y < rows; ++y)
          for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(frame.pixel(x, y), want.pixel(x, y))
                << "hole " << hole.x << "," << hole.y << " radius " << radius << " at scale " << scale << ": " << x
                << "," << y;
      }
    }
  }
}

TEST(Highlight, GlowsOutsideTheWindowOnlyWithItsLabelAbove) {
  StillClock clock(1000);
  IconsFake icons;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = grey_state(scale, {200, 200});
    // A highlight that started at 0 against a clock at 1000 is long past its fade-in, so glow,
    // outline and label are all at full strength.
    s.windows = {window("Editor", 4001, {100, 100, 200, 150})};
    highlight(s, 0, {100, 100, 200, 150}, 0);
    const QImage f = render_frame(s);
    dump_if_asked(f, "highlight");
    // Inside: the frozen pixels, neither dimmed nor tinted.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 200, 200), 128, 128, 128, 0)) << scale;
    // Just outside: blue glow over the dim; far away: the dim alone.
    const QColor near_edge = at_point(f, scale, 100 - 5, 200);
    // 5 points outside the window, blue exceeds red by more than 40. At 90 points out, only the
    // dim remains.
    EXPECT_GT(near_edge.blue(), near_edge.red() + 40) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 100 - 90, 200), kDimmed, kDimmed, kDimmed, 3)) << scale;
    // The outline: accent colour right at the edge.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 99.2, 200), 0, 122, 255, 30)) << scale;
    // The label: a dark pill 30 high, its top 42 above the window, centred.
    const Size title = measure_text("Editor", 13), size = measure_text(scale == 1 ? "200 × 150" : "400 × 300", 12);
    // Label width: 10 lead, the title at size 13, a 9 gap, the size text at size 12, then 12
    // trail. The size is in device pixels, so 200 x 150 points reads 400 × 300 at scale 2.
    const double pw = 10 + title.width + 9 + size.width + 12;
    // Centred on the window's middle x of 200, with its top 42 points above the window's top, at
    // 58. Its middle row is 15 points down.
    const double lx = 200 - pw / 2, ly = 100 - 42;
    EXPECT_TRUE(near_rgb(at_point(f, scale, lx + 4, ly + 15), 30, 30, 31, 4)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, lx + pw - 4, ly + 15), 30, 30, 31, 4)) << scale;
    // Just past the right end and just above the top, the pill's fill is gone.
    EXPECT_FALSE(near_rgb(at_point(f, scale, lx + pw + 3, ly + 15), 30, 30, 31, 8)) << scale;
    EXPECT_FALSE(near_rgb(at_point(f, scale, lx + 4, ly - 2), 30, 30, 31, 8)) << scale;
  }
}

TEST(Highlight, ALargeWindowsGlowIsSmoothAllAround) {
  StillClock clock(1000);
  for (double scale : {1.0, 2.0}) {
    OverlayState s = one_display_state(solid_image(900 * scale, 700 * scale, kGrey), scale, {450, 350});
    s.windows = {window("Editor", 4004, {150.25, 120.5, 600, 450})};
    highlight(s, 0, {150.25, 120.5, 600, 450}, 0);
    const QImage f = render_frame(s);
    dump_if_asked(f, "large_highlight" + std::to_string(int(scale)));
    // Along each side, 12 points out, the glow is the same everywhere away
    // from the corners (and the label); inside the window nothing is tinted.
    const QColor left = at_point(f, scale, 150.25 - 12, 345);
    EXPECT_GT(left.blue(), left.red() + 60) << scale;
    auto same = [&](double x, double y) { return near_rgb(at_point(f, scale, x, y), left.red(), left.green(), left.blue(), 4); };
    // The sides are sampled from 100 points past each corner, so only the straight part of the
    // glow is seen.
    for (double y = 120.5 + 100; y < 570.5 - 100; y += 3) {
      EXPECT_TRUE(same(150.25 - 12, y)) << y;
      EXPECT_TRUE(same(750.25 + 12, y)) << y;
    }
    for (double x = 150.25 + 100; x < 750.25 - 100; x += 3) {
      // The top edge skips x 300 to 600, where the label stands above the window.
      if (x < 300 || x > 600) {
        EXPECT_TRUE(same(x, 120.5 - 12)) << x;
      }
      EXPECT_TRUE(same(x, 570.5 + 12)) << x;
    }
    // No seam where a corner's piece meets an edge's (2 x 72 + 10 points
    // from the glow's outer edge, 82 past the window's corner).
    for (double out : {4.0, 12.0, 30.0, 60.0}) {
      // Probes 81 and 84 points past the corner straddle the point the comment above names, and
      // must agree within 3 per channel at every distance out.
      const QColor before = at_point(f, scale, 150.25 - out, 120.5 + 81), after = at_point(f, scale, 150.25 - out, 120.5 + 84);
      EXPECT_TRUE(near_rgb(before, after.red(), after.green(), after.blue(), 3)) << out;
    }
    // Fading away from the window.
    EXPECT_LT(at_point(f, scale, 150.25 - 40, 345).blue(), left.blue());
    EXPECT_TRUE(near_rgb(at_point(f, scale, 150.25 - 80, 345), kDimmed, kDimmed, kDimmed, 2));
    // Points 1.75 to 10 points inside each side stay exactly 128: the glow never tints the window.
    for (Point p : {Point{152, 345}, Point{160, 130}, Point{745, 565}, Point{450, 123}})
      EXPECT_TRUE(near_rgb(at_point(f, scale, p.x, p.y), 128, 128, 128, 0)) << p.x << "," << p.y;
  }
}

// A highlight starting at the clock's own time is in its first frame. The hole already shows
// undimmed grey, but at 95 (glow), 99.2 (outline) and y 72 (label) only the dim appears.
TEST(Highlight, FirstFadeInFrameCutsTheHoleButShowsNoHighlight) {
  StillClock clock(1000);
  OverlayState s = grey_state(2, {200, 200});
  s.windows = {window("Editor", 4002, {100, 100, 200, 150})};
  highlight(s, 0, {100, 100, 200, 150}, 1000);
  const QImage f = render_frame(s);
  EXPECT_TRUE(near_rgb(at_point(f, 2, 200, 200), 128, 128, 128, 0));
  EXPECT_TRUE(near_rgb(at_point(f, 2, 95, 200), kDimmed, kDimmed, kDimmed, 1)) << "no glow";
  EXPECT_TRUE(near_rgb(at_point(f, 2, 99.2, 200), kDimmed, kDimmed, kDimmed, 1)) << "no outline";
  EXPECT_TRUE(near_rgb(at_point(f, 2, 150, 72), kDimmed, kDimmed, kDimmed, 1)) << "no label";
}

TEST(Highlight, AGlideIsSevenEighthsOfTheWayAtHalfTime) {
  StillClock clock(1000.07);
  OverlayState s = grey_state(1, {200, 200});
  s.windows = {window("Editor", 4003, {200, 200, 160, 80})};
  highlight(s, 0, {200, 200, 160, 80}, 1000, HoverMode::Glide, {0, 0, 40, 40});
  const QImage f = render_frame(s);
  // 87.5 %: from (0, 0, 40, 40) to (175, 175, 145, 75).
  EXPECT_TRUE(near_rgb(at_point(f, 1, 178, 210), 128, 128, 128, 0));
  // The glided hole's left edge at 175 and right edge at 320 (175 + 145) are probed 3 points each
  // side. Outside the hole the pixel is no longer plain 128.
  EXPECT_FALSE(near_rgb(at_point(f, 1, 172, 210), 128, 128, 128, 10));
  EXPECT_TRUE(near_rgb(at_point(f, 1, 317, 210), 128, 128, 128, 0));
  EXPECT_FALSE(near_rgb(at_point(f, 1, 323, 210), 128, 128, 128, 10));
}

TEST(Highlight, LabelGoesInsideAWindowAtTheTopWithItsIconOrTitledWindow) {
  StillClock clock(1000);
  IconsFake icons;
  struct Case {
    std::string owner;
    bool icon;
  } cases[] = {{"Painter", true}, {"", false}};
  // The window's top at 20 leaves no room for the label 42 points above it, so the label goes 12
  // points inside the top, at y 32. The icon adds 25 to the lead (35 instead of 10), and an owner
  // with no name is titled "Window".
  for (const Case& k : cases)
    for (double scale : {1.0, 2.0}) {
      OverlayState s = grey_state(scale, {200, 100});
      s.windows = {window(k.owner, 4010 + static_cast<int>(scale), {40, 20, 320, 200})};
      highlight(s, 0, {40, 20, 320, 200}, 0);
      const QImage f = render_frame(s);
      const std::string title = k.owner.empty() ? "Window" : k.owner;
      const Size t = measure_text(title, 13);
      // The size text is in device pixels: 320 x 200 points reads 640 × 400 at scale 2.
      const Size sz = measure_text(std::to_string(int(320 * scale)) + " × " + std::to_string(int(200 * scale)), 12);
      const double pw = (k.icon ? 35 : 10) + t.width + 9 + sz.width + 12;
      const double lx = 200 - pw / 2, ly = 20 + 12, mid = ly + 15;
      // The inside label's fill is 34,34,35, not the 30,30,31 of a label above the window.
      EXPECT_TRUE(near_rgb(at_point(f, scale, lx + 4, mid), 34, 34, 35, 4)) << title << scale;
      EXPECT_TRUE(near_rgb(at_point(f, scale, lx + pw - 4, mid), 34, 34, 35, 4)) << title << scale;
      EXPECT_FALSE(near_rgb(at_point(f, scale, lx + pw + 3, mid), 34, 34, 35, 8)) << title << scale;
      // The icon, 18 points square at lx + 10, or the title's ink from lx + 10.
      if (k.icon)
        EXPECT_TRUE(near_rgb(at_point(f, scale, lx + 19, mid), 0, 192, 0, 6)) << scale;
      else
        EXPECT_FALSE(near_rgb(at_point(f, scale, lx + 19, mid), 0, 192, 0, 60)) << scale;
    }
}

TEST(Highlight, OneIconLookupPerOwnerAcrossWindowsAndFrames) {
  StillClock clock(1000);
  IconsFake icons;
  OverlayState s = grey_state(1, {200, 100});
  s.windows = {window("Painter", 4020, {40, 20, 100, 100}), window("Painter", 4020, {200, 20, 100, 100}),
               window("Painter", 4021, {40, 150, 100, 100})};
  // Windows 0 and 1 share pid 4020 and together cost one lookup over four frames. Window 2 has the
  // same owner but pid 4021 and costs a second lookup, and later frames add none.
  for (uint64_t w : {0, 1, 0, 1}) {
    highlight(s, w, {s.windows[w].x, s.windows[w].y, 100, 100}, 0);
    render_frame(s);
  }
  EXPECT_EQ(icons.lookups, 1);
  highlight(s, 2, {40, 150, 100, 100}, 0);
  render_frame(s);
  render_frame(s);
  EXPECT_EQ(icons.lookups, 2);
}

TEST(Selection, BorderHandlesAndSizeLabel) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = grey_state(scale);
    s.selection = Rect{100, 100, 200, 100};
    const QImage f = render_frame(s);
    // Outer line black at half alpha over the dim, inner line white.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 98.5, 130), 37, 37, 37, 1)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 99.5, 130), 255, 255, 255, 0)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 300.5, 130), 255, 255, 255, 0)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 301.5, 130), 37, 37, 37, 1)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 97.5, 130), kDimmed, kDimmed, kDimmed, 1)) << scale;
    // The eight handles: white squares centred on the corners and midpoints.
    for (Point c : {Point{100, 100}, Point{300, 100}, Point{100, 200}, Point{300, 200}, Point{200, 100},
                    Point{200, 200}, Point{100, 150}, Point{300, 150}})
      EXPECT_TRUE(near_rgb(at_point(f, scale, c.x + 1.5, c.y + 1.5), 255, 255, 255, 0)) << c.x << "," << c.y;
    // (151.5, 101.5) lies on the top edge between handles, so it shows the undimmed grey inside
    // the selection.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 150 + 1.5, 100 + 1.5), 128, 128, 128, 0)) << "no handle there";
    // The size label 26 points above the selection, at its left edge.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 103, 100 - 26 + 11), 31, 31, 32, 3)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 100 - 3, 100 - 26 + 11), kDimmed, kDimmed, kDimmed, 1)) << scale;
  }
}

TEST(Selection, HandlesHideWhileMarkingAndTheLabelMovesInsideNearTheTop) {
  StillClock clock;
  struct Case {
    Tool tool;
    bool typing, drawing, handles;
  } cases[] = {{Tool::None, false, false, true},  {Tool::Ruler, false, false, true}, {Tool::Pen, false, false, false},
               {Tool::None, true, false, false}, {Tool::None, false, true, false}};
  for (const Case& k : cases) {
    OverlayState s = grey_state(2);
    s.selection = Rect{100, 20, 200, 100};
    s.tool = k.tool;
    if (k.typing) s.text_entry = "";
    if (k.drawing) s.drag.mode = DragModeKind::Drawing;
    const QImage f = render_frame(s);
    // The probe 1.5 points past the bottom-right corner (300, 120) lands on that handle when
    // handles show.
    EXPECT_EQ(near_rgb(at_point(f, 2, 301.5, 121.5), 255, 255, 255, 0), k.handles) << static_cast<int>(k.tool);
    // 20 is less than 28 below the top: the label sits at (106, 26).
    EXPECT_TRUE(near_rgb(at_point(f, 2, 109, 26 + 11), 34, 34, 35, 3));
  }
}

TEST(Selection, MarksAreCutAtTheSelectionAndTheCaretFollowsTheText) {
  StillClock clock;
  for (double scale : {1.0, 2.0}) {
    OverlayState s = grey_state(scale);
    s.selection = Rect{100, 100, 200, 150};
    // The rectangle runs from (50, 50) to (250, 150), across the selection's top-left. Its right
    // side at x 250 lies inside the selection, while its top at y 50 lies above it.
    Annotation a;
    a.kind = AnnotationKind::Rectangle;
    a.start = {50, 50};
    a.end = {250, 150};
    a.color = kPalette[4].rgba;
    a.width = 4;
    s.annotations.push_back(a);
    s.tool = Tool::Text;
    s.text_entry = "ab\n";
    s.text_origin = {120, 170};
    const QImage f = render_frame(s);
    // 0,122,255 is the colour the probe expects from palette entry 4.
    EXPECT_TRUE(near_rgb(at_point(f, scale, 250, 120), 0, 122, 255, 2)) << "inside the selection";
    EXPECT_TRUE(near_rgb(at_point(f, scale, 150, 50), kDimmed, kDimmed, kDimmed, 1)) << "cut outside it";
    // The caret: at origin.x + 1 on the second line, in the colour (red).
    const double lh = measure_text("Ag", 3 * 3.5 + 10).height;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 121, 170 + 1.5 * lh), 255, 59, 48, 3)) << scale;
    EXPECT_TRUE(near_rgb(at_point(f, scale, 125, 170 + 1.5 * lh), 128, 128, 128, 0)) << scale;
  }
}

}  // namespace
}  // namespace kv::testing
