// Scripted mouse sequences on the test desktop.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "overlay/editor/mouse.h"
#include "overlay/editor/toolbar_layout.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;
using testing::make_test_state;
using testing::mouse_at;
using A = OverlayAction;

// Given to a Mouse as its flags, so every press, drag and release of a gesture carries Shift, as
// the platform reports a held modifier on each event.
constexpr uint64_t kShift = kModifierShift;

// Feeds one display's view the way the platform does: a press, drags to
// each point, and the release at the last one.
struct Mouse {
  // Held by reference, so assigning a fresh state to the same variable, as the intent cases do,
  // reaches the next gesture without building a new Mouse. The state must outlive the Mouse.
  OverlayState& s;
  // Selects which display's view receives the events; 0 is the display that selected_state puts
  // the selection on.
  uint64_t display = 0;
  uint64_t flags = 0;

  // Each helper builds the event from a point in points with the stored flags and returns the
  // action code the overlay handler gives back.
  A down(double x, double y) { return overlay_mouse_down(s, display, mouse_at(x, y, flags)); }
  A drag(double x, double y) { return overlay_mouse_dragged(s, display, mouse_at(x, y, flags)); }
  A up(double x, double y) { return overlay_mouse_up(s, display, mouse_at(x, y, flags)); }
  A move(double x, double y) { return overlay_mouse_moved(s, display, mouse_at(x, y, flags)); }
  // Press at the first point, drag through the others, release at the last.
  A gesture(std::vector<Point> path) {
    // The path needs at least one point. With exactly one, the loop below runs no drags and the
    // press and release fall on the same spot, which makes a click.
    down(path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) drag(path[i].x, path[i].y);
    // Only the release's code is returned; codes from the press and the drags are dropped, so
    // cases that check those call down and drag directly.
    return up(path.back().x, path.back().y);
  }
};

// A selection on display 0 whose toolbar sits in open space: column at
// (1008, 200), row at (736, 508), colour popup at (800, 492).
OverlayState selected_state(CaptureIntent intent = CaptureIntent::Area) {
  OverlayState s = make_test_state(intent);
  s.selection_display = 0;
  // The selection spans x 400..1000 and y 200..500, so the column sits 8 pt right of its right
  // edge and the row 8 pt below its bottom edge.
  s.selection = Rect{400, 200, 600, 300};
  return s;
}
// Column button centres lie 20 pt in from the column's corner and 32 pt apart, so button 9
// (colour) is at (1028, 508) and button 10 (undo) at (1028, 540).
Point column_button(int i) { return {1028, 220.0 + 32 * i}; }
// Row button centres lie 32 pt apart from (756, 528); the toolbar cases use button 0 as quit and
// button 7 as close.
Point row_button(int j) { return {756.0 + 32 * j, 528}; }

TEST(MouseSelect, NewSelectionAndShiftSquareAtDisplayEdges) {
  struct Case {
    const char* name;
    uint64_t flags;
    std::vector<Point> path;
    Rect want;
  };
  // The expected rects imply that display 0 is 1440 × 900 pt: 1400 + 40 and 850 + 50. A Shift
  // square's side is the larger of |dx| and |dy|, and the signs give its direction: from (300,
  // 300) to (280, 250) the side is 50, so the square starts at (250, 250). In the bottom-edge case
  // the expected rect matches y 950 held at 900 first, leaving dx 60 and dy 20 for a side of 60,
  // then the square cut to 20 high.
  const Case cases[] = {
      {"plain drag clamped at the bottom-right corner", 0, {{1400, 850}, {1500, 950}}, {1400, 850, 40, 50}},
      {"drag up and left of the start", 0, {{300, 300}, {250, 200}}, {250, 200, 50, 100}},
      {"Shift straight down: a zero dx counts as positive", kShift, {{100, 100}, {100, 160}}, {100, 100, 60, 60}},
      {"Shift toward the bottom edge: the square is cut at y 900", kShift, {{100, 880}, {160, 950}},
       {100, 880, 60, 20}},
      {"Shift up and left", kShift, {{300, 300}, {280, 250}}, {250, 250, 50, 50}},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayState s = make_test_state();
    Mouse m{s, 0, c.flags};
    // The press alone returns Redraw and starts a NewSelection drag without making a selection;
    // the first drag creates it.
    EXPECT_EQ(m.down(c.path[0].x, c.path[0].y), A::Redraw);
    EXPECT_EQ(s.drag.mode, DragModeKind::NewSelection);
    EXPECT_FALSE(s.selection);
    for (size_t i = 1; i < c.path.size(); ++i) EXPECT_EQ(m.drag(c.path[i].x, c.path[i].y), A::Redraw);
    EXPECT_EQ(*s.selection, c.want);
    EXPECT_EQ(m.up(c.path.back().x, c.path.back().y), A::Redraw);
    EXPECT_EQ(*s.selection, c.want) << "already on whole device pixels";
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
  }
}

