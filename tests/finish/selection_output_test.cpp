// The application's outcomes of a finished selection, from a capture
// through the finishing key to the clipboard, the files and the toasts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/app_selection_output.h"
#include "capture/capture_fixture.h"
#include "overlay/editor/dispatch.h"
#include "output/image_codec.h"
#include "support/text_reader_for_tests.h"
#include "ui/texts.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

// Stands in for the drawing of marks: records its calls and answers a crop
// of the screenshot's pattern, one colour per call with marks.
struct ComposerLog {
  // One record per call of fake_compose, holding the arguments as they came, so a test can check
  // which screenshot, selection, marks and scale the output asked for.
  struct Call {
    ImageRef screenshot;
    Rect rect;
    std::vector<Annotation> annotations;
    double scale;
  };
  // Appended in call order, so calls[0] is the first image a finish asked for and back() the last.
  std::vector<Call> calls;
  // When set, every call is still recorded but answers null, which is the case where no image can
  // be made.
  bool fail = false;
  bool blank = false;  // crops of plain white
};
// fake_compose is handed to the output as a bare function address with no context, so what it
// records and what steers it live here at namespace scope. SetUp and TearDown clear it so nothing
// carries over from one test to the next.
ComposerLog composer_log;

// The answer has the selection's size times the scale, truncated: (10, 20, 30, 15) at scale 2
// gives 60 x 30. A call with marks fills every pixel with one value. Otherwise the pixels are
// plain white when blank is set and busy_pixel's pattern when it is not, so a test can tell from
// the copied image which call made it.
ImageRef fake_compose(const ImageRef& screenshot, Rect rect, const std::vector<Annotation>& annotations,
                      double scale) {
  composer_log.calls.push_back({screenshot, rect, annotations, scale});
  if (composer_log.fail) return nullptr;
  const auto w = static_cast<uint32_t>(rect.width * scale), h = static_cast<uint32_t>(rect.height * scale);
  const bool marks = !annotations.empty(), blank = composer_log.blank;
  return make_image(w, h, [=](uint32_t x, uint32_t y) {
    return marks ? 0xff00ff00u : blank ? 0xffffffffu : busy_pixel(x, y);
  });
}

// One rectangle mark; any non-empty list of marks makes the output ask for a second, marked image.
Annotation rectangle_mark() {
  Annotation a;
  a.kind = AnnotationKind::Rectangle;
  a.start = {5, 5};
  a.end = {20, 20};
  return a;
}

class FinishedSelection : public CaptureFixture {
 protected:
  // Points the save folder at home/Shots and creates it, so quick saves land where saved_files
  // looks.
  void SetUp() override {
    CaptureFixture::SetUp();
    composer_log = {};
    Settings s = default_settings();
    s.save_dir = (home / "Shots").string();
    set_settings_for_testing(s);
    fs::create_directories(home / "Shots");
  }
  void TearDown() override {
    composer_log = {};
    CaptureFixture::TearDown();
  }

  // Captures both displays and selects (10, 20, 30, 15) points on the first
  // (scale 2), with `marks`.
  void capture_and_select(std::vector<Annotation> marks = {}) {
    start_capture(CaptureIntent::Area);
    // Every pending screenshot request is answered with a 2880 x 1800 image, and draining the main
    // queue runs those answers, which is what opens the overlay checked next.
    for (auto& r : c.screenshots.take()) r.completion(solid_image(2880, 1800));
    p.dispatch.drain_main();
    ASSERT_TRUE(overlay_slot().has_value());
    // The selection and marks are written straight into the overlay's state rather than dragged
    // out, so every case finishes on the same rectangle.
    auto state = overlay_slot().borrow_mut("overlay");
    state->selection_display = 0;
    state->selection = Rect{10, 20, 30, 15};
    state->annotations = std::move(marks);
  }
  // Finishes with `code` and lets whatever it posted run.
  void finish(OverlayAction code) {
    // The toast is hidden first so that toast() afterwards shows only what this finish said. The
    // background queue is drained before the main one because work done in the background reports
    // back through the main queue.
    hide_toast();
    perform_overlay_action(code);
    p.dispatch.drain_background();
    p.dispatch.drain_main();
  }
  std::vector<std::string> saved_files() {
    // Names only, in directory order; each case expects at most one file, so the order does not
    // matter.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(home / "Shots")) names.push_back(e.path().filename().string());
    return names;
  }

