// The capture of every display as a producer: requests, the gather, the
// timeout and the flag, with a consumer that only records what it gets.
#include <thread>

#include "capture/capture_displays.h"
#include "capture/capture_request.h"
#include "capture/screen_listing.h"
#include "capture_fixture.h"

namespace kv {
namespace {

using testing::solid_image;

// Stores every FinishedCapture it receives, so tests can count deliveries and inspect images and
// jobs.
class RecordingConsumer : public CaptureConsumer {
 public:
  void capture_finished(FinishedCapture capture) override { finished.push_back(std::move(capture)); }
  std::vector<FinishedCapture> finished;
};

class Gather : public testing::CaptureFixture {
 protected:
  RecordingConsumer consumer;
  // Base members are constructed before derived ones, so this installation comes after the
  // fixture's own, and in these tests deliveries reach the recording consumer.
  Service<CaptureConsumer>::Scoped consumer_installed{&consumer};

  void capture(CaptureIntent intent = CaptureIntent::Area) {
    // One display list goes to the capture and another into the job. The single window entry lets
    // tests check that the job comes through unchanged.
    capture_displays(list_displays(), CaptureJob{list_displays(), {WindowInfo{"App", 1, 2, 50, 50, 7}}, intent});
  }
  // The first byte of each image, -1 for a missing one.
  static std::vector<int> markers(const FinishedCapture& f) {
    std::vector<int> out;
    for (const ImageRef& i : f.images) out.push_back(i ? i->bytes()[0] : -1);
    return out;
  }
};

// Three displays answer out of order, each from another thread. Images are placed by request
// index, so the markers read 10, 11, 12, and no 99 from the repeated calls ever appears.
TEST_F(Gather, OutOfOrderImagesFromSeveralThreadsHandOneSetInDisplayOrder) {
  p.screens.list.push_back({{3360, 0, 800, 600}, {3360, 0, 800, 600}, 1});
  capture(CaptureIntent::Pin);
  auto reqs = c.screenshots.take();
  ASSERT_EQ(reqs.size(), 3u);
  // Answer 2, 0, 1, each on its own thread, each handler twice: the second
  // call only releases its image.
  for (int i : {2, 0, 1}) {
    // Each thread is joined at once, so the answers arrive one at a time but never on the main
    // thread.
    std::thread([&, i] {
      reqs[i].completion(solid_image(4, 4, static_cast<uint8_t>(10 + i)));
      reqs[i].completion(solid_image(4, 4, 99));
    }).join();
    // Until every display has answered and the main queue is drained, the consumer sees nothing
    // and the capture stays marked in progress.
    EXPECT_TRUE(consumer.finished.empty());
    EXPECT_TRUE(capture_in_progress());
    p.dispatch.drain_main();
  }
  ASSERT_EQ(consumer.finished.size(), 1u);
  EXPECT_FALSE(capture_in_progress());
  const FinishedCapture& f = consumer.finished[0];
  EXPECT_EQ(markers(f), (std::vector<int>{10, 11, 12}));
  const auto* job = std::get_if<CaptureJob>(&f.job);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->intent, CaptureIntent::Pin);
  EXPECT_EQ(job->displays.size(), 3u);
  ASSERT_EQ(job->windows.size(), 1u);
  EXPECT_EQ(job->windows[0].owner_name, "App");
}

TEST_F(Gather, AMissingImageLeavesAGapAndTheTestJobPassesUntouched) {
  capture_displays(list_displays(), CaptureTestJob{"/tmp/x.png", 12.5});
  auto reqs = c.screenshots.take();
  // A null image still counts as an answer, so the gather completes with a gap, shown as -1.
  reqs[0].completion(nullptr);
  reqs[1].completion(solid_image(2, 2, 7));
  p.dispatch.drain_main();
  ASSERT_EQ(consumer.finished.size(), 1u);
  EXPECT_EQ(markers(consumer.finished[0]), (std::vector<int>{-1, 7}));
  const auto* job = std::get_if<CaptureTestJob>(&consumer.finished[0].job);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->output_path, "/tmp/x.png");
  EXPECT_EQ(job->start_time, 12.5);
  EXPECT_FALSE(capture_in_progress());
}

