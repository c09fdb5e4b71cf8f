// The capture test's road through the program's own capture: one request
// per display, the gather, the coordinator, then the timing lines, the
// file of the first display and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_fixture.h"
#include "output/image_codec.h"
#include "selftest/capture_test.h"
#include "support/files.h"

namespace kv {
namespace {

using testing::solid_image;

// Records each status the capture test ends with instead of ending the process. A test can then
// check that the run ended exactly once and with which code.
struct EndRecorder : CaptureTestEnd {
  void end_capture_test(int status) override { ended.push_back(status); }
  std::vector<int> ended;
};

class CaptureTestRun : public testing::CaptureFixture {
 protected:
  EndRecorder end;
  // Members are destroyed in reverse order of declaration, so this installation is removed before
  // the recorder it points to is destroyed.
  Service<CaptureTestEnd>::Scoped end_installed{&end};
};

// These are the same four cases as the standalone line test: rounding to whole milliseconds, with
// -3.7 clamped to 0.
TEST(CaptureTestLine, WholeMillisecondsAndNeverBelowZero) {
  const ImageRef image = testing::solid_image(3840, 2160);
  struct Case {
    size_t index;
    double ms;
    const char* want;
  } cases[] = {
      {0, 12.6, "screen 0: 3840x2160 in 13 ms"},
      {1, 1234.4, "screen 1: 3840x2160 in 1234 ms"},
      {2, 0, "screen 2: 3840x2160 in 0 ms"},
      {0, -3.7, "screen 0: 3840x2160 in 0 ms"},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_test_line(c.index, *image, c.ms), c.want) << c.ms;
}

TEST_F(CaptureTestRun, PrintsEachDisplayThatAnsweredAndEndsWithOneUnlessTheFirstImageIsWritten) {
  // What each of the two displays answers, 12.6 ms after the start.
  enum Answer { Image, Nothing, Never };
  // There is one row per pairing of the two displays' answers. out lists only the displays that
  // returned an image, while status and written describe the run as a whole.
  struct Case {
    const char* what;
    Answer first, second;
    const char* file;  // in HOME
    const char* out;
    const char* err;   // "{}" stands for the path
    int status;
    bool written;
  } cases[] = {
      {"both", Image, Image, "both.png", "screen 0: 4x3 in 13 ms\nscreen 1: 5x2 in 13 ms\n", "", 0, true},
      {"JPEG by the extension", Image, Image, "both.jpg", "screen 0: 4x3 in 13 ms\nscreen 1: 5x2 in 13 ms\n", "", 0,
       true},
      {"second fails", Image, Nothing, "first.png", "screen 0: 4x3 in 13 ms\n", "", 0, true},
      {"first fails", Nothing, Image, "second.png", "screen 1: 5x2 in 13 ms\n",
       "couldn't capture screen 0; {} not written\n", 1, false},
      {"none", Nothing, Nothing, "none.png", "", "couldn't capture any display\n", 1, false},
      {"folder missing", Image, Image, "no/such/folder/x.png", "screen 0: 4x3 in 13 ms\nscreen 1: 5x2 in 13 ms\n",
       "couldn't write {}: No such file or directory (os error 2)\n", 1, false},
      // The capture gives up on a display after five seconds and ends.
      {"second never answers", Image, Never, "late.png", "screen 0: 4x3 in 5000 ms\n", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (home / c.file).string();
    // One recorder serves every row, so it is cleared first. The later check that ended holds
    // exactly one status then proves that each run ends once.
    end.ended.clear();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    start_capture_test(path);
    // Both requests are taken before either is answered, so the capture test must ask every
    // display up front rather than one after another.
    auto requests = this->c.screenshots.take();
    ASSERT_EQ(requests.size(), 2u);
    // The fake clock moves 12.6 ms before any answer arrives, which the lines print as 13 ms.
    p.clock.t += 0.0126;
    // Never leaves the completion uncalled, so the run keeps waiting for that display; Nothing
    // completes with a null image, which counts as a failed capture.
    auto answer = [](Answer a, std::function<void(ImageRef)>& completion, uint32_t w, uint32_t h) {
      if (a == Image) completion(solid_image(w, h, 0x40));
      if (a == Nothing) completion(nullptr);
    };
    // The second display answers before the first, yet the expected output lists screen 0 first,
    // so the lines follow the display index and not the order of arrival.
    answer(c.second, requests[1].completion, 5, 2);
    answer(c.first, requests[0].completion, 4, 3);
    // The results are only checked after the main queue is drained. When one display never
    // answers, the run must still be open at that point.
    p.dispatch.drain_main();
    if (c.first == Never || c.second == Never) {
      EXPECT_TRUE(end.ended.empty()) << "still waiting for a display";
      // Advancing the fake timers by five seconds makes the capture give up on the silent display.
      // The first display's line then reads 5000 ms, not 13, as that row's expected output shows.
      p.timers.advance(5.0);
      p.dispatch.drain_main();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.out);
    std::string want_err = c.err;
    // Rows whose error names the file write "{}" in its place, and the first "{}" is replaced here
    // with the real path.
    if (auto at = want_err.find("{}"); at != std::string::npos) want_err.replace(at, 2, path);
    EXPECT_EQ(err, want_err);
    EXPECT_EQ(end.ended, std::vector<int>{c.status});
    // The file exists only when the first display returned an image and the write succeeded; the
    // second display's answer never decides it.
    ASSERT_EQ(std::filesystem::exists(path), c.written);
    if (!c.written) continue;
    const std::string bytes = testing::read_file(path);
    const bool jpeg = path.ends_with(".jpg");
    // The decoder is picked by the same extension the program used to pick the format.
    auto decoded = jpeg ? testing::decode_jpeg(bytes) : testing::decode_png(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 4u) << "the first display's image";
    EXPECT_EQ(decoded->height, 3u);
    // The exact channel value 0x40 is checked only in the PNG; JPEG is lossy and may shift it.
    if (!jpeg) {
      EXPECT_EQ(decoded->bgra[0], 0x40);
    }
  }
}

TEST_F(CaptureTestRun, WithoutADisplayItEndsAtOnceWithOne) {
  // With the fixture's display list emptied there is nothing to request, so the run must end with
  // 1 without waiting for any answer.
  p.screens.list.clear();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  start_capture_test((home / "x.png").string());
  EXPECT_TRUE(c.screenshots.take().empty());
  p.dispatch.drain_main();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "couldn't capture any display\n");
  EXPECT_EQ(end.ended, std::vector<int>{1});
}

TEST_F(CaptureTestRun, RequestsEveryDisplayInCaptureCoordinatesAndOpensNoOverlay) {
  ::testing::internal::CaptureStdout();
  start_capture_test((home / "x.png").string());
  auto requests = c.screenshots.take();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rect, (Rect{0, 0, 1440, 900}));
  // Rectangles come in capture coordinates: the second display starts at x 1440, to the right of
  // the first, and 180 above its top, so its y is negative.
  EXPECT_EQ(requests[1].rect, (Rect{1440, -180, 1920, 1080}));
  for (auto& r : requests) r.completion(solid_image(2, 2));
  p.dispatch.drain_main();
  ::testing::internal::GetCapturedStdout();
  // A finished capture test leaves neither an overlay nor a toast behind, and it ends with 0.
  EXPECT_FALSE(overlay_slot().has_value());
  EXPECT_EQ(toast(), "");
  EXPECT_EQ(end.ended, std::vector<int>{0});
}

}  // namespace
}  // namespace kv