  // Declared before output_installed, so the output is built before it is installed as the
  // SelectionOutput service and outlives that installation.
  AppSelectionOutput output{&fake_compose};
  Service<SelectionOutput>::Scoped output_installed{&output};
};

TEST_F(FinishedSelection, WithoutMarksTheCropIsTheComposedImageWithMarksOneIsDrawn) {
  struct Case {
    const char* what;
    std::vector<Annotation> marks;
    size_t composer_calls;
  } cases[] = {{"no marks: one crop serves both", {}, 1}, {"marks: drawn over a second image", {rectangle_mark()}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    composer_log = {};
    capture_and_select(c.marks);
    // Taken before finishing, because a finish closes the overlay and the display's image can no
    // longer be borrowed after that.
    ImageRef screenshot = overlay_slot().borrow("overlay")->displays[0].image;
    finish(OverlayAction::Copy);
    ASSERT_EQ(composer_log.calls.size(), c.composer_calls);
    for (const auto& call : composer_log.calls) {
      EXPECT_EQ(call.screenshot, screenshot) << "the display's whole screenshot";
      EXPECT_EQ(call.rect, (Rect{10, 20, 30, 15}));
      EXPECT_EQ(call.scale, 2);
    }
    // Whatever the marks, the first image asked for is the unmarked crop.
    EXPECT_TRUE(composer_log.calls[0].annotations.empty()) << "the crop has no marks";
    EXPECT_EQ(composer_log.calls.back().annotations, c.marks);
    ASSERT_EQ(p.pasteboard.pngs.size(), 1u);
    const auto copied = decode_png(p.pasteboard.pngs.back());
    ASSERT_TRUE(copied);
    // 30 x 15 points at scale 2.
    EXPECT_EQ(copied->width, 60u);
    EXPECT_EQ(copied->height, 30u);
    // The decoded bytes run B, G, R, so they are put back together as 0xAARRGGBB, with alpha
    // forced opaque, to compare with the values fake_compose wrote.
    const uint32_t first = copied->bgra[0] | copied->bgra[1] << 8 | copied->bgra[2] << 16 | 0xff000000u;
    EXPECT_EQ(first, c.marks.empty() ? busy_pixel(0, 0) : 0xff00ff00u) << "the composed image is copied";
    // Cleared so the next case's count sees only its own copy.
    p.pasteboard.pngs.clear();
  }
}

TEST_F(FinishedSelection, EachOutcomeTellsTheUserHowItWent) {
  struct Case {
    const char* what;
    OverlayAction code;
    std::function<void()> arrange;
    std::string toast;  // a regular expression; empty: no toast
    size_t files;
  } cases[] = {
      {"copy", OverlayAction::Copy, [] {}, kCopiedToClipboardMessage, 0},
      {"copy refused by the clipboard", OverlayAction::Copy,
       [this] { p.pasteboard.refuse = true; }, "", 0},
      {"save in the dialog", OverlayAction::SaveWithPanel,
       [this] { p.save_panel.answer = (home / "Shots" / "mine.png").string(); },
       "Saved mine\\.png", 1},
      {"save in the dialog into a missing folder", OverlayAction::SaveWithPanel,
       [this] { p.save_panel.answer = (home / "gone" / "mine.png").string(); },
       "Couldn't save: No such file or directory \\(os error 2\\)", 0},
      {"dialog cancelled", OverlayAction::SaveWithPanel, [] {}, "", 0},
      {"quick save", OverlayAction::SaveToFolder, [] {},
       "Saved Screenshot \\d{4}-\\d\\d-\\d\\d at \\d\\d\\.\\d\\d\\.\\d\\d\\.png", 1},
      {"quick save into a folder that cannot be made", OverlayAction::SaveToFolder,
       [this] {
         // A plain file sits where a folder of the save path must go, so the save folder cannot be
         // made.
         std::ofstream(home / "file") << "x";
         Settings s = settings_snapshot();
         s.save_dir = (home / "file" / "Shots").string();
         set_settings_for_testing(s);
       },
       // The home folder's name (kv-home-XXXXXX) holds no character special
       // to a regular expression.
       "Couldn't save: " + (home / "file").string() + " is a file, not a folder", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty save folder, a clipboard that accepts and a dialog with no
    // answer. arrange then changes only what its case needs, and it runs before the capture.
    for (auto& e : fs::directory_iterator(home / "Shots")) fs::remove(e.path());
    p.pasteboard.refuse = false;
    p.save_panel.answer.reset();
    Settings s = settings_snapshot();
    s.save_dir = (home / "Shots").string();  // a dialog may have chosen another
    set_settings_for_testing(s);
    c.arrange();
    capture_and_select();
    finish(c.code);
    // Every outcome closes the overlay, whether it failed or not.
    EXPECT_FALSE(overlay_slot().has_value());
    if (c.toast.empty()) {
      EXPECT_EQ(toast(), "");
    } else {
      // regex_match must match the whole toast, so the patterns need no anchors and any extra text
      // fails.
      EXPECT_TRUE(std::regex_match(toast(), std::regex(c.toast))) << toast();
    }
    const auto files = saved_files();
    ASSERT_EQ(files.size(), c.files);
    if (c.files) {
      std::ifstream in(home / "Shots" / files[0], std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      const auto saved = decode_png(bytes);
      ASSERT_TRUE(saved);
      EXPECT_EQ(saved->width, 60u);
      EXPECT_EQ(saved->height, 30u);
      // The toast names the very file that was written.
      EXPECT_TRUE(toast().ends_with(files[0]));
    }
  }
}

TEST_F(FinishedSelection, AfterTheSaveDialogTheWindowActiveBeforeTheCaptureHasTheKeyboard) {
  p.save_panel.answer = (home / "Shots" / "a.png").string();
  // Running the dialog makes the dialog the active window.
  p.save_panel.on_run = [&] { p.active_window.active = 0x600001; };  // the dialog
  p.active_window.active = 0x2a00007;  // the user's window
  capture_and_select();
  p.active_window.active = 0x500003;  // taken while the overlay was up
  finish(OverlayAction::SaveWithPanel);
  // Exactly one window is activated: the one active when the capture began. It is neither the one
  // active at the finish nor the dialog.
  EXPECT_EQ(p.active_window.activated, std::vector<ActiveWindow::Id>{0x2a00007});

  // With no window active before the capture, none is activated after.
  p.active_window.active.reset();
  p.active_window.activated.clear();
  capture_and_select();
  p.active_window.active = 0x500003;
  finish(OverlayAction::SaveWithPanel);
  EXPECT_TRUE(p.active_window.activated.empty());
}

// When composing fails, none of the three outcomes copies, saves, reads text or shows a toast.
TEST_F(FinishedSelection, WhenNoImageCanBeMadeTheOverlayOnlyCloses) {
  composer_log.fail = true;
  for (OverlayAction code : {OverlayAction::Copy, OverlayAction::SaveToFolder, OverlayAction::RecognizeText}) {
    capture_and_select({rectangle_mark()});
    finish(code);
    EXPECT_FALSE(overlay_slot().has_value());
    EXPECT_EQ(toast(), "");
  }
  EXPECT_TRUE(p.pasteboard.pngs.empty());
  EXPECT_TRUE(p.pasteboard.texts.empty());
  EXPECT_TRUE(saved_files().empty());
}

TEST_F(FinishedSelection, TextIsReadFromTheCropInTheBackground) {
  // Recognition runs on the background queue and reports on the main queue.
  testing::use_built_text_reader();
  // Plain white crops give the text reader nothing to find.
  composer_log.blank = true;
  capture_and_select();
  // Cleared after the capture so that only the calls made by the finish are counted.
  composer_log.calls.clear();
  hide_toast();
  perform_overlay_action(OverlayAction::RecognizeText);
  EXPECT_EQ(toast(), "") << "nothing is reported before recognition has run";
  // One compose, for the unmarked crop, made before recognition is queued.
  ASSERT_EQ(composer_log.calls.size(), 1u);
  // Exactly one job was waiting on the background queue: the recognition.
  EXPECT_EQ(p.dispatch.drain_background(), 1u);
  p.dispatch.drain_main();
  EXPECT_EQ(toast(), "No text found");
}

}  // namespace
}  // namespace kv