TEST(MouseSelect, NewSelectionOnTheOtherDisplayMovesIt) {
  FakePlatform platform;
  OverlayState s = selected_state();
  Mouse m{s, 1};
  // Display 1 is at scale 1, so the release rounds edges to whole points: x 10.3 to 10, y 10.3 to
  // 10 and y 20.6 to 21, giving a height of 21 − 10 = 11. The selection moves to display 1.
  EXPECT_EQ(m.gesture({{10.3, 10.3}, {1900, 20.6}}), A::Redraw);
  EXPECT_EQ(s.selection_display, 1u);
  EXPECT_EQ(*s.selection, (Rect{10, 10, 1890, 11})) << "snapped at scale 1";
}

TEST(MouseSelect, MoveStopsAtTheDisplayEdge) {
  FakePlatform platform;
  OverlayState s = make_test_state();
  s.selection = Rect{100, 100, 300, 200};
  Mouse m{s};
  // A press inside the selection with no tool starts a Move.
  EXPECT_EQ(m.down(200, 200), A::Redraw);
  EXPECT_EQ(s.drag.mode, DragModeKind::Move);
  // The drag's offset from the press is (1800, −50). x is held at 1440 − 300 = 1140 so the whole
  // rect stays on the display, while y moves freely to 50.
  m.drag(2000, 150);
  EXPECT_EQ(*s.selection, (Rect{1140, 50, 300, 200}));
  m.drag(-500, -500);
  EXPECT_EQ(*s.selection, (Rect{0, 0, 300, 200})) << "slides along the edges and never shrinks";
  // An offset of 50.3 puts x at 150.3. Display 0 is at scale 2, so on release x lands on the
  // nearest half point, 150.5, which is device pixel 301.
  m.drag(250.3, 200);
  EXPECT_EQ(m.up(250.3, 200), A::Redraw);
  EXPECT_EQ(*s.selection, (Rect{150.5, 100, 300, 200})) << "snapped to device pixels at scale 2";
}

TEST(MouseSelect, ResizePastTheOppositeEdgeAndBack) {
  FakePlatform platform;
  OverlayState s = make_test_state();
  s.selection = Rect{100, 100, 200, 100};
  // With Pen set, a press on a handle still resizes before any drawing starts, leaving no drawing
  // and no mark.
  s.tool = Tool::Pen;  // handles come before the tools
  Mouse m{s};
  // (100, 150) is the middle of the left edge, so only x follows the pointer and the y of each
  // drag is ignored.
  EXPECT_EQ(m.down(100, 150), A::Redraw);
  ASSERT_EQ(s.drag.mode, DragModeKind::Resize);
  EXPECT_EQ(s.drag.handle, SelectionHandle::Left);
  // The right edge at 300 stays fixed as the anchor. Moving the left edge to 400 crosses it, so
  // the rect becomes 300..400.
  m.drag(400, 170);
  EXPECT_EQ(*s.selection, (Rect{300, 100, 100, 100})) << "flipped";
  m.drag(150, 170);
  EXPECT_EQ(*s.selection, (Rect{150, 100, 150, 100})) << "the same stored edge moves back";
  m.drag(-20, 0);
  EXPECT_EQ(*s.selection, (Rect{0, 100, 300, 100})) << "clamped to the display";
  m.up(-20, 0);
  EXPECT_FALSE(s.drawing);
  EXPECT_TRUE(s.annotations.empty());

  // The bottom-right corner dragged up-left past the top-left corner.
  s.selection = Rect{100, 100, 200, 100};
  // (300, 200) is the bottom-right corner, so the top-left (100, 100) stays fixed and the pointer
  // at (50, 60) gives x 50..100 and y 60..100.
  m.down(300, 200);
  EXPECT_EQ(s.drag.handle, SelectionHandle::BottomRight);
  m.drag(50, 60);
  EXPECT_EQ(*s.selection, (Rect{50, 60, 50, 40}));
  m.up(50, 60);
}

