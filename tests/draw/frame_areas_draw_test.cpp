// Every pixel a change alters lies in the areas the redraw repaints for it:
// frames drawn before and after a change, compared pixel by pixel.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "draw/probe.h"
#include "image/qimage_bridge.h"
#include "overlay/draw/primitives.h"
#include "overlay/editor/frame_areas.h"
#include "selftest/test_page.h"

namespace kv::testing {
namespace {

// Gives frame_layout its text sizes from measure_text, the same measure the drawing tests use for
// labels and typed text.
class DrawnTextMetrics : public OverlayTextMetrics {
 public:
  Size text_size(std::string_view text, double size) const override { return measure_text(text, size); }
};

// A 1000 x 640 point screenshot at `scale`. It is a blue-grey fill with the test page drawn at
// (60, 50) points, so the changes land over varied content.
ImageRef screenshot(double scale) {
  QImage shot(static_cast<int>(1000 * scale), static_cast<int>(640 * scale), QImage::Format_ARGB32_Premultiplied);
  shot.fill(QColor(70, 110, 150));
  QPainter p(&shot);
  p.drawImage(static_cast<int>(60 * scale), static_cast<int>(50 * scale), qimage_of(make_test_page()));
  p.end();
  return image_from_qimage(shot);
}

// Builds a window-list entry from an owner name and a frame in points, with owner_pid -1.
WindowInfo window(std::string owner, Rect r) {
  WindowInfo w;
  w.owner_name = std::move(owner);
  w.owner_pid = -1;
  w.x = r.x, w.y = r.y, w.width = r.width, w.height = r.height;
  return w;
}

// Notes has a fractional origin. Its top edge, 90.25, falls inside a device pixel at both scales
// (180.5 at scale 2), so the repaint areas must cover partly covered pixels.
constexpr Rect kNotes{120.5, 90.25, 420, 300};
constexpr Rect kTerminal{380, 260, 500, 330};
constexpr Rect kTop{300, 8, 360, 200};

// Highlights window index `window` at r, with its animation starting at time `start`. A Glide
// starts from the `from` rectangle.
void hover(OverlayState& s, uint64_t window, Rect r, double start, HoverMode mode = HoverMode::FadeIn, Rect from = {}) {
  highlight(s, window, r, start, mode, from, 11);
}

// The before state of many changes: a selection with the text tool active and "Fig" being typed at
// (170, 150).
void typed(OverlayState& s) {
  s.selection = Rect{150.5, 120.5, 500, 330};
  s.tool = Tool::Text;
  s.text_origin = {170, 150};
  s.text_entry = "Fig";
}

// before builds the old state and after edits a copy of it. The clock reads t_before for the old
// frame and t_after for the new one, so animations can advance between them.
struct Change {
  const char* name;
  std::function<void(OverlayState&)> before, after;
  double t_before = 1000, t_after = 1000;
};

// For each change at scales 1 and 2, renders the old and new frames, lays both out, and asks
// changed_areas which point rectangles need repainting. It fails if any differing device pixel has
// its centre outside every area. Each change must also alter at least one pixel, or the check
// proves nothing.
TEST(FrameAreasDrawn, EveryPixelAChangeAltersIsRepainted) {
  ensure_gui_application();
  const DrawnTextMetrics metrics;
  // Highlight cases start their animations just before t_before = 1000, so the two frames sample
  // different moments. Starting at 999.98, for example, the frames fall 0.02 and 0.03 after the
  // start.
  const Change changes[] = {
      {"a highlight fading in", [](OverlayState& s) { hover(s, 0, kNotes, 999.98); }, [](OverlayState&) {}, 1000,
       1000.01},
      {"a highlight done fading", [](OverlayState& s) { hover(s, 0, kNotes, 999.9); }, [](OverlayState&) {}, 1000,
       1000.03},
      {"a highlight at the top fading in", [](OverlayState& s) { hover(s, 2, kTop, 999.98); }, [](OverlayState&) {},
       1000, 1000.01},
      {"a highlight gliding on",
       [](OverlayState& s) { hover(s, 1, kTerminal, 999.97, HoverMode::Glide, kNotes); }, [](OverlayState&) {}, 1000,
       1000.04},
      {"a glide beginning",
       [](OverlayState& s) { hover(s, 0, kNotes, 999.0); },
       [](OverlayState& s) { hover(s, 1, kTerminal, 1000, HoverMode::Glide, kNotes); }, 1000, 1000.07},
      {"the highlight going", [](OverlayState& s) { hover(s, 0, kNotes, 999.0); },
       [](OverlayState& s) { s.hover.mode = HoverMode::None; }},
      {"a letter typed", typed, [](OverlayState& s) { *s.text_entry += "ure"; }},
      {"a line typed", typed, [](OverlayState& s) { *s.text_entry += "\n"; }},
      {"a hovered button", typed, [](OverlayState& s) { s.hovered_button = 5; }},
      {"another hovered button", [](OverlayState& s) { typed(s), s.hovered_button = 3; },
       [](OverlayState& s) { s.hovered_button = 16; }},
      {"the colour popup", typed, [](OverlayState& s) { s.color_popup_open = true; }},
      {"another colour", [](OverlayState& s) { typed(s), s.color_popup_open = true; },
       [](OverlayState& s) { s.color_index = 4; }},
      {"a mark drawn", typed,
       [](OverlayState& s) {
         // A width-6 arrow with both ends inside the typed selection, appended while "Fig" is
         // still being typed.
         Annotation a;
         a.kind = AnnotationKind::Arrow;
         a.start = {200, 400}, a.end = {600, 180};
         a.width = 6;
         s.annotations.push_back(a);
       }},
      {"the selection resized", typed, [](OverlayState& s) { s.selection->width += 37.5, s.selection->height -= 20; }},
      {"the tool put down, the handles back", typed,
       [](OverlayState& s) { s.tool = Tool::None, s.text_entry.reset(); }},
      {"a notice", typed, [](OverlayState& s) { s.notice = "Copied 1000 \u00d7 660"; }},
      {"the hint's text", [](OverlayState&) {}, [](OverlayState& s) { s.intent = CaptureIntent::Scroll; }},
      {"the loupe moving",
       [](OverlayState& s) {
         // A new-selection drag shows the loupe beside the pointer. The after state moves the
         // pointer and the selection's far corner together by (17.5, 12.25), so both the loupe and
         // the size label move.
         s.selection = Rect{100, 100, 200, 150};
         s.drag.mode = DragModeKind::NewSelection;
         s.mouse = {300, 250};
       },
       [](OverlayState& s) { s.mouse = {317.5, 262.25}, s.selection = Rect{100, 100, 217.5, 162.25}; }},
      {"the loupe flipping at the edge",
       [](OverlayState& s) {
         // Following the loupe tests' rule, at (880, 520) the sum 880 + 144 = 1024 exceeds 1000 -
         // 4, so the loupe jumps to the pointer's left. Its old and new places lie far apart.
         s.selection = Rect{600, 300, 200, 150};
         s.drag.mode = DragModeKind::NewSelection;
         s.mouse = {800, 450};
       },
       [](OverlayState& s) { s.mouse = {880, 520}, s.selection = Rect{600, 300, 280, 220}; }},
      {"the measure lines following the pointer", [](OverlayState& s) { s.tool = Tool::Ruler, s.mouse = {90, 300}; },
       [](OverlayState& s) { s.mouse = {400, 420.5}; }},
  };
  for (double scale : {1.0, 2.0}) {
    const ImageRef shot = screenshot(scale);
    for (const Change& c : changes) {
      OverlayState before = one_display_state(shot, scale, {500, 300},
                                              {window("Notes", kNotes), window("Terminal", kTerminal),
                                               window("", kTop)});
      c.before(before);
      // after starts as a copy of before, so only what c.after edits differs between the frames.
      OverlayState after = before;
      c.after(after);
      // StillClock fixes the time that render_frame reads. It moves to t_after between the frames,
      // and frame_layout gets the same two times explicitly, so layout and pixels agree.
      StillClock clock(c.t_before);
      const QImage old_frame = render_frame(before);
      const FrameLayout old_layout = frame_layout(before, 0, c.t_before, metrics);
      clock.set(c.t_after);
      const QImage new_frame = render_frame(after);
      const FrameLayout new_layout = frame_layout(after, 0, c.t_after, metrics);
      // The display's bounds in points are passed so the returned areas can be taken against the
      // 1000 x 640 view.
      const std::vector<Rect> areas = changed_areas(old_layout, new_layout, {0, 0, 1000, 640});
      int changed = 0, missed = 0;
      for (int y = 0; y < new_frame.height(); ++y)
        for (int x = 0; x < new_frame.width(); ++x) {
          if (old_frame.pixel(x, y) == new_frame.pixel(x, y)) continue;
          ++changed;
          // The device pixel's centre in points: pixel 241 at scale 2 is 120.75, so areas are
          // tested at pixel centres.
          const double px = (x + 0.5) / scale, py = (y + 0.5) / scale;
          const bool covered = std::any_of(areas.begin(), areas.end(), [&](Rect r) {
            return r.x <= px && px < r.max_x() && r.y <= py && py < r.max_y();
          });
          // Only the first uncovered pixel of a change is reported in detail, so one missed region
          // does not flood the log. missed still counts them all.
          if (!covered && missed++ == 0)
            ADD_FAILURE() << c.name << " at scale " << scale << ": pixel " << x << "," << y << " changes outside";
        }
      EXPECT_GT(changed, 0) << c.name << ": the change shows";
      EXPECT_EQ(missed, 0) << c.name << " at scale " << scale;
    }
  }
}

}  // namespace
}  // namespace kv::testing
