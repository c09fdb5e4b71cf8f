// Scrolling capture in the real application: a window of the test suite
// scrolls a tall page under the captured area by a known number of pixels
// per wheel notch; what is copied and pinned is compared with the page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/app_session.h"
#include "e2e/scroll_page.h"
#include "output/image_codec.h"

namespace kv::testing {
namespace {

namespace sp = scroll_page;

class ScrollCaptureE2E : public ::testing::Test {
 protected:
  void SetUp() override { s.start_app(); }

  // Opens a page window with its top-left corner at root pixel (x, y), on
  // a monitor of `scale`; its area is what the tests capture.
  void place_page(int x, int y, int scale) {
    area_ = {x, y, sp::kWidth, sp::kWindowRows};
    scale_ = scale;
    ASSERT_GT(s.start_helper({KV_SCROLL_PAGE_PATH, std::to_string(x), std::to_string(y)}, "ready"), 0);
    ASSERT_TRUE(XvfbSession::wait_until([&] { return s.pixel(x + 10, y + 30) == sp::window_pixel(10, 30, 0); }))
        << "the page window shows where it was asked to";
  }

  // The control panel, if it is on the screen.
  std::optional<AppWindow> controls() {
    for (const AppWindow& w : s.app_windows())
      if (!w.override_redirect && w.geometry.width == 330 * scale_ && w.geometry.height == 44 * scale_) return w;
    return std::nullopt;
  }
  // The border: 4 points around the area.
  std::optional<AppWindow> border() {
    const int out = 4 * scale_;
    for (const AppWindow& w : s.app_windows())
      if (w.override_redirect &&
          w.geometry == WindowGeometry{area_.x - out, area_.y - out, area_.width + 2 * out, area_.height + 2 * out})
        return w;
    return std::nullopt;
  }
  std::string status() {
    auto c = controls();
    return c ? c->name : std::string();
  }
  // Waits until the status label reads `text`.
  ::testing::AssertionResult status_becomes(const std::string& text) {
    if (XvfbSession::wait_until([&] { return status() == text; }, 10)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status reads \"" << status() << "\", not \"" << text << "\"";
  }

  // Drags the page window's area out in an open overlay.
  void drag_area() {
    s.xdotool({"mousemove", std::to_string(area_.x), std::to_string(area_.y), "mousedown", "1", "mousemove",
               std::to_string(area_.x + 200), std::to_string(area_.y + 200), "mousemove",
               std::to_string(area_.x + area_.width), std::to_string(area_.y + area_.height), "mouseup", "1"});
  }
  // "Scrolling Capture" in the tray menu, then the page window's area.
  void start_from_menu() {
    s.open_menu();
    s.xdotool({"key", "Down", "Down", "Down", "Down", "Return"});
    ASSERT_TRUE(s.overlay_open());
    drag_area();
    ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty() && controls().has_value(); }, 10))
        << s.app_log();
  }

  // Turns the wheel over the page by `notches` (down when positive).
  void scroll(int notches) {
    s.xdotool({"mousemove", std::to_string(area_.x + 200), std::to_string(area_.y + 200)});
    s.xdotool({"click", "--repeat", std::to_string(notches < 0 ? -notches : notches), "--delay", "40",
               notches < 0 ? "4" : "5"});
  }
  // Clicks the control panel `x_in_panel` points from its left edge.
  void click_button(int x_in_panel) {
    auto c = controls();
    ASSERT_TRUE(c);
    s.xdotool({"mousemove", std::to_string(c->geometry.x + x_in_panel * scale_),
               std::to_string(c->geometry.y + 22 * scale_), "click", "1"});
  }
  // A pin of an image of `width` x `height` pixels, shown one for one.
  std::optional<AppWindow> pin_of(uint32_t width, uint32_t height) {
    for (const AppWindow& w : s.app_windows())
      if (!w.override_redirect && w.geometry.width == static_cast<int>(width) &&
          w.geometry.height >= static_cast<int>(height) && w.geometry.height <= static_cast<int>(height) + 1)
        return w;
    return std::nullopt;
  }
  ::testing::AssertionResult windows_gone() {
    if (XvfbSession::wait_until([&] { return !controls() && !border(); }, 5)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the border or the control panel is still on the screen";
  }

  // The PNG on the clipboard, decoded; none when there is none.
  std::optional<Decoded> clipboard_png() {
    CommandResult r = s.x().run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, 10);
    if (r.exit_code != 0) return std::nullopt;
    return decode_png(r.output);
  }

