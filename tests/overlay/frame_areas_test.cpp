// Which areas of a view a change repaints: only what it changes, on the
// display that shows it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "overlay/editor/frame_areas.h"
#include "overlay/editor/toolbar_layout.h"
#include "overlay_fixture.h"

namespace kv::testing {
namespace {

// Editor's frame on display 0 (view points), as the highlight shows it.
constexpr Rect kEditor{100, 100, 600, 400};
// The window the highlight glides to in the glide case; it overlaps kEditor in x 500-700, y
// 300-500, and reaches x 1200 and y 800.
constexpr Rect kBrowser{500, 300, 700, 500};

// Puts a fade-in highlight on kEditor, window 0 of display 0, starting at `start`, with the
// pointer inside the frame. Cases lay it out at later times to catch the fade part way through or
// finished.
void highlight_editor(OverlayState& s, double start) {
  s.mouse = {300, 300};
  s.hover.mode = HoverMode::FadeIn;
  s.hover.rect = kEditor;
  s.hover.start_time = start;
  s.hover.display_index = 0;
  s.hover.window_index = 0;
  s.hover.corner_radius = 12;
}

// A 400 x 300 selection from (200, 200), so its far corner is (600, 500), with the pointer well
// outside it at (900, 700).
void select(OverlayState& s) {
  s.selection = Rect{200, 200, 400, 300};
  s.mouse = {900, 700};
}

// `before` builds the first state, a copy of it gets `change`, and both are laid out on `display`
// at t_before and t_after. With `whole` set, the only answer accepted is the whole display;
// otherwise the points are display-local view points checked against the areas.
struct AreaCase {
  const char* name;
  std::function<void(OverlayState&)> before;
  std::function<void(OverlayState&)> change;
  uint64_t display = 0;
  // Both frames default to the same time, so only the change differs; the animation cases move the
  // second time on.
  double t_before = 20, t_after = 20;
  bool whole = false;
  std::vector<Point> repainted;  // each lies in an area
  std::vector<Point> kept;       // none lies in an area
};

// Half-open on both axes: a point on a rectangle's right or bottom edge is outside it, so (10, 5)
// is not in {0, 0, 10, 10}.
bool inside(const std::vector<Rect>& areas, Point p) {
  for (const Rect& r : areas)
    if (r.x <= p.x && p.x < r.max_x() && r.y <= p.y && p.y < r.max_y()) return true;
  return false;
}

// Dereferences what layout_toolbar returns, so call it only on states that have a toolbar, such as
// the selected ones here.
Point toolbar_column_middle(const OverlayState& s) {
  const Rect c = layout_toolbar(s)->column;
  return {c.x + c.width / 2, c.y + c.height / 2};
}

TEST(FrameAreas, AChangeRepaintsWhatItChangesOnly) {
  const RoughMetrics metrics;
  // In the fading case, started at 10 and laid out at 10.02 and 10.03, the repainted points ring
  // kEditor: 60 pt left of it for the glow, 2 pt above and 1 pt inside its top edge, just inside
  // its right edge, past its far corner, and 27 pt above it for the label. The hint points (720,
  // 848) and (960, 1028) sit at the horizontal middle of display 0 and display 1, 52 pt above each
  // bottom edge.
  const AreaCase cases[] = {
      {"the pointer moving within the highlighted window changes nothing",
       [](OverlayState& s) { highlight_editor(s, 10); },
       [](OverlayState& s) { s.mouse = {350, 320}; }, 0, 11, 11.01, false, {}, {{400, 300}, {720, 848}}},
      {"a fading highlight repaints its glow, its outline and its label, not the window",
       [](OverlayState& s) { highlight_editor(s, 10); }, [](OverlayState&) {}, 0, 10.02, 10.03, false,
       {{40, 300}, {400, 98}, {400, 101}, {699, 300}, {750, 550}, {400, 73}},
       {{400, 300}, {200, 400}, {1300, 850}, {720, 848}}},
      {"the label of a window at the top, inside its top edge, fades with it",
       [](OverlayState& s) {
         // Moves the window's top to y 20, so the label point checked is (400, 50), inside the
         // frame, instead of (400, 73) above it.
         highlight_editor(s, 10);
         s.hover.rect = {100, 20, 600, 400};
       },
       [](OverlayState&) {}, 0, 10.02, 10.03, false, {{400, 50}}, {{400, 300}}},
      {"a highlight done fading stays as it is", [](OverlayState& s) { highlight_editor(s, 10); },
       [](OverlayState&) {}, 0, 10.2, 10.3, false, {}, {{40, 300}, {400, 73}}},
      {"the highlight gliding to another window repaints both",
       [](OverlayState& s) { highlight_editor(s, 10); },
       [](OverlayState& s) {
         // The before frame shows kEditor's fade long finished, and the after frame is 0.01 s into
         // the glide. Points in kEditor and in kBrowser repaint, while the far corners of display
         // 0 stay.
         s.mouse = {1000, 600};
         s.hover.mode = HoverMode::Glide;
         s.hover.from_rect = kEditor;
         s.hover.rect = kBrowser;
         s.hover.start_time = 20;
         s.hover.window_index = 1;
       },
       0, 20, 20.01, false, {{400, 300}, {900, 600}, {1150, 750}}, {{1420, 20}, {1400, 880}}},
      {"typing repaints the selection only", [](OverlayState& s) {
         // The entry at (220, 220) lies inside the selection, and both repainted points are
         // selection points: one by the text and one just inside the far corner (600, 500).
         select(s);
         s.tool = Tool::Text;
         s.text_entry = "ab";
         s.text_origin = {220, 220};
       },
       [](OverlayState& s) { *s.text_entry += "c"; }, 0, 20, 20, false, {{230, 230}, {590, 490}},
       {{1000, 800}, {100, 100}}},
      {"the first letter typed also lights the undo button up", [](OverlayState& s) {
         // There is no entry before, so `change` types the first letter; the toolbar's repaint is
         // checked by the next test.
         select(s);
         s.tool = Tool::Text;
         s.text_origin = {220, 220};
       },
       [](OverlayState& s) { s.text_entry = "a"; }, 0, 20, 20, false, {{230, 230}}, {{1000, 800}}},
      {"a notice shows in its pill", [](OverlayState& s) { select(s); },
       [](OverlayState& s) { s.notice = "Size 4"; }, 0, 20, 20, false, {{720, 90}}, {{720, 450}, {400, 300}}},
      {"a notice shows on the display under the pointer only", [](OverlayState& s) { select(s); },
       [](OverlayState& s) { s.notice = "Size 4"; }, 1, 20, 20, false, {}, {{960, 90}}},
      {"the loupe follows the pointer, the selection stays", [](OverlayState& s) {
         // A new selection is being dragged from (200, 200) with the pointer at its far corner
         // (500, 400). The repainted (584, 484) and (604, 494) sit 84 pt right of and below the
         // pointer before and after the move.
         s.selection = Rect{200, 200, 300, 200};
         s.drag.mode = DragModeKind::NewSelection;
         s.drag.start = {200, 200};
         s.mouse = {500, 400};
       },
       [](OverlayState& s) { s.mouse = {520, 410}; }, 0, 20, 20, false, {{584, 484}, {604, 494}, {530, 560}},
       {{300, 300}, {1000, 800}}},
      {"the ruler without a selection takes the dim away from all of the view", [](OverlayState&) {},
       [](OverlayState& s) { s.tool = Tool::Ruler; }, 1, 20, 20, true, {}, {}},
      {"the hint leaves a display the pointer leaves", [](OverlayState&) {},
       [](OverlayState& s) { s.mouse_display = 1; }, 0, 20, 20, false, {{720, 848}}, {{720, 450}}},
      {"the hint comes to the display the pointer enters", [](OverlayState&) {},
       [](OverlayState& s) { s.mouse_display = 1; }, 1, 20, 20, false, {{960, 1028}}, {{960, 500}}},
  };
  // `after` starts as a copy of `before`, so only what `change` sets differs between the two
  // layouts.
  for (const AreaCase& c : cases) {
    OverlayState before = make_test_state();
    c.before(before);
    OverlayState after = before;
    c.change(after);
    // The display's frame placed at the origin: areas are in display-local coordinates and must
    // fit in it.
    const Rect bounds{0, 0, before.displays[c.display].info.frame_width, before.displays[c.display].info.frame_height};
    const std::vector<Rect> areas = changed_areas(frame_layout(before, c.display, c.t_before, metrics),
                                                  frame_layout(after, c.display, c.t_after, metrics), bounds);
    if (c.whole) {
      // A full repaint must come back as that single rectangle, not as pieces covering it.
      EXPECT_EQ(areas, std::vector<Rect>{bounds}) << c.name;
      continue;
    }
    if (c.repainted.empty()) {
      // With nothing to repaint, no area at all is allowed, not merely none over the kept points.
      EXPECT_TRUE(areas.empty()) << c.name;
    }
    for (Point p : c.repainted) EXPECT_TRUE(inside(areas, p)) << c.name << ": " << p.x << "," << p.y;
    for (Point p : c.kept) EXPECT_FALSE(inside(areas, p)) << c.name << ": " << p.x << "," << p.y;
    // Every area must be clipped to the display's bounds.
    for (const Rect& r : areas)
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.max_x() <= bounds.width && r.max_y() <= bounds.height) << c.name;
  }
}

// Appending to an entry must leave the toolbar column alone, while starting an entry repaints it.
TEST(FrameAreas, TheToolbarOfTheTypedTextStaysWhenTheUndoButtonDoesNotChange) {
  const RoughMetrics metrics;
  OverlayState before = make_test_state();
  select(before);
  before.tool = Tool::Text;
  before.text_entry = "ab";
  OverlayState after = before;
  *after.text_entry += "c";
  const std::vector<Rect> areas =
      changed_areas(frame_layout(before, 0, 20, metrics), frame_layout(after, 0, 20, metrics), {0, 0, 1440, 900});
  EXPECT_FALSE(inside(areas, toolbar_column_middle(after)));
  // Clearing the first state's entry turns the same pair into no entry followed by "abc", as when
  // the first letter is typed.
  before.text_entry.reset();
  const std::vector<Rect> first =
      changed_areas(frame_layout(before, 0, 20, metrics), frame_layout(after, 0, 20, metrics), {0, 0, 1440, 900});
  EXPECT_TRUE(inside(first, toolbar_column_middle(after)));
}

}  // namespace
}  // namespace kv::testing
