// Captures from a private Xvfb: known windows are painted by the server, and
// every pixel of the captured images is checked against them.
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <tuple>

#include "platform/x11/screen_grabber.h"
#include "platform/x11/x11_monitors.h"
#include "platform/x11/x11_screenshot_service.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

using testing::TestWindowSpec;
using testing::XvfbOptions;
using testing::XvfbSession;

// A window painted on the root, in root pixels; later ones lie on top.
struct Painted {
  int x, y, width, height;
  uint32_t rgb;
};

uint32_t colour_at(const std::vector<Painted>& painted, int64_t x, int64_t y) {
  uint32_t c = 0;  // black root (-br), and black beyond it
  for (const auto& p : painted)
    if (p.x <= x && x < p.x + p.width && p.y <= y && y < p.y + p.height) c = p.rgb;
  return c;
}

// Every pixel of `img` (B,G,R,A) against what the root shows at
// origin + pixel; the first difference, or empty.
std::string first_difference(const Image& img, int64_t ox, int64_t oy, const std::vector<Painted>& painted) {
  for (uint32_t y = 0; y < img.height(); ++y) {
    for (uint32_t x = 0; x < img.width(); ++x) {
      const uint8_t* p = img.bytes() + y * img.bytes_per_row() + 4 * x;
      const uint32_t want = colour_at(painted, ox + x, oy + y);
      const uint32_t got = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      if (got != want || p[3] != 255) {
        std::ostringstream s;
        s << "pixel " << x << "," << y << ": rgb " << std::hex << got << " alpha " << std::dec << int{p[3]}
          << ", want " << std::hex << want << " alpha 255";
        return s.str();
      }
    }
  }
  return {};
}

void expect_layout(const ImageRef& img, uint32_t width, uint32_t height) {
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->is_bgra_premultiplied());
  EXPECT_EQ(img->width(), width);
  EXPECT_EQ(img->height(), height);
  EXPECT_EQ(img->bytes_per_row(), size_t{width} * 4);
  EXPECT_GE(img->length(), img->bytes_per_row() * height);
}

// Grabs `area` and checks its every pixel against what the root shows.
void expect_grab(ScreenGrabber& grabber, const PixelRect& area, const std::vector<Painted>& painted) {
  ImageRef img = grabber.grab(area);
  expect_layout(img, static_cast<uint32_t>(area.width), static_cast<uint32_t>(area.height));
  if (img) {
    EXPECT_EQ(first_difference(*img, area.x, area.y, painted), "");
  }
}

// Waits for the one completion of a request; fails the test when none
// comes.
ImageRef capture(X11ScreenshotService& service, Rect rect) {
  auto done = std::make_shared<std::promise<ImageRef>>();
  auto result = done->get_future();
  service.captureImageInRect(rect, [done](ImageRef img) { done->set_value(std::move(img)); });
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "no completion";
    return nullptr;
  }
  return result.get();
}

// Two 1280x1024 monitors side by side: a whole-screen grab is larger than
// one strip, so strips and their offsets are exercised too.
constexpr int kWidth = 2560, kHeight = 1024;

const std::vector<Painted> kPainted{
    {10, 20, 30, 10, 0xff0000},     // red, top-left of LEFT
    {35, 25, 20, 20, 0x00ff00},     // green, over the red one's corner
    {0, 400, 2560, 20, 0x123456},   // a band across a strip boundary and both monitors
    {1380, 50, 2, 2, 0x0000ff},     // blue, one point of RIGHT at scale 2
    {1480, 100, 40, 20, 0xffff00},  // yellow, on RIGHT
    {2550, 1014, 10, 10, 0xff00ff}, // magenta, bottom-right corner of the root
};

std::unique_ptr<XvfbSession> painted_session(std::vector<std::string> server_args = {}) {
  XvfbOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.two_monitors = true;
  o.server_args = std::move(server_args);
  o.server_args.push_back("-br");  // black root
  auto x = std::make_unique<XvfbSession>(o);
  for (const auto& p : kPainted) {
    TestWindowSpec w;
    w.x = p.x;
    w.y = p.y;
    w.width = p.width;
    w.height = p.height;
    w.rgb = p.rgb;
    x->create_window(w);
  }
  return x;
}

// LEFT at scale 1, RIGHT at scale 2 (as QT_SCREEN_SCALE_FACTORS=RIGHT=2
// places it: native top-left, half the size).
ScreenMap scaled_right_map() {
  return {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}, {{1280, 0, 640, 512}, {1280, 0, 1280, 1024}, 2}};
}