  AppSession s{AppSessionOptions{}};
  WindowGeometry area_;
  int scale_ = 1;
};

// The window's header, the page's rows 0 to `last`, and the footer, as
// B,G,R,A bytes.
std::vector<uint8_t> expected_capture(uint32_t last) {
  std::vector<uint8_t> out;
  auto add = [&](uint32_t rgb) { out.insert(out.end(), {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255}); };
  for (uint32_t y = 0; y < sp::kHeaderRows; ++y)
    for (uint32_t x = 0; x < sp::kWidth; ++x) add(sp::header_pixel(x, y));
  for (uint32_t r = 0; r <= last; ++r)
    for (uint32_t x = 0; x < sp::kWidth; ++x) add(sp::page_pixel(x, r));
  for (uint32_t y = 0; y < sp::kFooterRows; ++y)
    for (uint32_t x = 0; x < sp::kWidth; ++x) add(sp::footer_pixel(x, y));
  return out;
}

std::string captured(uint32_t offset) { return std::to_string(sp::kWindowRows + offset) + " px captured"; }

TEST_F(ScrollCaptureE2E, DoneCopiesAndPinsThePageRowsSeenWithItsHeaderAndFooterOnce) {
  // On the left monitor at scale 1, then on the right one at scale 2,
  // where the frames come in device pixels: the same page pixels.
  const struct {
    int x, y, scale;
  } monitors[] = {{300, 200, 1}, {1920 + 300, 100, 2}};
  for (const auto& m : monitors) {
    SCOPED_TRACE("scale " + std::to_string(m.scale));
    ASSERT_NO_FATAL_FAILURE(place_page(m.x, m.y, m.scale));
    ASSERT_NO_FATAL_FAILURE(start_from_menu());
    ASSERT_TRUE(status_becomes(captured(0)));
    // The red border 4 points around the area, the panel 12 points below
    // it.
    ASSERT_TRUE(border());
    EXPECT_EQ(controls()->geometry, (WindowGeometry{area_.x + area_.width / 2 - 165 * m.scale,
                                                    area_.y + area_.height + 12 * m.scale, 330 * m.scale,
                                                    44 * m.scale}));
    EXPECT_EQ(s.pixel(area_.x - 3 * m.scale, area_.y + 100), 0xFF3B30u) << "the red line";

    // Down in steps of 1, 3, 2 and 5 notches, back up 2 (nothing new),
    // down 4.
    const struct {
      int notches;
    } steps[] = {{1}, {3}, {2}, {5}, {-2}, {4}};
    int offset = 0, furthest = 0;
    for (const auto& step : steps) {
      scroll(step.notches);
      offset += step.notches * static_cast<int>(sp::kNotchRows);
      furthest = std::max(furthest, offset);
      ASSERT_TRUE(status_becomes(captured(static_cast<uint32_t>(furthest)))) << "after " << step.notches << " notches";
    }
    EXPECT_EQ(furthest, 13 * static_cast<int>(sp::kNotchRows));

    click_button(285);  // Done
    ASSERT_TRUE(windows_gone());
    EXPECT_TRUE(XvfbSession::wait_until([&] {
      auto t = s.toast();
      return t && t->name == "Scrolling capture copied. \u2318S on the pin saves it";
    }));
    EXPECT_TRUE(s.alive_and_answering());
    const uint32_t last = static_cast<uint32_t>(furthest) + sp::kViewportRows - 1;
    std::optional<Decoded> png;
    ASSERT_TRUE(XvfbSession::wait_until([&] { return (png = clipboard_png()).has_value(); }, 5));
    ASSERT_EQ(png->width, sp::kWidth);
    ASSERT_EQ(png->height, sp::kHeaderRows + last + 1 + sp::kFooterRows);
    const std::vector<uint8_t> want = expected_capture(last);
    EXPECT_TRUE(png->bgra == want) << "the header once, page rows 0 to " << last << ", the footer once";

    // The pin shows the same pixels, under its thin border: one for one at
    // scale 1. (At scale 2 a window is a whole number of points high, so
    // the pin of an image of an odd number of rows is one pixel taller and
    // its pixels are stretched to it.)
    std::optional<AppWindow> pin;
    ASSERT_TRUE(XvfbSession::wait_until([&] { return (pin = pin_of(png->width, png->height)).has_value(); }, 5));
    if (m.scale == 1) {
      const std::vector<uint32_t> shown = s.pixels(pin->geometry);
      int wrong = 0;
      for (size_t y = 1; y + 1 < png->height; ++y)
        for (size_t x = 1; x + 1 < png->width; ++x) {
          const uint8_t* w = &want[(y * png->width + x) * 4];
          wrong += shown[y * png->width + x] != (uint32_t(w[2]) << 16 | uint32_t(w[1]) << 8 | w[0]);
        }
      EXPECT_EQ(wrong, 0) << "pixels of the pin that differ from the capture";
    }
    // Done with it: Escape closes the pin under the pointer.
    s.xdotool({"mousemove", std::to_string(pin->geometry.x + 50), std::to_string(pin->geometry.y + 50), "click", "1",
               "key", "Escape"});
    EXPECT_TRUE(XvfbSession::wait_until([&] { return !pin_of(png->width, png->height); }, 5));
  }
}