// With no display nothing is requested and no capture is marked, yet an empty result is still
// delivered once the main queue is drained.
TEST_F(Gather, NoDisplayRequestsAndMarksNothingAndHandsOnAnEmptySetLater) {
  p.screens.list.clear();
  capture();
  EXPECT_TRUE(c.screenshots.take().empty());
  EXPECT_FALSE(capture_in_progress());
  EXPECT_TRUE(consumer.finished.empty()) << "never from inside the request";
  p.dispatch.drain_main();
  ASSERT_EQ(consumer.finished.size(), 1u);
  EXPECT_TRUE(consumer.finished[0].images.empty());
}

TEST_F(Gather, AnUnansweredDisplayEndsTheCaptureAfterFiveSecondsWithTheImagesThatCame) {
  capture();
  auto reqs = c.screenshots.take();
  reqs[0].completion(solid_image(2, 2, 5));
  p.dispatch.drain_main();
  // After 4.9 s the capture is still open. The further 0.2 s passes five seconds, and the capture
  // ends with marker 5 from the display that answered and a gap for the other.
  p.timers.advance(4.9);
  EXPECT_TRUE(consumer.finished.empty());
  EXPECT_TRUE(capture_in_progress());
  p.timers.advance(0.2);
  EXPECT_FALSE(capture_in_progress());
  ASSERT_EQ(consumer.finished.size(), 1u);
  EXPECT_EQ(markers(consumer.finished[0]), (std::vector<int>{5, -1}));

  // A capture gathered in time does not time out later.
  capture();
  for (auto& r : c.screenshots.take()) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  EXPECT_EQ(consumer.finished.size(), 2u);
  p.timers.advance(10);
  EXPECT_EQ(consumer.finished.size(), 2u);
}

TEST_F(Gather, StoreReleasesAReplacedImageAndCountsDown) {
  auto slots = std::make_shared<CaptureSlots>(3);
  auto request = std::make_shared<CaptureRequest>(CaptureJob{});
  ImageRef a = solid_image(1, 1, 1);
  std::weak_ptr<const Image> watch = a;
  // Every store counts down, even a second one to slot 0: after two stores remaining is 1. Only
  // the store to slot 2 completes the gather and returns the images.
  EXPECT_FALSE(store_display_image({slots, request, 0, std::move(a)}));
  EXPECT_FALSE(watch.expired());
  EXPECT_FALSE(store_display_image({slots, request, 0, solid_image(1, 1, 2)}));
  EXPECT_TRUE(watch.expired()) << "a filled slot's image is released when replaced";
  EXPECT_EQ(slots->remaining, 1u);
  auto gathered = store_display_image({slots, request, 2, nullptr});
  ASSERT_TRUE(gathered);
  ASSERT_EQ(gathered->first.size(), 3u);
  EXPECT_EQ(gathered->first[0]->bytes()[0], 2);
  EXPECT_FALSE(gathered->first[1]) << "a display that never answered stays empty";
  EXPECT_FALSE(request->take_job()) << "the job is taken once";
}

TEST_F(Gather, WarmUpCompletionPostsOnceAndReleasesLaterImages) {
  int calls = 0;
  // Counts 1 for each image and 100 for each null, so a total of exactly 1 means a single non-null
  // delivery.
  auto completion = make_one_shot_completion([&](ImageRef img) { calls += img ? 1 : 100; });
  ImageRef second = solid_image(1, 1);
  std::weak_ptr<const Image> watch = second;
  std::thread([&] { completion(solid_image(1, 1)); completion(std::move(second)); }).join();
  // The second image is already released on the calling thread, before the main queue is drained.
  EXPECT_TRUE(watch.expired());
  p.dispatch.drain_main();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace kv