class GrabberTest : public ::testing::TestWithParam<bool> {};

TEST_P(GrabberTest, EveryPixelExactAndOpaque) {
  const bool shared_memory = GetParam();
  auto x = painted_session(shared_memory ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "MIT-SHM"});
  ScreenGrabber grabber(x->display(), std::chrono::milliseconds(5000));
  struct Case {
    const char* what;
    PixelRect area;
  } cases[] = {
      {"around two overlapping windows", {5, 15, 60, 40}},
      {"the whole root, in several strips", {0, 0, kWidth, kHeight}},
      {"one pixel", {36, 26, 1, 1}},
      {"over the top-left edge of the root: black beyond", {-10, -5, 30, 40}},
      {"over the bottom-right corner: black beyond", {2540, 1000, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_grab(grabber, c.area, kPainted);
  }
  EXPECT_EQ(grabber.uses_shared_memory(), shared_memory);
  EXPECT_FALSE(grabber.grab({kWidth, 0, 10, 10})) << "entirely beyond the root";
  EXPECT_FALSE(grabber.grab({0, 0, 40000, 10})) << "wider than X can address";
}

TEST_P(GrabberTest, ImagesKeepTheirPixelsWhileHeldAndAfterTheGrabberHasGone) {
  auto x = painted_session(GetParam() ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "MIT-SHM"});
  auto grabber = std::make_unique<ScreenGrabber>(x->display(), std::chrono::milliseconds(5000));
  const PixelRect area{0, 0, 1280, 1024};
  ImageRef before = grabber->grab(area);
  ASSERT_TRUE(before);

  // The screen changes; a second grab must not write into the first image.
  std::vector<Painted> after_paint = kPainted;
  after_paint.push_back({0, 0, 200, 100, 0x00ffff});
  TestWindowSpec cyan;
  cyan.width = 200;
  cyan.height = 100;
  cyan.rgb = 0x00ffff;
  x->create_window(cyan);
  ImageRef after = grabber->grab(area);
  ASSERT_TRUE(after);
  EXPECT_EQ(first_difference(*before, 0, 0, kPainted), "") << "the held image changed";
  EXPECT_EQ(first_difference(*after, 0, 0, after_paint), "");

  // Memory given back serves the next grab.
  before.reset();
  ImageRef again = grabber->grab(area);
  ASSERT_TRUE(again);
  EXPECT_EQ(first_difference(*again, 0, 0, after_paint), "");

  grabber.reset();  // connection closed
  EXPECT_EQ(first_difference(*after, 0, 0, after_paint), "");
  EXPECT_EQ(first_difference(*again, 0, 0, after_paint), "");
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, GrabberTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shm" : "PlainGetImage"; });

TEST(CaptureService, PointsOfBothMonitorsBecomeDevicePixels) {
  auto x = painted_session();
  X11CaptureOptions o;
  o.display = x->display();
  X11ScreenshotService service(scaled_right_map, o);

  // LEFT, scale 1: one image pixel per point.
  ImageRef left = capture(service, {5, 15, 60, 40});
  expect_layout(left, 60, 40);
  if (left) {
    EXPECT_EQ(first_difference(*left, 5, 15, kPainted), "");
  }

  // RIGHT, scale 2: point (1330, 25) is the blue 2x2 pixel square at native
  // (1380, 50), so a 10x10-point request around it is 20x20 pixels with
  // the square at image (10, 10).
  ImageRef right = capture(service, {1325, 20, 10, 10});
  expect_layout(right, 20, 20);
  if (right) {
    EXPECT_EQ(first_difference(*right, 1370, 40, kPainted), "");
    int blue = 0;
    for (int yy = 0; yy < 20; ++yy)
      for (int xx = 0; xx < 20; ++xx) blue += right->bytes()[yy * 80 + 4 * xx] == 0xff;
    EXPECT_EQ(blue, 4);
    EXPECT_EQ(right->bytes()[10 * 80 + 4 * 10], 0xff);
    EXPECT_EQ(right->bytes()[11 * 80 + 4 * 11], 0xff);
  }

  // A whole display, as a capture asks for it.
  ImageRef whole = capture(service, {1280, 0, 640, 512});
  expect_layout(whole, 1280, 1024);
  if (whole) {
    EXPECT_EQ(first_difference(*whole, 1280, 0, kPainted), "");
  }
}

TEST(CaptureService, RequestsWithoutPixelsCompleteWithNone) {
  auto x = painted_session();
  X11CaptureOptions here;
  here.display = x->display();
  X11CaptureOptions nowhere;
  nowhere.display = ":65534";  // no server
  struct Case {
    const char* what;
    X11CaptureOptions options;
    ScreenMapProvider map;
    Rect rect;
  } cases[] = {
      {"no X server", nowhere, {}, {0, 0, 10, 10}},
      {"in the gap below the scaled screen", here, scaled_right_map, {1400, 600, 10, 10}},
      {"no screen map, beyond the root", here, {}, {3000, 0, 10, 10}},
      {"empty", here, scaled_right_map, {10, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    X11ScreenshotService service(c.map, c.options);
    EXPECT_EQ(capture(service, c.rect), nullptr) << c.what;
  }
}

// Screens of every depth we can read. Each paints four windows with pixel
// values of its root visual, and names the colours they must come out as:
// colours narrower or wider than 8 bits are scaled to the nearest of the
// 256 levels.
struct DepthCase {
  const char* name;
  int depth;
  std::vector<std::string> server_args;
  std::array<uint32_t, 4> pixels;
  std::array<uint32_t, 4> rgb;
};

const DepthCase kDepths[] = {
    {"Depth16", 16, {}, {0xf800, 0x07e0, 0x8410, 0x08be}, {0xff0000, 0x00ff00, 0x848284, 0x0814f7}},
    {"Depth15", 15, {}, {0x7c00, 0x03e0, 0x4210, 0x0c3e}, {0xff0000, 0x00ff00, 0x848484, 0x1908f7}},
    {"Depth24", 24, {}, {0xff0000, 0x00ff00, 0x123456, 0x0814f7}, {0xff0000, 0x00ff00, 0x123456, 0x0814f7}},
    {"Depth30", 30, {}, {0x3ff00000, 0x000ffc00, 0x20080200, 0x003fe801}, {0xff0000, 0x00ff00, 0x808080, 0x01fe00}},
    // 8-bit TrueColor (3-3-2, blue on top) as the default visual.
    {"Depth8TrueColor", 8, {"-cc", "4"}, {0x07, 0x38, 0x4b, 0xc0}, {0xff0000, 0x00ff00, 0x6d2455, 0x0000ff}},
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthTest : public ::testing::TestWithParam<std::tuple<DepthCase, bool>> {};

TEST_P(DepthTest, EveryPixelExactAndOpaque) {
  const auto& [depth, shared_memory] = GetParam();
  XvfbOptions o;
  o.width = kWidth;
  o.height = kHeight;
  o.depth = depth.depth;
  o.server_args = depth.server_args;
  o.server_args.push_back("-br");
  if (!shared_memory) o.server_args.insert(o.server_args.end(), {"-extension", "MIT-SHM"});
  XvfbSession x(o);
  // Two overlapping windows, a band across the whole root (and a strip
  // boundary of the wider pixels), and the bottom-right corner.
  const std::vector<Painted> painted{
      {10, 20, 30, 10, depth.rgb[0]},
      {35, 25, 20, 20, depth.rgb[1]},
      {0, 810, kWidth, 20, depth.rgb[2]},
      {kWidth - 10, kHeight - 10, 10, 10, depth.rgb[3]},
  };
  for (size_t i = 0; i < painted.size(); ++i) {
    TestWindowSpec w;
    w.x = painted[i].x;
    w.y = painted[i].y;
    w.width = painted[i].width;
    w.height = painted[i].height;
    w.pixel = depth.pixels[i];
    x.create_window(w);
  }
  ScreenGrabber grabber(x.display(), std::chrono::milliseconds(5000));
  struct Case {
    const char* what;
    PixelRect area;
  } cases[] = {
      {"the whole root", {0, 0, kWidth, kHeight}},
      {"an odd width: padded rows", {5, 15, 61, 40}},
      {"one pixel", {36, 26, 1, 1}},
      {"over the top-left edge of the root: black beyond", {-10, -5, 31, 40}},
      {"over the bottom-right corner: black beyond", {kWidth - 20, kHeight - 20, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expect_grab(grabber, c.area, painted);
  }
  EXPECT_EQ(grabber.uses_shared_memory(), shared_memory);
}

INSTANTIATE_TEST_SUITE_P(Screens, DepthTest, ::testing::Combine(::testing::ValuesIn(kDepths), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Shm" : "PlainGetImage");
                         });

// Palette screens show their pixels through a colour map that clients may
// change at any time: no capture, and no crash.
TEST(CaptureService, PaletteScreensCompleteWithNone) {
  struct Case {
    const char* what;
    int depth;
    std::vector<std::string> server_args;
  } cases[] = {
      {"8-bit PseudoColor", 8, {}},
      {"24-bit DirectColor", 24, {"-cc", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XvfbOptions o;
    o.width = 320;
    o.height = 200;
    o.depth = c.depth;
    o.server_args = c.server_args;
    XvfbSession x(o);
    X11CaptureOptions co;
    co.display = x.display();
    X11ScreenshotService service({}, co);
    EXPECT_EQ(capture(service, {0, 0, 10, 10}), nullptr);
  }
}

TEST(CaptureService, ConcurrentRequestsCompleteExactlyOnceEach) {
  auto x = painted_session();
  constexpr int kThreads = 4, kPerThread = 8;
  std::array<std::atomic<int>, kThreads * kPerThread> calls{};
  std::array<std::atomic<bool>, kThreads * kPerThread> right{};
  {
    X11CaptureOptions o;
    o.display = x->display();
    X11ScreenshotService service(scaled_right_map, o);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          const int n = t * kPerThread + i;
          // Alternate whole displays and the small area with the
          // overlapping windows.
          const Rect rect = n % 3 == 0 ? Rect{0, 0, 1280, 1024} : n % 3 == 1 ? Rect{1280, 0, 640, 512} : Rect{5, 15, 60, 40};
          service.captureImageInRect(rect, [&, n, rect](ImageRef img) {
            const int64_t ox = rect.x == 1280 ? 1280 : static_cast<int64_t>(rect.x);
            right[n] = img && first_difference(*img, ox, static_cast<int64_t>(rect.y), kPainted).empty();
            ++calls[n];
          });
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(XvfbSession::wait_until([&] {
      for (auto& c : calls)
        if (c == 0) return false;
      return true;
    }, 60));
  }
  // The service is gone: nothing more may arrive.
  for (size_t n = 0; n < calls.size(); ++n) {
    EXPECT_EQ(calls[n], 1) << "request " << n;
    EXPECT_TRUE(right[n]) << "request " << n;
  }
}

TEST(CaptureService, DestroyedWithRequestsQueuedCompletesEveryOne) {
  auto x = painted_session();
  std::array<std::atomic<int>, 24> calls{};
  {
    X11CaptureOptions o;
    o.display = x->display();
    o.max_workers = 2;
    X11ScreenshotService service({}, o);
    for (size_t n = 0; n < calls.size(); ++n)
      service.captureImageInRect({0, 0, kWidth, kHeight}, [&calls, n](ImageRef) { ++calls[n]; });
  }
  for (size_t n = 0; n < calls.size(); ++n) EXPECT_EQ(calls[n], 1) << "request " << n;
}

TEST(CaptureService, AStoppedServerFailsTheRequestAndAResumedOneServesAgain) {
  auto x = painted_session();
  X11CaptureOptions o;
  o.display = x->display();
  o.max_workers = 1;
  o.reply_timeout = std::chrono::milliseconds(300);
  X11ScreenshotService service({}, o);
  ASSERT_TRUE(capture(service, {0, 0, 64, 64}));  // the worker is connected

  ASSERT_EQ(::kill(x->server_pid(), SIGSTOP), 0);
  const ImageRef while_stopped = capture(service, {0, 0, 64, 64});
  ::kill(x->server_pid(), SIGCONT);
  EXPECT_EQ(while_stopped, nullptr);

  ImageRef after = capture(service, {5, 15, 60, 40});
  expect_layout(after, 60, 40);
  if (after) {
    EXPECT_EQ(first_difference(*after, 5, 15, kPainted), "");
  }
}

TEST(Monitors, ReadFromRandR) {
  XvfbOptions o;
  o.width = 1280;
  o.height = 480;
  o.two_monitors = true;
  XvfbSession x(o);
  auto monitors = read_x11_monitors(x.connection(), x.root());
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors->size(), 2u);
  EXPECT_EQ((*monitors)[0].name, "LEFT");
  EXPECT_EQ((*monitors)[0].pixels, (PixelRect{0, 0, 640, 480}));
  EXPECT_EQ((*monitors)[1].name, "RIGHT");
  EXPECT_EQ((*monitors)[1].pixels, (PixelRect{640, 0, 640, 480}));
}

}  // namespace
}  // namespace kv