TEST(MouseSelect, ClickPicksTheWindowUnderThePointer) {
  struct Case {
    const char* name;
    uint64_t display;
    std::vector<Point> path;
    std::optional<Rect> want;
  };
  // Both drag cases have one side under 3 pt (1 and 2.9) and are treated as clicks. The Terminal
  // and Dock frames come back cut to their display's bounds; for example the Dock ends at y 900,
  // the bottom of display 0.
  const Case cases[] = {
      {"a click over Editor", 0, {{200, 200}}, Rect{100, 100, 600, 400}},
      {"a 1 x 80 pt drag counts as a click", 0, {{200, 200}, {201, 280}}, Rect{100, 100, 600, 400}},
      {"a 2.9 pt high drag also", 0, {{600, 450}, {900, 452.9}}, Rect{500, 300, 700, 500}},
      {"no listed window there", 0, {{1000, 50}}, std::nullopt},
      {"Terminal clipped to display 1", 1, {{100, 500}}, Rect{0, 380, 260, 300}},
      {"Dock clipped to display 0", 0, {{10, 880}}, Rect{0, 860, 260, 40}},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayState s = make_test_state();
    Mouse m{s, c.display};
    EXPECT_EQ(m.gesture(c.path), A::Redraw);
    EXPECT_EQ(s.selection, c.want);
    // The selection display follows the pressed display even when no window is found.
    EXPECT_EQ(s.selection_display, c.display);
  }
}

TEST(MouseSelect, ReleaseCodeFollowsTheIntent) {
  struct Case {
    CaptureIntent intent;
    A code;
  };
  // Only Area finishes with a plain Redraw; each other intent hands the finished selection
  // straight to its action.
  const Case cases[] = {{CaptureIntent::Area, A::Redraw},
                        {CaptureIntent::Text, A::RecognizeText},
                        {CaptureIntent::Pin, A::Pin},
                        {CaptureIntent::Scroll, A::ScrollingCapture}};
  FakePlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.intent));
    OverlayState s = make_test_state(c.intent);
    Mouse m{s};
    EXPECT_EQ(m.gesture({{800, 600}, {900, 700}}), c.code) << "a dragged selection";
    // Reassigning through the reference clears the selection, so the next gesture starts a new
    // one.
    s = make_test_state(c.intent);
    EXPECT_EQ(m.gesture({{200, 200}}), c.code) << "a window picked by a click";
    s = make_test_state(c.intent);
    EXPECT_EQ(m.gesture({{1000, 50}}), A::Redraw) << "a click on no window finishes nothing";
  }
}

TEST(MouseSelect, PressesThatCannotStartASelection) {
  FakePlatform platform;
  OverlayState s = selected_state();
  s.annotations.push_back(Annotation{});
  Mouse m{s};
  // With marks present, a press outside the selection returns Nothing and keeps the selection,
  // though the release still redraws.
  EXPECT_EQ(m.down(50, 50), A::Nothing) << "marks are never discarded by a press off the selection";
  EXPECT_EQ(*s.selection, (Rect{400, 200, 600, 300}));
  EXPECT_EQ(m.up(50, 50), A::Redraw);

  s.annotations.clear();
  s.tool = Tool::Text;
  // A press inside the selection with the Text tool opens an empty entry.
  m.down(500, 300);
  ASSERT_TRUE(s.text_entry);
  Mouse other{s, 1};
  // A press on another display while an entry is open is ignored: the entry stays empty and the
  // selection display stays 0.
  EXPECT_EQ(other.down(50, 50), A::Nothing) << "nor an open text entry";
  EXPECT_EQ(s.text_entry, "");
  EXPECT_EQ(s.selection_display, 0u);

  // On the other display with a drawing tool and no marks: a new selection.
  s.text_entry.reset();
  s.tool = Tool::Pen;
  // With no marks and no entry, the press on display 1 drops the selection and starts a new one
  // there.
  EXPECT_EQ(other.down(10, 10), A::Redraw);
  EXPECT_EQ(s.drag.mode, DragModeKind::NewSelection);
  EXPECT_EQ(s.selection_display, 1u);
  EXPECT_FALSE(s.selection);
}

TEST(MouseSelect, MovingTheSelectionLeavesMarksInPlace) {
  FakePlatform platform;
  OverlayState s = selected_state();
  Annotation a;
  a.kind = AnnotationKind::Rectangle;
  a.start = {450, 250}, a.end = {500, 300};
  s.annotations.push_back(a);
  Mouse m{s};
  // The drag offset is (20, 10). The selection moves by that amount, but the rectangle's start and
  // end keep their coordinates.
  m.gesture({{700, 350}, {720, 360}});
  EXPECT_EQ(*s.selection, (Rect{420, 210, 600, 300}));
  EXPECT_EQ(s.annotations.front(), a);
}

