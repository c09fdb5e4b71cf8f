// Finishing a selection: the snapped and global rectangles, the pin frame,
// the marks to compose, and the order close-then-outcome for every
// finishing code, through the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/editor/dispatch.h"
#include "overlay/editor/finish_selection.h"
#include "overlay/editor/selection_output.h"
#include "overlay_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kv {
namespace {

using testing::make_test_state;

// Builds a mark of the given kind that runs from `start` to 20 points right of and below it, with
// all other fields left at their defaults.
Annotation mark(AnnotationKind kind, Point start) {
  Annotation a;
  a.kind = kind;
  a.start = start;
  a.end = {start.x + 20, start.y + 20};
  return a;
}

// Checks that the selection is snapped to whole device pixels at its display's scale and then
// offset into capture coordinates. In the third case x 100.4 rounds to 100 and adds the display's
// origin 1440 to give 1540, y 50 plus -180 gives -130, and height 100.6 rounds to 101.
TEST(FinishSelection, SnapsToDevicePixelsAndMovesToCaptureCoordinates) {
  struct Case {
    uint64_t display;
    Rect selection;
    Rect want_pixels;  // the snapped rectangle times the scale
    Rect want_global;
  } cases[] = {
      // Scale 2: 10.3 pt snaps to 10.5 pt, so the crop starts at pixel 21.
      {0, {10.3, 0, 50, 50}, {21, 0, 100, 100}, {10.5, 0, 50, 50}},
      // Half a pixel rounds away from zero: 200.5 -> 201, 100.5 -> 101.
      {0, {0, 0, 100.25, 50.25}, {0, 0, 201, 101}, {0, 0, 100.5, 50.5}},
      // Display 1 starts at capture (1440, -180), scale 1.
      {1, {100.4, 50, 200, 100.6}, {100, 50, 200, 101}, {1540, -130, 200, 101}},
  };
  for (const Case& c : cases) {
    OverlayState s = make_test_state();
    s.selection_display = c.display;
    s.selection = c.selection;
    auto f = selection_to_finish(s);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->display, c.display);
    // Multiplying the snapped rectangle back by the display scale must give whole pixels, which is
    // what `want_pixels` lists.
    const double k = f->scale;
    EXPECT_EQ((Rect{f->snapped.x * k, f->snapped.y * k, f->snapped.width * k, f->snapped.height * k}),
              c.want_pixels);
    EXPECT_EQ(f->global, c.want_global);
    EXPECT_EQ(*s.selection, c.selection) << "the state's selection is left as it was";
  }
  // A state with no selection gives no finish.
  EXPECT_FALSE(selection_to_finish(make_test_state()));
}

// The pin frame flips y against the first screen's height, 900: screen y = 900 - (y + height).
// That is 900 - 150 = 750 in the first case and 900 - (-130 + 100) = 930 in the second.
TEST(FinishSelection, PinFrameCoversTheSelectedAreaInScreenCoordinates) {
  EXPECT_EQ(pin_frame({100, 50, 200, 100}, 900), (Rect{100, 750, 200, 100}));
  // Above the first screen's top edge: negative capture y.
  EXPECT_EQ(pin_frame({1540, -130, 200, 100}, 900), (Rect{1540, 930, 200, 100}));
}

