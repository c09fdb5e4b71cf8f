// Scrolling capture in the real application: a window of the test suite
// scrolls a tall page under the captured area by a known number of pixels
// per wheel notch; what is copied and pinned is compared with the page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/scroll_capture_fixture.h"
#include "e2e/scroll_page.h"
#include "output/image_codec.h"
#include "ui/texts.h"

namespace kv::testing {
namespace {

using ScrollCaptureE2E = ScrollCaptureFixture;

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
    // Centred under the area, as wide as its widest status needs.
    const WindowGeometry panel = controls()->geometry;
    EXPECT_NEAR(panel.x + panel.width / 2, area_.x + area_.width / 2, m.scale);
    EXPECT_EQ(panel.y, area_.y + area_.height + 12 * m.scale);
    EXPECT_GE(panel.width, 330 * m.scale);
    EXPECT_EQ(panel.height, 44 * m.scale);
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

    click_done();
    ASSERT_TRUE(windows_gone());
    EXPECT_TRUE(XvfbSession::wait_until([&] {
      auto t = s.toast();
      return t && t->name == kScrollCopiedMessage;
    }));
    EXPECT_TRUE(s.alive_and_answering());
    const uint32_t last = static_cast<uint32_t>(furthest) + sp::kViewportRows - 1;
    std::optional<Decoded> png;
    ASSERT_TRUE(XvfbSession::wait_until([&] { return (png = clipboard_png()).has_value(); }, 5));
    ASSERT_EQ(png->width, sp::kWidth);
    ASSERT_EQ(png->height, sp::kHeaderRows + last + 1 + sp::kFooterRows);
    const std::vector<uint8_t> want = expected_capture(last);
    EXPECT_TRUE(png->bgra == want) << "the header once, page rows 0 to " << last << ", the footer once";

    // The pin shows the same pixels one for one, under its thin border (a
    // point wide) and the hairline just inside it (a pixel), also at scale
    // 2 with an odd number of rows.
    std::optional<AppWindow> pin;
    ASSERT_TRUE(XvfbSession::wait_until([&] { return (pin = pin_of(png->width, png->height)).has_value(); }, 10))
        << "no pin of " << png->width << " x " << png->height << "; the application's windows: "
        << describe(s.app_windows());
    const size_t border = static_cast<size_t>(m.scale) + 1;
    auto wrong_pixels = [&] {
      const std::vector<uint32_t> shown = s.pixels(pin->geometry);
      int wrong = 0;
      for (size_t y = border; y + border < png->height; ++y)
        for (size_t x = border; x + border < png->width; ++x) {
          const uint8_t* w = &want[(y * png->width + x) * 4];
          wrong += shown[y * png->width + x] != (uint32_t(w[2]) << 16 | uint32_t(w[1]) << 8 | w[0]);
        }
      return wrong;
    };
    EXPECT_TRUE(XvfbSession::wait_until([&] { return wrong_pixels() == 0; }, 5));
    EXPECT_EQ(wrong_pixels(), 0) << "pixels of the pin that differ from the capture";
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
  click_cancel();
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

// Quit from the tray menu while frames are being taken, with the pin of an
// earlier scrolling capture open: the application ends at once.
TEST_F(ScrollCaptureE2E, QuitFromTheTrayMenuEndsTheApplicationDuringACapture) {
  ASSERT_NO_FATAL_FAILURE(place_page(300, 200, 1));
  ASSERT_NO_FATAL_FAILURE(start_from_menu());
  ASSERT_TRUE(status_becomes(captured(0)));
  click_done();
  ASSERT_TRUE(windows_gone());
  ASSERT_TRUE(XvfbSession::wait_until([&] { return pin_of(sp::kWidth, sp::kWindowRows).has_value(); }, 10))
      << s.app_log();

  ASSERT_NO_FATAL_FAILURE(start_from_menu());
  ASSERT_TRUE(status_becomes(captured(0)));
  // Quit while the wheel turns and frames are taken.
  scroll(2);
  s.open_menu();
  s.xdotool({"key", "Up", "Return"});  // Quit Kestrovin, the last entry
  EXPECT_EQ(s.wait_for_exit(10), 0) << s.app_log();
}

// A pin clicked last still lies below the control panel: the panel's
// buttons stay in sight and work.
TEST_F(ScrollCaptureE2E, APinClickedLastStaysBelowTheControlPanel) {
  constexpr uint32_t kRoot = 0x406080;
  s.set_root_color(kRoot);
  ASSERT_NO_FATAL_FAILURE(place_page(300, 200, 1));
  // A pin just below the page window, where the control panel will come.
  const WindowGeometry pinned{250, 620, 500, 150};
  s.open_overlay_at(500, 700);
  s.drag(pinned.x, pinned.y, pinned.x + pinned.width, pinned.y + pinned.height);
  s.xdotool({"key", "f"});
  auto pin = [&]() -> std::optional<AppWindow> {
    for (const AppWindow& w : s.app_windows())
      if (!w.override_redirect && w.geometry == pinned) return w;
    return std::nullopt;
  };
  ASSERT_TRUE(XvfbSession::wait_until([&] { return pin().has_value() && s.overlays().empty(); }, 10)) << s.app_log();

  ASSERT_NO_FATAL_FAILURE(start_from_menu());
  const WindowGeometry panel = controls()->geometry;
  ASSERT_LT(panel.y, pinned.y + pinned.height) << "the panel lies over the pin";
  ASSERT_GT(panel.y + panel.height, pinned.y);
  // Below the status and the buttons, over the pin: the panel's dark fill,
  // not the pin's pixels (the desktop's colour).
  ASSERT_GE(panel.y + 40, pinned.y);
  auto panel_shows = [&] {
    const uint32_t p = s.pixel(panel.x + panel.width / 2, panel.y + 40);
    return ((p >> 16) & 0xff) < 60 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
  };
  ASSERT_TRUE(XvfbSession::wait_until(panel_shows, 5));
  for (int click = 0; click < 3; ++click) {
    // A click on the pin below the panel: the window manager raises the
    // pin, the panel comes back over it.
    // (Apart, so that no two make a double click, which closes a pin.)
    s.xdotool({"mousemove", std::to_string(pinned.x + 20 + 30 * (click % 2)), std::to_string(pinned.y + 80), "click", "1"});
    EXPECT_TRUE(XvfbSession::wait_until(
        [&] {
          const auto p = pin();
          return p && s.x().active_window() == p->id;
        },
        5));
    EXPECT_TRUE(XvfbSession::wait_until(panel_shows, 5)) << "after click " << click;
  }
  click_cancel();
  EXPECT_TRUE(windows_gone());
  EXPECT_TRUE(pin().has_value());
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