TEST(MouseToolbar, ButtonsAndTheirCodes) {
  struct Case {
    const char* name;
    Point p;
    A code;
    Tool tool_before, tool_after;
  };
  // Each case starts from a fresh state, so "pen again deselects" begins with Pen already set.
  // Tool buttons toggle their tool, column button 8 picks NumberedStep and row button 1 picks
  // Ruler. Action buttons return their code without changing the tool.
  const Case cases[] = {
      {"pen", column_button(0), A::Redraw, Tool::None, Tool::Pen},
      {"pen again deselects", column_button(0), A::Redraw, Tool::Pen, Tool::None},
      {"numbered step", column_button(8), A::Redraw, Tool::Pen, Tool::NumberedStep},
      {"ruler", row_button(1), A::Redraw, Tool::None, Tool::Ruler},
      {"quit", row_button(0), A::Close, Tool::Pen, Tool::Pen},
      {"copy text", row_button(2), A::RecognizeText, Tool::None, Tool::None},
      {"pin", row_button(3), A::Pin, Tool::None, Tool::None},
      {"scroll", row_button(4), A::ScrollingCapture, Tool::None, Tool::None},
      {"save", row_button(5), A::SaveWithPanel, Tool::None, Tool::None},
      {"copy", row_button(6), A::Copy, Tool::None, Tool::None},
      {"close", row_button(7), A::Close, Tool::None, Tool::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    OverlayState s = selected_state();
    s.tool = c.tool_before;
    // The popup is opened first so each case shows that any button press closes it.
    s.color_popup_open = true;
    EXPECT_EQ(overlay_mouse_down(s, 0, mouse_at(c.p.x, c.p.y)), c.code);
    EXPECT_EQ(s.tool, c.tool_after);
    EXPECT_FALSE(s.color_popup_open);
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
    EXPECT_EQ(*s.selection, (Rect{400, 200, 600, 300}));
  }
}

TEST(MouseToolbar, ToolButtonCommitsTheTextEntryButFinishingButtonsKeepIt) {
  FakePlatform platform;
  OverlayState s = selected_state();
  s.tool = Tool::Text;
  Mouse m{s};
  // Opens a text entry at (500, 300) inside the selection.
  m.down(500, 300);
  s.text_entry = "typed";
  // Copy returns at once and leaves the entry in place for the finishing code to export.
  EXPECT_EQ(m.down(row_button(6).x, row_button(6).y), A::Copy);
  EXPECT_EQ(s.text_entry, "typed") << "the finishing path exports it";
  // A tool button commits the entry as a Text mark and closes it before switching tools.
  EXPECT_EQ(m.down(column_button(0).x, column_button(0).y), A::Redraw);
  EXPECT_FALSE(s.text_entry);
  ASSERT_EQ(s.annotations.size(), 1u);
  EXPECT_EQ(s.annotations[0].text, "typed");
  EXPECT_EQ(s.tool, Tool::Pen);
}

TEST(MouseToolbar, UndoButton) {
  FakePlatform platform;
  OverlayState s = selected_state();
  // Two default marks plus an open empty entry, which undo takes first.
  s.annotations.resize(2);
  s.text_entry = "";
  Mouse m{s};
  const Point undo = column_button(10);
  m.down(undo.x, undo.y);
  EXPECT_FALSE(s.text_entry) << "first the text entry, even an empty one";
  EXPECT_EQ(s.annotations.size(), 2u);
  // The second undo moves the last mark to the redo list.
  m.down(undo.x, undo.y);
  EXPECT_EQ(s.annotations.size(), 1u);
  EXPECT_EQ(s.redo.size(), 1u);
}

TEST(MouseToolbar, QuitClosesAtOnceAndTerminatesLater) {
  FakePlatform platform;
  OverlayState s = selected_state();
  EXPECT_EQ(overlay_mouse_down(s, 0, mouse_at(row_button(0).x, row_button(0).y)), A::Close);
  // Termination fires once, after between 0.049 and 0.051 s of timer time, and does not repeat
  // over the following second.
  platform.timers.advance(0.049);
  EXPECT_EQ(platform.app.terminations, 0);
  platform.timers.advance(0.002);
  EXPECT_EQ(platform.app.terminations, 1);
  platform.timers.advance(1);
  EXPECT_EQ(platform.app.terminations, 1);
}

TEST(MouseToolbar, ButtonsOnlyOnTheSelectionDisplay) {
  FakePlatform platform;
  OverlayState s = selected_state();
  const Point pen = column_button(0);
  // The pen button's point pressed on display 1 hits no button, since toolbar buttons answer only
  // on the selection display.
  EXPECT_EQ(overlay_mouse_down(s, 1, mouse_at(pen.x, pen.y)), A::Redraw);
  EXPECT_EQ(s.tool, Tool::None);
  EXPECT_EQ(s.drag.mode, DragModeKind::NewSelection) << "a press on display 1 starts a selection there";
}

TEST(MouseColorPopup, SwatchesAndMisses) {
  FakePlatform platform;
  {
    OverlayState s = selected_state();
    s.color_popup_open = true;
    // (880, 500) lies on swatch 3 of the popup at (800, 492). Picking it closes the popup and
    // starts no drag.
    EXPECT_EQ(overlay_mouse_down(s, 0, mouse_at(880, 500)), A::Redraw);
    EXPECT_EQ(s.color_index, 3u);
    EXPECT_FALSE(s.color_popup_open);
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
  }
  {
    OverlayState s = selected_state();
    s.color_popup_open = true;
    // The swatch hit test uses the point alone, so the same kind of place on display 1 picks
    // swatch 7.
    EXPECT_EQ(overlay_mouse_down(s, 1, mouse_at(996, 520)), A::Redraw) << "the swatch's place on another display";
    EXPECT_EQ(s.color_index, 7u);
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
  }
  {
    OverlayState s = selected_state();
    s.color_popup_open = true;
    const Point color = column_button(9);
    // The press first misses every swatch and closes the popup, then hits the colour button, which
    // opens it again.
    EXPECT_EQ(overlay_mouse_down(s, 0, mouse_at(color.x, color.y)), A::Redraw);
    EXPECT_TRUE(s.color_popup_open) << "closed by the miss, opened again by the button";
  }
  {
    OverlayState s = selected_state();
    s.color_popup_open = true;
    // A press inside the selection that misses the popup closes it and is then handled as a normal
    // press, here starting a Move.
    overlay_mouse_down(s, 0, mouse_at(700, 350));
    EXPECT_FALSE(s.color_popup_open);
    EXPECT_EQ(s.drag.mode, DragModeKind::Move) << "a miss goes on to the next test";
  }
}

// Marks: (tool, path, Shift) -> what stands in the list afterwards.
TEST(MouseMarks, EveryToolWithItsMinimumSize) {
  struct Case {
    const char* name;
    Tool tool;
    std::vector<Point> path;
    bool kept;
  };
  // The cases show these minimums. Pen and marker keep a point only when it is 1 pt or more from
  // the last one, and need at least two points. Lines and arrows need a length of 3 pt; the
  // arrow's hypot(2.2, 2.1) is about 3.04. Rectangles and ellipses need both sides to be at least
  // 3 pt, in either direction.
  const Case cases[] = {
      {"pen click", Tool::Pen, {{500, 300}}, false},
      {"pen stroke", Tool::Pen, {{500, 300}, {501, 300}}, true},
      {"marker under 1 pt", Tool::Marker, {{500, 300}, {500.5, 300}, {500.9, 300}}, false},
      {"marker stroke", Tool::Marker, {{500, 300}, {510, 310}}, true},
      {"line click", Tool::Line, {{500, 300}}, false},
      {"line 2.9 pt", Tool::Line, {{500, 300}, {502.9, 300}}, false},
      {"line 3.0 pt", Tool::Line, {{500, 300}, {503, 300}}, true},
      {"arrow 3 pt diagonal", Tool::Arrow, {{500, 300}, {502.2, 302.1}}, true},
      {"rectangle 50 x 2.5", Tool::Rectangle, {{500, 300}, {550, 302.5}}, false},
      {"rectangle 3 x 3", Tool::Rectangle, {{500, 300}, {503, 303}}, true},
      {"ellipse 2.9 x 40", Tool::Ellipse, {{500, 300}, {502.9, 340}}, false},
      {"ellipse", Tool::Ellipse, {{500, 300}, {480, 260}}, true},
      {"pixelate", Tool::Pixelate, {{500, 300}, {600, 400}}, true},
  };
  FakePlatform platform;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayState s = selected_state();
    s.tool = c.tool;
    // Colour and width are read at the press, so changing them after the press does not alter the
    // kept mark.
    s.color_index = 4;
    s.stroke_width = 6.5;
    Mouse m{s};
    // Adds a pending redo entry, which only a kept mark clears.
    s.redo.resize(1);
    EXPECT_EQ(m.down(c.path[0].x, c.path[0].y), A::Redraw);
    EXPECT_EQ(s.drag.mode, DragModeKind::Drawing);
    ASSERT_TRUE(s.drawing);
    s.color_index = 0;  // later changes do not touch a mark already started
    s.stroke_width = 2;
    for (size_t i = 1; i < c.path.size(); ++i) EXPECT_EQ(m.drag(c.path[i].x, c.path[i].y), A::Redraw);
    EXPECT_EQ(m.up(c.path.back().x, c.path.back().y), A::Redraw);
    EXPECT_FALSE(s.drawing);
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
    EXPECT_EQ(s.annotations.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(s.redo.size(), c.kept ? 0u : 1u) << "only a kept mark empties the redo list";
    if (c.kept) {
      EXPECT_EQ(s.annotations[0].color, kPalette[4].rgba);
      EXPECT_EQ(s.annotations[0].width, 6.5);
    }
  }
}

TEST(MouseMarks, PenSpacingAndClampingIntoTheSelection) {
  FakePlatform platform;
  OverlayState s = selected_state();
  s.tool = Tool::Pen;
  Mouse m{s};
  // The press left of the selection is clamped to its left border at (400, 250).
  m.down(300, 250);  // left of the selection: starts on its border
  // The drags go from 400.5 to 403 in 0.5 pt steps. Only 401, 402 and 403 are each 1 pt from the
  // last kept point, so the other points are skipped.
  for (int i = 1; i <= 6; ++i) m.drag(400 + 0.5 * i, 250);
  // Clamped into the selection's top-right corner at (1000, 200), which is far enough from 403 to
  // be kept.
  m.drag(1200, 100);  // beyond the top-right corner
  m.up(1200, 100);
  ASSERT_EQ(s.annotations.size(), 1u);
  const std::vector<Point> want = {{400, 250}, {401, 250}, {402, 250}, {403, 250}, {1000, 200}};
  EXPECT_EQ(s.annotations[0].points, want);
}

TEST(MouseMarks, ShiftSnapsLinesTo45DegreesAndBoxesToSquares) {
  FakePlatform platform;
  const double kDeg = M_PI / 180;
  struct Case {
    const char* name;
    Tool tool;
    double angle_deg;  // of the drag from the start, y downward
    double want_deg;
  };
  const Case cases[] = {
      {"30 degrees", Tool::Arrow, 30, 45},
      {"-30 degrees", Tool::Line, -30, -45},
      {"10 degrees", Tool::Line, 10, 0},
      {"100 degrees", Tool::Arrow, 100, 90},
      {"170 degrees", Tool::Arrow, 170, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverlayState s = selected_state();
    s.tool = c.tool;
    Mouse m{s, 0, kShift};
    const Point start{700, 350};
    const double len = 100;
    // The end lies 100 pt from the start at the case's angle, with y growing downward.
    m.gesture({start, {start.x + len * std::cos(c.angle_deg * kDeg), start.y + len * std::sin(c.angle_deg * kDeg)}});
    ASSERT_EQ(s.annotations.size(), 1u);
    const Point e = s.annotations[0].end;
    // Shift keeps the length and rounds the angle to the nearest multiple of 45°, so 30 goes to
    // 45, 10 to 0 and 170 to 180.
    EXPECT_NEAR(e.x, start.x + len * std::cos(c.want_deg * kDeg), 1e-9);
    EXPECT_NEAR(e.y, start.y + len * std::sin(c.want_deg * kDeg), 1e-9);
  }

  // Exactly 22.5 degrees rounds half away from zero: to 45, and -22.5 to -45.
  // (sqrt(2) + 1, 1) lies on the 22.5 degree ray.
  for (double sign : {1.0, -1.0}) {
    OverlayState s = selected_state();
    s.tool = Tool::Line;
    Mouse m{s, 0, kShift};
    // tan 22.5° equals 1 / (sqrt(2) + 1), so this vector sits on the 22.5° ray, or on −22.5° for
    // sign −1.
    const double dx = 100 * (std::sqrt(2.0) + 1), dy = sign * 100;
    const double a = std::atan2(dy, dx);
    // 0.7853981633974483 is π / 4. std::round takes the halfway value 0.5 away from zero, to ±1.
    ASSERT_EQ(std::round(a / 0.7853981633974483), sign) << "the ray lands on the half";
    m.gesture({{500, 350}, {500 + dx, 350 + dy}});
    ASSERT_EQ(s.annotations.size(), 1u);
    const Point e = s.annotations[0].end;
    // The snapped end keeps the drag's full length.
    const double len = std::hypot(dx, dy);
    EXPECT_NEAR(e.x, 500 + len * std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(e.y, 350 + sign * len * std::sin(M_PI / 4), 1e-9);
  }

  // A Shift square from 10 pt inside the right edge to 40 pt below reaches
  // 30 pt past that edge: its corner is not clamped again.
  OverlayState s = selected_state();
  s.tool = Tool::Rectangle;
  Mouse m{s, 0, kShift};
  // dx 0 counts as positive and dy 40 gives a 40 pt side, so the corner is (1030, 290), 30 pt past
  // the selection's right edge at 1000.
  m.gesture({{990, 250}, {990, 290}});
  ASSERT_EQ(s.annotations.size(), 1u);
  EXPECT_EQ(s.annotations[0].start, (Point{990, 250}));
  EXPECT_EQ(s.annotations[0].end, (Point{1030, 290}));
}

TEST(MouseMarks, TextAndNumberedStepsActOnThePress) {
  FakePlatform platform;
  OverlayState s = selected_state();
  s.tool = Tool::Text;
  Mouse m{s};
  // A Text press outside the selection opens the entry at the nearest point of the selection, its
  // bottom-right corner (1000, 500), and starts no drag.
  EXPECT_EQ(m.down(1200, 600), A::Redraw);
  EXPECT_EQ(s.text_entry, "");
  EXPECT_EQ(s.text_origin, (Point{1000, 500}));
  EXPECT_EQ(s.drag.mode, DragModeKind::None);
  s.text_entry = "hello";
  // With an entry open the handles are not tested: a press on a corner
  // commits the entry and starts a new one there.
  EXPECT_EQ(m.down(400, 200), A::Redraw);
  // The committed mark keeps the old origin, and the new entry opens empty at the pressed corner.
  ASSERT_EQ(s.annotations.size(), 1u);
  EXPECT_EQ(s.annotations[0].kind, AnnotationKind::Text);
  EXPECT_EQ(s.annotations[0].origin, (Point{1000, 500}));
  EXPECT_EQ(s.text_entry, "");
  EXPECT_EQ(s.text_origin, (Point{400, 200}));
  EXPECT_EQ(s.drag.mode, DragModeKind::None);
}

TEST(MouseMarks, StepNumbersUndoAndRedo) {
  FakePlatform platform;
  OverlayState s = selected_state();
  s.tool = Tool::NumberedStep;
  Mouse m{s};
  auto numbers = [&] {
    std::vector<uint32_t> out;
    for (auto& a : s.annotations) out.push_back(a.number);
    return out;
  };
  for (int i = 0; i < 3; ++i) {
    // Each NumberedStep press places a mark at once and starts no drag; the release adds nothing.
    EXPECT_EQ(m.down(500 + 50 * i, 300), A::Redraw);
    EXPECT_EQ(s.drag.mode, DragModeKind::None);
    m.up(500 + 50 * i, 300);
  }
  // Numbers count up from 1 in the order the steps were placed.
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(s.annotations[1].center, (Point{550, 300}));
  m.down(-20, 100);  // outside the selection: placed on its nearest border point
  // The press is clamped to (400, 200): x moves from −20 to 400 and y from 100 to 200.
  EXPECT_EQ(s.annotations.back().center, (Point{400, 200}));
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{1, 2, 3, 4}));

  // Undo the 4 and the 3, redo both: they keep their numbers.
  const Point undo = column_button(10);
  m.down(undo.x, undo.y);
  // Two undos move steps 4 and 3 into the redo list.
  m.down(undo.x, undo.y);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(s.redo.size(), 2u);
  // A new step after one undo takes 3 again, and the undone marks are gone.
  m.down(700, 400);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(s.redo.empty());
}

TEST(MouseRuler, ClickCopiesTheColorRun) {
  FakePlatform platform;
  OverlayState s = make_test_state();
  s.tool = Tool::Ruler;
  // Editor's white face spans pixels x 200..1399, y 200..999 of display 0.
  EXPECT_EQ(overlay_mouse_down(s, 0, mouse_at(400, 300)), A::Redraw);
  ASSERT_EQ(platform.pasteboard.texts.size(), 1u);
  EXPECT_EQ(platform.pasteboard.texts[0], "1200 \u00D7 800");
  EXPECT_EQ(s.notice, "Copied 1200 \u00D7 800");
  EXPECT_FALSE(s.selection);
  EXPECT_EQ(s.drag.mode, DragModeKind::None);

  // Display 1 at scale 1: the row runs along the plain desktop, the
  // column stops at Mail's white face; then a press off the image.
  EXPECT_EQ(overlay_mouse_down(s, 1, mouse_at(500, 5)), A::Redraw);
  // The row spans the full 1920 px width of display 1, and the column runs 180 px.
  EXPECT_EQ(platform.pasteboard.texts.back(), "1920 \u00D7 180");
  // A press left of the display copies nothing, yet still redraws.
  EXPECT_EQ(overlay_mouse_down(s, 1, mouse_at(-1, 5)), A::Redraw);
  EXPECT_EQ(platform.pasteboard.texts.size(), 2u);
}

TEST(MouseOther, MovedSetsPointerAndHoveredButton) {
  FakePlatform platform;
  OverlayState s = selected_state();
  // Hover tracks toolbar buttons only on the selection display, while the pointer and its display
  // are recorded either way.
  EXPECT_EQ(overlay_mouse_moved(s, 0, mouse_at(row_button(5).x, row_button(5).y)), A::Redraw);
  EXPECT_EQ(s.hovered_button, kButtonSave);
  EXPECT_EQ(s.mouse, row_button(5));
  EXPECT_EQ(overlay_mouse_moved(s, 1, mouse_at(row_button(5).x, row_button(5).y)), A::Redraw);
  EXPECT_EQ(s.hovered_button, kNoToolbarButton);
  EXPECT_EQ(s.mouse_display, 1u);
}

TEST(MouseOther, ScrollWheelStepsTheWidth) {
  FakePlatform platform;
  OverlayState s = selected_state();
  auto wheel = [&](double dy) {
    ScrollEvent e;
    e.scrolling_delta_y = dy;
    return overlay_scroll_wheel(s, 0, e);
  };
  // The wheel is ignored without a drawing tool, with the Ruler, for a delta under 1 and for NaN.
  // In each of these cases the width stays at its default of 3 and no notice is set.
  EXPECT_EQ(wheel(1), A::Nothing) << "no tool";
  s.tool = Tool::Ruler;
  EXPECT_EQ(wheel(1), A::Nothing);
  s.tool = Tool::Pen;
  EXPECT_EQ(wheel(0.5), A::Nothing);
  EXPECT_EQ(wheel(std::nan("")), A::Nothing);
  EXPECT_EQ(s.stroke_width, 3);
  EXPECT_FALSE(s.notice);
  // Each accepted event moves the width by 0.5 whatever the delta's size: a delta of 1 gives 3.5,
  // and −2 only brings it back to 3.
  EXPECT_EQ(wheel(1), A::Redraw);
  EXPECT_EQ(s.stroke_width, 3.5);
  EXPECT_EQ(s.notice, "Size 3.5");
  EXPECT_EQ(wheel(-2), A::Redraw);
  EXPECT_EQ(s.notice, "Size 3");
  s.stroke_width = 1;
  // The width does not go below 1, but the notice is still set to show it.
  wheel(-1);
  EXPECT_EQ(s.stroke_width, 1);
  EXPECT_EQ(s.notice, "Size 1");
}

TEST(MouseOther, CursorChoice) {
  FakePlatform platform;
  OverlayState s = selected_state();
  struct Case {
    const char* name;
    uint64_t display;
    Point p;
    Tool tool;
    bool text_entry;
    CursorKind want;
  };
  using C = CursorKind;
  // One state is shared across the cases, and each case sets its own tool and entry. Handles are
  // matched on the selection's exact edges and corners, and an open entry turns them into the text
  // cursor.
  const Case cases[] = {
      {"toolbar column", 0, {1010, 210}, Tool::None, false, C::Arrow},
      {"action row", 0, {740, 510}, Tool::Pen, false, C::Arrow},
      {"other display", 1, {700, 350}, Tool::None, false, C::Crosshair},
      {"top edge", 0, {700, 200}, Tool::None, false, C::ResizeUpDown},
      {"left edge", 0, {400, 350}, Tool::Pen, false, C::ResizeLeftRight},
      {"top-left", 0, {400, 200}, Tool::None, false, C::ResizeDiagonalNWSE},
      {"bottom-left", 0, {400, 500}, Tool::None, false, C::ResizeDiagonalNESW},
      {"handle with a text entry", 0, {400, 200}, Tool::Text, true, C::IBeam},
      {"inside, no tool", 0, {700, 350}, Tool::None, false, C::OpenHand},
      {"inside, text", 0, {700, 350}, Tool::Text, false, C::IBeam},
      {"inside, arrow", 0, {700, 350}, Tool::Arrow, false, C::Crosshair},
      {"outside", 0, {100, 100}, Tool::None, false, C::Crosshair},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.tool = c.tool;
    s.text_entry = c.text_entry ? std::optional<std::string>("") : std::nullopt;
    EXPECT_EQ(overlay_cursor_for(s, c.display, c.p), c.want);
  }
  s.text_entry.reset();
  s.tool = Tool::None;
  s.color_popup_open = true;
  // The swatch check ignores the display, as in the popup press cases.
  EXPECT_EQ(overlay_cursor_for(s, 1, {810, 500}), C::Arrow) << "a swatch's place, on any display";
  s.selection.reset();
  // With no selection, the popup's swatch places no longer give an arrow.
  EXPECT_EQ(overlay_cursor_for(s, 0, {810, 500}), C::Crosshair);
}

}  // namespace
}  // namespace kv