// A text entry is added after the finished marks only when it holds something besides whitespace;
// the ideographic space U+3000 also counts as whitespace.
TEST(FinishSelection, ComposesTheMarksThenTheTextBeingTypedUnlessBlank) {
  struct Case {
    std::optional<std::string> entry;
    bool appended;
  } cases[] = {
      {std::nullopt, false}, {"", false},        {"   ", false}, {"\xE3\x80\x80\n\t", false},  // U+3000
      {"Hi there", true},    {" x\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.value_or("(none)"));
    OverlayState s = make_test_state();
    s.selection = Rect{0, 0, 300, 300};
    s.annotations = {mark(AnnotationKind::Rectangle, {10, 10}), mark(AnnotationKind::Arrow, {40, 40})};
    s.drawing = mark(AnnotationKind::Line, {70, 70});  // being dragged: not composed
    s.tool = Tool::Text;
    s.text_entry = c.entry;
    s.text_origin = {25, 35};
    s.color_index = 4;
    s.stroke_width = 6.5;
    // The added text mark takes the text origin, the palette colour at `color_index` and the
    // current stroke width, as checked below.
    const std::vector<Annotation> list = selection_to_finish(s)->annotations;
    ASSERT_EQ(list.size(), c.appended ? 3u : 2u);
    EXPECT_EQ(list[0], s.annotations[0]);
    EXPECT_EQ(list[1], s.annotations[1]);
    if (c.appended) {
      EXPECT_EQ(list[2].kind, AnnotationKind::Text);
      EXPECT_EQ(list[2].text, *c.entry);
      EXPECT_EQ(list[2].origin, (Point{25, 35}));
      EXPECT_EQ(list[2].color, kPalette[4].rgba);
      EXPECT_EQ(list[2].width, 6.5);
    }
    EXPECT_EQ(s.text_entry, c.entry) << "the entry stays as it is";
  }
}

// Records what finishing asks of it, and whether the overlay was still open.
class FakeSelectionOutput : public SelectionOutput {
 public:
  // One recorded outcome call. `overlay_open` tells whether the overlay slot still held a state,
  // or was borrowed, at the moment of the call.
  struct Call {
    std::string what;
    ImageRef image;
    Rect rect;
    double scale = 0;
    bool overlay_open = false;
  };

  // The slot must be borrowed while the images are made. The screenshot and the request are kept
  // for the tests to inspect, and `fail` makes image making return nothing so that no outcome
  // runs.
  std::optional<SelectionImages> make_images(const ImageRef& screenshot, const SelectionToFinish& s) override {
    EXPECT_TRUE(overlay_slot().is_borrowed()) << "the images are made with the overlay slot held";
    shown_screenshot = screenshot;
    asked = s;
    if (fail) return std::nullopt;
    return SelectionImages{crop, composed};
  }
  void copy(ImageRef i) override { record("copy", std::move(i)); }
  void save_with_panel(ImageRef i) override { record("save with panel", std::move(i)); }
  void save_to_folder(ImageRef i) override { record("save to folder", std::move(i)); }
  void pin(ImageRef i, Rect frame, double scale) override { record("pin", std::move(i), frame, scale); }
  void recognize_text(ImageRef i, double scale) override { record("recognize text", std::move(i), {}, scale); }
  // Scroll capture gets the global rectangle and no image, so a null image is recorded.
  void start_scroll_capture(Rect global, double scale) override { record("scroll", nullptr, global, scale); }

  // Two small canvases of different colours, so a test can tell which of the two images reached an
  // outcome.
  ImageRef crop = testing::Canvas(2, 2, {1, 1, 1}).image();
  ImageRef composed = testing::Canvas(2, 2, {2, 2, 2}).image();
  bool fail = false;
  std::optional<SelectionToFinish> asked;
  ImageRef shown_screenshot;
  std::vector<Call> calls;

 private:
  // Either a held value or a live borrow means the overlay has not closed yet, so either one marks
  // the call as made while the overlay was open.
  void record(std::string what, ImageRef image, Rect rect = {}, double scale = 0) {
    calls.push_back({std::move(what), std::move(image), rect, scale,
                     overlay_slot().has_value() || overlay_slot().is_borrowed()});
  }
};

// Sets up a temporary home with two screens side by side, the second starting at x 1440, and the
// fake output installed as the selection output service.
class Finishing : public testing::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    p.screens.list = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 2}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, 1}};
  }
  // Empties the overlay slot so that no overlay carries over into the next test.
  void TearDown() override {
    overlay_slot().borrow_mut("overlay").value().reset();
    TempHome::TearDown();
  }
  // An overlay whose selection lies on display 1 (capture origin (1440,
  // -180), scale 1), with one mark, in the slot.
  void open() {
    OverlayState s = make_test_state();
    s.selection_display = 1;
    s.selection = Rect{100, 50, 200, 100};
    s.annotations = {mark(AnnotationKind::Ellipse, {120, 60})};
    s.color_index = 5;
    // Opening here simply means moving a prepared state into the slot through a mutable borrow.
    auto slot = overlay_slot().borrow_mut("overlay");
    slot.value() = std::move(s);
  }

  testing::FakePlatform p;
  FakeSelectionOutput output;
  // Installs the fake as the `SelectionOutput` service for as long as the fixture lives.
  Service<SelectionOutput>::Scoped output_installed{&output};
};

