// The road of an interactive capture: from start_capture through the
// capture of every display to the overlay or the failure toast.
#include <thread>

#include "app/capture_coordinator.h"
#include "capture/capture_displays.h"
#include "capture/screen_listing.h"
#include "capture_fixture.h"
#include "selftest/capture_test.h"
#include "ui/texts.h"

namespace kv {
namespace {

using testing::solid_image;

class StartCapture : public testing::CaptureFixture {};

TEST_F(StartCapture, RequestsEveryDisplayAtOnceInCaptureCoordinates) {
  // Capture coordinates run down from the first display's top. With bottoms aligned, the second
  // display's top lies at 900 - 1080 = -180.
  start_capture(CaptureIntent::Area);
  auto reqs = c.screenshots.take();
  ASSERT_EQ(reqs.size(), 2u);
  // The second display is 180 pt taller, so its top lies above the first's.
  EXPECT_EQ(reqs[0].rect, (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(reqs[1].rect, (Rect{1440, -180, 1920, 1080}));
  EXPECT_TRUE(capture_in_progress());
}

// This is the same ordering as the gather test, but through the coordinator: the overlay opens
// only after the last answer is drained, holds the images in display order, and keeps the Pin
// intent.
TEST_F(StartCapture, OutOfOrderImagesFromSeveralThreadsOpenOneOverlayInDisplayOrder) {
  p.screens.list.push_back({{3360, 0, 800, 600}, {3360, 0, 800, 600}, 1});
  start_capture(CaptureIntent::Pin);
  auto reqs = c.screenshots.take();
  ASSERT_EQ(reqs.size(), 3u);
  // Answer 2, 0, 1, each on its own thread, each handler twice: the second
  // call only releases its image.
  std::vector<std::thread> threads;
  for (int i : {2, 0, 1}) {
    threads.emplace_back([&, i] {
      reqs[i].completion(solid_image(4, 4, static_cast<uint8_t>(10 + i)));
      reqs[i].completion(solid_image(4, 4, 99));
    });
    // Each thread is joined before the next starts, so the answers come one at a time but never on
    // the main thread.
    threads.back().join();
    EXPECT_FALSE(overlay_slot().has_value());
    p.dispatch.drain_main();
  }
  ASSERT_TRUE(overlay_slot().has_value());
  EXPECT_FALSE(capture_in_progress());
  auto state = overlay_slot().borrow("overlay");
  ASSERT_EQ(state->displays.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(state->displays[i].image->bytes()[0], 10 + i) << "image " << i;
  EXPECT_EQ(state->intent, CaptureIntent::Pin);
}

// A start while images are pending requests nothing. Once the overlay is open, a start does
// nothing even after access is withdrawn, and neither an alert nor a toast appears.
TEST_F(StartCapture, RefusesWhileBusyAndSaysNothing) {
  start_capture(CaptureIntent::Area);
  auto first = c.screenshots.take();
  start_capture(CaptureIntent::Text);  // images still pending
  EXPECT_TRUE(c.screenshots.take().empty());
  for (auto& r : first) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  ASSERT_TRUE(overlay_slot().has_value());
  start_capture(CaptureIntent::Area);  // overlay open, even without access
  p.access.granted = false;
  start_capture(CaptureIntent::Area);
  EXPECT_TRUE(c.screenshots.take().empty());
  EXPECT_TRUE(c.alerts.shown.empty());
  EXPECT_EQ(toast(), "");
}

// A null image for any display fails the whole capture: no overlay opens, the failure toast shows,
// and the busy flag clears, so the next start requests both displays again.
TEST_F(StartCapture, MissingImageShowsTheToastAndAllowsANewCapture) {
  start_capture(CaptureIntent::Area);
  auto reqs = c.screenshots.take();
  reqs[1].completion(nullptr);
  reqs[0].completion(solid_image(2, 2));
  p.dispatch.drain_main();
  EXPECT_FALSE(overlay_slot().has_value());
  EXPECT_EQ(toast(), kCaptureFailedMessage);
  EXPECT_FALSE(capture_in_progress());
  start_capture(CaptureIntent::Area);
  EXPECT_EQ(c.screenshots.take().size(), 2u);
}

// Without screen access, the alert with its two buttons appears and no capture is marked; once
// access returns, a start requests both displays.
TEST_F(StartCapture, WithoutAccessShowsTheAlertAndRequestsNothing) {
  p.access.granted = false;
  start_capture(CaptureIntent::Area);
  EXPECT_TRUE(c.screenshots.take().empty());
  ASSERT_EQ(c.alerts.shown.size(), 1u);
  EXPECT_EQ(c.alerts.shown[0].message, kScreenAccessAlertMessage);
  EXPECT_EQ(c.alerts.shown[0].buttons, (std::vector<std::string>{kScreenAccessAskButton, kScreenAccessLaterButton}));
  EXPECT_FALSE(capture_in_progress());
  p.access.granted = true;
  start_capture(CaptureIntent::Area);
  EXPECT_EQ(c.screenshots.take().size(), 2u);
}

// With no displays, primary_screen_height is 0 and nothing is requested or marked; after the main
// queue is drained, the failure toast is shown and no overlay opens.
TEST_F(StartCapture, NoDisplayFailsWithoutMarkingACapture) {
  p.screens.list.clear();
  EXPECT_EQ(primary_screen_height(), 0);
  EXPECT_TRUE(list_displays().empty());
  start_capture(CaptureIntent::Area);
  EXPECT_FALSE(capture_in_progress());
  EXPECT_TRUE(c.screenshots.take().empty());
  p.dispatch.drain_main();
  EXPECT_FALSE(overlay_slot().has_value());
  EXPECT_EQ(toast(), kCaptureFailedMessage);
}

TEST_F(StartCapture, ACompletionThatNeverComesEndsTheCaptureAfterFiveSeconds) {
  start_capture(CaptureIntent::Area);
  auto reqs = c.screenshots.take();
  reqs[0].completion(solid_image(2, 2));
  p.dispatch.drain_main();
  p.timers.advance(4.9);
  EXPECT_TRUE(capture_in_progress());
  p.timers.advance(0.2);
  EXPECT_FALSE(capture_in_progress());
  EXPECT_EQ(toast(), kCaptureFailedMessage);

  // A new capture starts; the late image of the old one changes nothing.
  start_capture(CaptureIntent::Area);
  auto second = c.screenshots.take();
  ASSERT_EQ(second.size(), 2u);
  ImageRef late = solid_image(2, 2);
  std::weak_ptr<const Image> late_watch = late;
  // reqs[1] belongs to the capture that timed out, so its answer must leave the new capture's
  // slots, flag and overlay alone.
  reqs[1].completion(std::move(late));
  p.dispatch.drain_main();
  EXPECT_TRUE(capture_in_progress()) << "the late gather must not clear the new capture's flag";
  EXPECT_FALSE(overlay_slot().has_value());
  EXPECT_TRUE(late_watch.expired()) << "a late image is only released";
  for (auto& r : second) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  EXPECT_TRUE(overlay_slot().has_value());
}

// capture_displays is called directly with a CaptureTestJob, so the result goes to the installed
// CaptureTestEnd rather than to an overlay or a toast.
TEST_F(StartCapture, TheCaptureTestsOwnCaptureGetsItsTimingLinesAndNoOverlay) {
  struct EndRecorder : CaptureTestEnd {
    void end_capture_test(int status) override { ended.push_back(status); }
    std::vector<int> ended;
  } end;
  Service<CaptureTestEnd>::Scoped end_installed{&end};
  // 12.6 ms after the test's start; the second display gives no image.
  ::testing::internal::CaptureStdout();
  // The start time lies 0.0126 s before the fake clock, so the timing line shows 13 ms. Only
  // screen 0 is printed because screen 1 gave no image, and the test still ends with status 0
  // after writing out.png.
  capture_displays(list_displays(), CaptureTestJob{(home / "out.png").string(), p.clock.t - 0.0126});
  auto reqs = c.screenshots.take();
  ASSERT_EQ(reqs.size(), 2u);
  reqs[1].completion(nullptr);
  reqs[0].completion(solid_image(4, 3));
  p.dispatch.drain_main();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "screen 0: 4x3 in 13 ms\n");
  EXPECT_EQ(end.ended, std::vector<int>{0});
  EXPECT_TRUE(std::filesystem::exists(home / "out.png"));
  EXPECT_FALSE(overlay_slot().has_value());
  EXPECT_EQ(toast(), "");
}

}  // namespace
}  // namespace kv
