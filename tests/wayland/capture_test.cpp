// The Wayland capture against a real compositor: every output at once, in
// its own device pixels, exactly what the compositor shows (grim's frame).
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/wayland/registry.h"
#include "platform/wayland/wayland_screenshot_service.h"
#include "support/fake_platform.h"
#include "support/wayland_capture_refusal.h"
#include "support/wayland_session.h"

namespace kv {
namespace {

using testing::Frame;
using testing::WaylandSession;

// The outputs as a main connection of the program sees them.
std::vector<WaylandOutput> outputs_of(const WaylandSession& session) {
  wl_display* d = wl_display_connect(session.socket().c_str());
  if (!d) return {};
  std::vector<WaylandOutput> out;
  {
    WaylandRegistry registry(d);
    if (registry.complete()) out = registry.outputs();
  }
  wl_display_disconnect(d);
  return out;
}

// Captures capture-coordinate rectangles all at once; their images, in
// order, once every one completed.
std::vector<ImageRef> capture(ScreenshotService& service, const std::vector<Rect>& rects) {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::optional<ImageRef>> got(rects.size());
  for (size_t i = 0; i < rects.size(); ++i)
    service.captureImageInRect(rects[i], [&, i](ImageRef image) {
      std::lock_guard<std::mutex> lock(mu);
      got[i] = std::move(image);
      cv.notify_all();
    });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait_for(lock, std::chrono::seconds(20), [&] {
    return std::all_of(got.begin(), got.end(), [](const auto& g) { return g.has_value(); });
  });
  std::vector<ImageRef> out;
  for (auto& g : got) out.push_back(g ? *g : nullptr);
  return out;
}

// Where an image differs from the `width` x `height` pixels of a frame at
// (x0, y0) (the whole frame when width is 0); empty when it has their exact
// pixels.
std::string difference(const ImageRef& image, const Frame& frame, int x0 = 0, int y0 = 0, int width = 0,
                       int height = 0) {
  if (width == 0) width = frame.width, height = frame.height;
  if (!image) return "no image";
  if (!image->is_bgra_premultiplied()) return "not B,G,R,A";
  if (int(image->width()) != width || int(image->height()) != height)
    return "size " + std::to_string(image->width()) + "x" + std::to_string(image->height());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = image->bytes() + size_t(y) * image->bytes_per_row() + size_t(x) * 4;
      const uint32_t got = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      if (got != frame.at(x0 + x, y0 + y) || p[3] != 0xff)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    }
  return {};
}

class WaylandCaptureTest : public ::testing::Test {
 protected:
  WaylandSession session;
  std::vector<WaylandOutput> outputs = outputs_of(session);
  WaylandScreenshotService service{[this] { return outputs; }, {session.socket()}};

  Rect capture_rect(size_t i) const {
    const Rect& first = outputs.front().logical;
    const Rect& l = outputs[i].logical;
    return {l.x - first.x, l.y - first.y, l.width, l.height};
  }
};

TEST_F(WaylandCaptureTest, EveryOutputAtOnceInItsDevicePixels) {
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].scale(), 2);
  EXPECT_EQ(outputs[1].scale(), 1);
  // Twice: the second capture reuses the first one's memory.
  for (int round = 0; round < 2; ++round) {
    const std::vector<ImageRef> images = capture(service, {capture_rect(0), capture_rect(1)});
    ASSERT_EQ(images.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const std::optional<Frame> frame = session.grab(i);
      ASSERT_TRUE(frame);
      EXPECT_EQ(difference(images[i], *frame), "") << "output " << i << ", round " << round;
    }
  }
}

TEST_F(WaylandCaptureTest, AnImageHeldKeepsItsPixelsWhileLaterCapturesRun) {
  const ImageRef held = capture(service, {capture_rect(1)}).front();
  ASSERT_TRUE(held);
  const std::vector<uint8_t> before(held->bytes(), held->bytes() + held->length());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(capture(service, {capture_rect(1)}).front());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), held->bytes()));
}

// A part of an output comes back as exactly its own device pixels (the
// compositor copies whole points; at scale 2 a half point is an odd device
// pixel), whatever else is asked at the same time.
TEST_F(WaylandCaptureTest, PartsOfAnOutputAreTheirExactDevicePixels) {
  struct Case {
    const char* what;
    Rect capture;  // capture coordinates
    size_t output;
    int x, y, width, height;  // the output's device pixels
  } cases[] = {
      {"one point at scale 2", {10, 20, 1, 1}, 0, 20, 40, 2, 2},
      {"half points at scale 2", {100.5, 60.5, 300, 200.5}, 0, 201, 121, 600, 401},
      {"whole points at scale 2", {400, 300, 123, 45}, 0, 800, 600, 246, 90},
      {"scale 1", {960 + 333.5, 17, 420, 250}, 1, 334, 17, 420, 250},
  };
  std::vector<Rect> rects;
  for (const Case& c : cases) rects.push_back(c.capture);
  // Twice: the second time through memory kept from the first.
  for (int round = 0; round < 2; ++round) {
    const std::vector<ImageRef> images = capture(service, rects);
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::optional<Frame> frame = session.grab(c.output);
      ASSERT_TRUE(frame);
      EXPECT_EQ(difference(images[i], *frame, c.x, c.y, c.width, c.height), "") << c.what << ", round " << round;
    }
  }
  EXPECT_FALSE(capture(service, {{9000, 0, 10, 10}}).front()) << "beyond every output";
}

// A watched area whose copies the compositor refuses (so no damage is
// known) is taken as changed again each moment it is rearmed, as a frame
// timer would take it, rather than never; dropping the watch ends it.
TEST_F(WaylandCaptureTest, AWatchThatSeesNoDamageAssumesAChange) {
  testing::FakeDispatch dispatch;
  Service<Dispatch>::Scoped dispatch_installed(&dispatch);
  testing::WaylandCaptureRefusal refusal(session);
  WaylandScreenshotService refused{[this] { return outputs; }, {refusal.socket()}};
  int changes = 0;
  std::unique_ptr<AreaWatch> watch = refused.watch_area({100, 100, 50, 50}, [&] { ++changes; });
  ASSERT_TRUE(watch);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(WaylandSession::wait_until([&] {
      dispatch.drain_main();
      return changes == i;
    })) << "change " << i;
    watch->rearm();
  }
  // A report on its way when the watch goes comes to nothing.
  watch.reset();
  dispatch.drain_main();
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace kv