// For every action the slot is emptied, the colour is saved, and exactly one outcome call happens
// after the close. Copy and both saves get the composed image, text recognition gets the plain
// crop, and Pin gets the flipped frame (1540, 930).
TEST_F(Finishing, EachFinishingCodeClosesTheOverlayThenRunsItsOutcome) {
  const Rect global{1540, -130, 200, 100};
  struct Case {
    OverlayAction code;
    const char* what;
    bool composed;  // else the crop (or no image)
    Rect rect;
    double scale;
  } cases[] = {
      {OverlayAction::Copy, "copy", true, {}, 0},
      {OverlayAction::SaveWithPanel, "save with panel", true, {}, 0},
      {OverlayAction::SaveToFolder, "save to folder", true, {}, 0},
      {OverlayAction::Pin, "pin", true, {1540, 930, 200, 100}, 1},
      {OverlayAction::RecognizeText, "recognize text", false, {}, 1},
      {OverlayAction::ScrollingCapture, "scroll", false, global, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open();
    output.calls.clear();
    perform_overlay_action(c.code);
    EXPECT_FALSE(overlay_slot().has_value());
    // 5 is the `color_index` set in `open()`, so seeing it as `last_color` shows the close went
    // through the path that stores it.
    EXPECT_EQ(settings_snapshot().last_color, 5u) << "closed the usual way";
    ASSERT_EQ(output.calls.size(), 1u);
    const auto& call = output.calls[0];
    EXPECT_EQ(call.what, c.what);
    EXPECT_FALSE(call.overlay_open) << "the outcome runs after the overlay has closed";
    if (c.code == OverlayAction::ScrollingCapture) {
      EXPECT_FALSE(call.image);
    } else {
      EXPECT_EQ(call.image, c.composed ? output.composed : output.crop);
    }
    EXPECT_EQ(call.rect, c.rect);
    EXPECT_EQ(call.scale, c.scale);
    // The images come from display 1's whole frozen image and its marks.
    EXPECT_EQ(output.shown_screenshot, testing::test_images()[1]);
    ASSERT_TRUE(output.asked);
    EXPECT_EQ(output.asked->global, global);
    EXPECT_EQ(output.asked->annotations.size(), 1u);
  }
}

// When the selection is missing, image making fails or no output is installed, the overlay still
// closes, the arrow cursor is set, and no outcome is called.
TEST_F(Finishing, WithoutASelectionImagesOrAnOutputTheOverlayOnlyCloses) {
  enum What { NoSelection, ImagesFail, NoOutput };
  for (What what : {NoSelection, ImagesFail, NoOutput}) {
    SCOPED_TRACE(what);
    open();
    // The selection is cleared after opening, so the overlay exists but has nothing selected.
    if (what == NoSelection) overlay_slot().borrow_mut("overlay")->selection.reset();
    output.fail = what == ImagesFail;
    output.calls.clear();
    {
      // For this block only, the installed service is the fake or nothing; leaving the block
      // restores the fixture's installation.
      Service<SelectionOutput>::Scoped none(what == NoOutput ? nullptr : &output);
      perform_overlay_action(OverlayAction::Copy);
    }
    EXPECT_FALSE(overlay_slot().has_value());
    EXPECT_EQ(p.app.cursors.back(), CursorKind::Arrow);
    EXPECT_TRUE(output.calls.empty());
  }
  // Without an overlay nothing happens at all.
  perform_overlay_action(OverlayAction::Pin);
  // The slot is empty after the loop, so Pin finds no overlay and no outcome is called.
  EXPECT_TRUE(output.calls.empty());
}

}  // namespace
}  // namespace kv
