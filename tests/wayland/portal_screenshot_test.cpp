// The portal's screenshots as the capture gets them, against a fake portal
// on a private session bus: each output's part in its own device pixels,
// the portal's temporary copy removed and the user's files kept, and every
// answer that is no picture of the outputs a failed capture, at once.
#include "platform/wayland/portal_screenshot_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <future>

#include "platform/portal/portal_bus.h"
#include "base/service.h"
#include "support/fake_platform.h"
#include "support/files.h"
#include "support/portal_bus_session.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::PortalBusSession;

// A scale-2 output of 8x4 points and a scale-1 one of 8x4 points to its
// right: the portal's picture of both is 32x8 pixels.
std::vector<WaylandOutput> outputs() {
  WaylandOutput a, b;
  a.logical = {0, 0, 8, 4};
  a.pixel_width = 16, a.pixel_height = 8;
  b.logical = {8, 0, 8, 4};
  b.pixel_width = 8, b.pixel_height = 4;
  return {a, b};
}

// Pixel (x, y) of the portal's picture: its place in red and green.
uint32_t composite_pixel(int x, int y) { return 0xff000000u | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40; }

void write_picture(const std::string& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, composite_pixel(x, y));
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

class PortalScreenshots : public ::testing::Test {
 protected:
  PortalScreenshots() {
    bus_.start_fake_portal();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    portal_ = PortalBus::open();
    char tmpl[] = "/tmp/kv-portal-files.XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    fs::create_directories(dir_ + "/tmp");
    fs::create_directories(dir_ + "/Pictures");
  }
  ~PortalScreenshots() override {
    service_.reset();
    portal_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A capture's two requests (one per output), as the capture makes them:
  // their images, or none, once both have answered.
  std::vector<ImageRef> capture() {
    if (!service_) {
      PortalCaptureOptions options;
      options.reply_timeout = std::chrono::seconds(20);
      options.temporary_folders = {dir_ + "/tmp"};
      service_ = std::make_unique<PortalScreenshotService>(portal_.get(), [] { return outputs(); }, options);
    }
    std::vector<std::promise<ImageRef>> done(2);
    service_->captureImageInRect({0, 0, 8, 4}, [&](ImageRef i) { done[0].set_value(std::move(i)); });
    service_->captureImageInRect({8, 0, 8, 4}, [&](ImageRef i) { done[1].set_value(std::move(i)); });
    // The capture's requests were made in one turn of the main loop.
    dispatch_.drain_main();
    std::vector<ImageRef> out;
    for (auto& d : done) {
      auto f = d.get_future();
      if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return {};
      }
      out.push_back(f.get());
    }
    return out;
  }
  size_t screenshot_calls() const {
    const std::string log = bus_.log();
    size_t n = 0;
    for (size_t at = log.find("Screenshot\tinteractive=0\t"); at != std::string::npos;
         at = log.find("Screenshot\tinteractive=0\t", at + 1))
      ++n;
    return n;
  }

  testing::FakeDispatch dispatch_;
  Service<Dispatch>::Scoped dispatch_installed_{&dispatch_};
  PortalBusSession bus_;
  std::unique_ptr<PortalBus> portal_;
  std::unique_ptr<PortalScreenshotService> service_;
  std::string dir_;
};

TEST_F(PortalScreenshots, EachOutputGetsItsPartInItsOwnPixels) {
  ASSERT_TRUE(portal_);
  const std::string file = dir_ + "/tmp/out.png";
  write_picture(file, 32, 8);
  ASSERT_TRUE(bus_.set_screenshot_answer(0, "file://" + file));
  const std::vector<ImageRef> images = capture();
  ASSERT_EQ(images.size(), 2u);
  ASSERT_TRUE(images[0] && images[1]) << bus_.log();
  // One screenshot serves the whole capture, without the portal's dialog.
  EXPECT_EQ(screenshot_calls(), 1u) << bus_.log();

  // The scale-2 output: the picture's pixels as they are.
  ASSERT_EQ(images[0]->width(), 16u);
  ASSERT_EQ(images[0]->height(), 8u);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 16; ++x) {
      const uint8_t* p = images[0]->bytes() + y * images[0]->bytes_per_row() + x * 4;
      const uint32_t want = composite_pixel(int(x), int(y));
      ASSERT_EQ((uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]), want) << x << "," << y;
    }
  // The scale-1 output: each pixel the mean of the 2x2 it was scaled up to.
  ASSERT_EQ(images[1]->width(), 8u);
  ASSERT_EQ(images[1]->height(), 4u);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      const uint8_t* p = images[1]->bytes() + y * images[1]->bytes_per_row() + x * 4;
      EXPECT_EQ(p[2], (16 + 2 * x) * 8 + 4) << x << "," << y;
      EXPECT_EQ(p[1], 2 * y * 8 + 4) << x << "," << y;
      EXPECT_EQ(p[0], 0x40);
      EXPECT_EQ(p[3], 0xff);
    }
  // The portal's copy for this request is gone once read.
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PortalScreenshots, AFileOfTheUsersStays) {
  ASSERT_TRUE(portal_);
  const std::string file = dir_ + "/Pictures/Screenshot.png";
  write_picture(file, 32, 8);
  ASSERT_TRUE(bus_.set_screenshot_answer(0, "file://" + file));
  const std::vector<ImageRef> images = capture();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(images[0] && images[1]);
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(PortalScreenshots, AnAnswerThatIsNoPictureOfTheOutputsFailsTheCapture) {
  ASSERT_TRUE(portal_);
  write_picture(dir_ + "/tmp/small.png", 32, 16);
  testing::write_file(dir_ + "/tmp/text.png", "no picture");
  ASSERT_EQ(::mkfifo((dir_ + "/tmp/fifo.png").c_str(), 0600), 0);
  fs::create_directories(dir_ + "/tmp/folder.png");
  const struct {
    uint32_t code;
    std::string uri;
  } cases[] = {
      {1, ""},                                        // the user cancelled
      {2, ""},                                        // refused
      {0, "file://" + dir_ + "/tmp/missing.png"},      // no such file
      {0, "file://" + dir_ + "/tmp/small.png"},        // another layout
      {0, "file://" + dir_ + "/tmp/text.png"},         // no picture
      {0, "file://" + dir_ + "/tmp/fifo.png"},         // a pipe: never opened
      {0, "file://" + dir_ + "/tmp/folder.png"},       // a folder
      {0, "https://example.com/" + dir_ + "/tmp/x"},  // not a local file
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(bus_.set_screenshot_answer(c.code, c.uri));
    const std::vector<ImageRef> images = capture();
    ASSERT_EQ(images.size(), 2u) << c.uri;
    EXPECT_FALSE(images[0] || images[1]) << c.code << " " << c.uri;
  }
  EXPECT_TRUE(fs::exists(dir_ + "/tmp/fifo.png"));
  EXPECT_TRUE(fs::is_directory(dir_ + "/tmp/folder.png"));
}

TEST(PortalScreenshotsWithoutAPortal, EveryCaptureFailsAtOnce) {
  PortalScreenshotService service(nullptr, [] { return outputs(); });
  std::promise<ImageRef> done;
  service.captureImageInRect({0, 0, 8, 4}, [&](ImageRef i) { done.set_value(std::move(i)); });
  auto f = done.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(f.get());
}

}  // namespace
}  // namespace kv