TEST_F(ScrollCaptureE2E, CancelCopiesAndPinsNothing) {
  ASSERT_NO_FATAL_FAILURE(place_page(300, 200, 1));
  ASSERT_NO_FATAL_FAILURE(start_from_menu());
  ASSERT_TRUE(status_becomes(captured(0)));
  scroll(3);
  ASSERT_TRUE(status_becomes(captured(3 * sp::kNotchRows)));
  const size_t windows_before = s.app_windows().size();
  click_button(211);  // Cancel
  ASSERT_TRUE(windows_gone());
  EXPECT_TRUE(s.alive_and_answering());
  EXPECT_FALSE(clipboard_png()) << "nothing copied";
  EXPECT_EQ(s.app_windows().size(), windows_before - 2) << "no pin, no toast";
  EXPECT_FALSE(s.toast());
}

TEST_F(ScrollCaptureE2E, TheShortcutFinishesARunningCapture) {
  ASSERT_NO_FATAL_FAILURE(place_page(300, 200, 1));
  // Started this time from the overlay of the shortcut, with S.
  s.xdotool({"mousemove", "100", "100"});
  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(s.overlay_open());
  drag_area();
  s.xdotool({"key", "s"});
  ASSERT_TRUE(XvfbSession::wait_until([&] { return s.overlays().empty() && controls().has_value(); }, 10))
      << s.app_log();
  ASSERT_TRUE(status_becomes(captured(0)));
  scroll(2);
  ASSERT_TRUE(status_becomes(captured(2 * sp::kNotchRows)));

  s.xdotool({"key", "super+shift+2"});
  ASSERT_TRUE(windows_gone());
  EXPECT_FALSE(XvfbSession::wait_until([&] { return !s.overlays().empty(); }, 1))
      << "the press finished the capture and started none";
  EXPECT_TRUE(s.alive_and_answering());
  std::optional<Decoded> png;
  ASSERT_TRUE(XvfbSession::wait_until([&] { return (png = clipboard_png()).has_value(); }, 5));
  const uint32_t last = 2 * sp::kNotchRows + sp::kViewportRows - 1;
  ASSERT_EQ(png->height, sp::kHeaderRows + last + 1 + sp::kFooterRows);
  EXPECT_TRUE(png->bgra == expected_capture(last));
}

}  // namespace
}  // namespace kv::testing
