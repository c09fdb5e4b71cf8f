// A pin over content of its own colour still shows where it ends: a dark
// hairline inside its border where no compositing manager runs, its soft
// shadow where one does. Each case leaves a screenshot in $KV_DRAW_DUMP, or
// in the test's renders folder, to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/app_session.h"
#include "platform/qt/panel_edge.h"

namespace kv::testing {
namespace {

constexpr uint32_t kWhite = 0xffffff, kBlack = 0x000000;

// WCAG's relative luminance of an 0xRRGGBB colour, and the contrast of two.
double luminance(uint32_t rgb) {
  auto linear = [](uint32_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb >> 16 & 0xff) + 0.7152 * linear(rgb >> 8 & 0xff) + 0.0722 * linear(rgb & 0xff);
}
double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A pixel that stands out against `background` by at least `ratio`.
ExpectedPixel stands_out(int x, int y, uint32_t background, double ratio, std::string what) {
  return {x, y, [=](uint32_t rgb) { return contrast(rgb, background) >= ratio; }, std::move(what)};
}

// A screenshot of the whole screen, to look at.
void keep_screenshot(AppSession& s, const std::string& name) {
  const char* dump = std::getenv("KV_DRAW_DUMP");
  const std::string dir = dump && *dump ? std::string(dump) : std::string(KV_E2E_RENDERS);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".png";
  EXPECT_EQ(s.x().run({"import", "-window", "root", path}, 20).exit_code, 0) << path;
}

// Pins the area from (x0, y0) to (x1, y1), root pixels, with the overlay's
// f key; the pin's window once it is on screen at `window` and the overlay
// gone (else where it was last seen, or none).
std::optional<AppWindow> pin_area(AppSession& s, int x0, int y0, int x1, int y1, const WindowGeometry& window) {
  s.open_overlay_at((x0 + x1) / 2, (y0 + y1) / 2);
  s.drag(x0, y0, x1, y1);
  s.xdotool({"key", "f"});
  std::optional<AppWindow> pin;
  XvfbSession::wait_until(
      [&] {
        pin.reset();
        for (const AppWindow& w : s.app_windows())
          if (w.role == "pin") pin = w;
        return pin && pin->geometry == window && s.overlays().empty();
      },
      10);
  return pin;
}

struct Monitor {
  const char* name;
  int x0, scale;  // where it starts in root pixels; its scale
};
constexpr Monitor kMonitors[] = {{"scale 1", 0, 1}, {"scale 2", 1920, 2}};

// The area each test pins on `m`: 300 x 200 root pixels.
WindowGeometry pinned_area(const Monitor& m) { return {m.x0 + 400, 300, 300, 200}; }

TEST(PinEdgeE2E, WithoutACompositingManagerAHairlineInsideTheBorderShowsTheEdgeOverWhiteAndBlack) {
  for (const uint32_t root : {kWhite, kBlack}) {
    SCOPED_TRACE(root == kWhite ? "white" : "black");
    AppSession s;
    s.set_root_color(root);
    s.start_app();
    for (const Monitor& m : kMonitors) {
      SCOPED_TRACE(m.name);
      const WindowGeometry a = pinned_area(m);
      // No margin: the window is the pinned area.
      const std::optional<AppWindow> pin = pin_area(s, a.x, a.y, a.x + a.width, a.y + a.height, a);
      ASSERT_TRUE(pin) << s.app_log();
      ASSERT_EQ(pin->geometry, a);
      const int b = m.scale;  // the border: a point of white at a quarter
      const int mid_x = a.x + a.width / 2, mid_y = a.y + a.height / 2;
      const int right = a.x + a.width - 1, bottom = a.y + a.height - 1;
      std::vector<ExpectedPixel> want = {
          pixel_near(a.x - 3, mid_y, root, 0, "the screen beside the pin"),
          pixel_near(mid_x, mid_y, root, 0, "the pinned pixels"),
          pixel_near(a.x + b + 1, mid_y, root, 0, "the pinned pixels just inside the hairline"),
      };
      if (root == kWhite) {
        // The border is lost on white; the hairline just inside it is not,
        // on every side.
        for (const auto& [x, y, side] : {std::tuple{a.x + b, mid_y, "left"}, std::tuple{right - b, mid_y, "right"},
                                         std::tuple{mid_x, a.y + b, "top"}, std::tuple{mid_x, bottom - b, "bottom"}})
          want.push_back(stands_out(x, y, kWhite, 3.0, std::string("the hairline, ") + side));
        want.push_back(pixel_near(a.x, mid_y, kWhite, 0, "the border, white on white"));
      } else {
        // On black the border, white at a quarter, shows the edge; the
        // hairline is black on black.
        for (const auto& [x, y, side] : {std::tuple{a.x, mid_y, "left"}, std::tuple{right, mid_y, "right"},
                                         std::tuple{mid_x, a.y, "top"}, std::tuple{mid_x, bottom, "bottom"}})
          want.push_back(stands_out(x, y, kBlack, 2.0, std::string("the border, ") + side));
        want.push_back(pixel_near(a.x + b, mid_y, kBlack, 0, "the hairline, black on black"));
      }
      EXPECT_TRUE(s.screen_shows(want));
      keep_screenshot(s, std::string("pin_edge_hairline_") + (root == kWhite ? "white_" : "black_") +
                             (m.scale == 1 ? "scale1" : "scale2"));
    }
    EXPECT_TRUE(s.alive_and_answering());
  }
}

TEST(PinEdgeE2E, WithACompositingManagerASoftShadowAroundThePinShowsTheEdgeOverWhite) {
  AppSessionOptions o;
  o.compositor = true;
  AppSession s(o);
  s.set_root_color(kWhite);
  s.start_app();
  for (const Monitor& m : kMonitors) {
    SCOPED_TRACE(m.name);
    const WindowGeometry a = pinned_area(m);
    // The window holds the pin and a clear margin for its shadow.
    const int margin = static_cast<int>(kShadowMargin) * m.scale;
    const WindowGeometry window{a.x - margin, a.y - margin, a.width + 2 * margin, a.height + 2 * margin};
    const std::optional<AppWindow> pin = pin_area(s, a.x, a.y, a.x + a.width, a.y + a.height, window);
    ASSERT_TRUE(pin) << s.app_log();
    ASSERT_EQ(pin->geometry, window);
    const int mid_x = a.x + a.width / 2, mid_y = a.y + a.height / 2;
    const int right = a.x + a.width - 1, bottom = a.y + a.height - 1;
    EXPECT_TRUE(s.screen_shows({
        pixel_near(mid_x, mid_y, kWhite, 0, "the pinned pixels"),
        pixel_near(a.x + m.scale, mid_y, kWhite, 0, "no hairline inside the border"),
        pixel_near(a.x, mid_y, kWhite, 0, "the border, white on white"),
        // The shadow lies below the pin, lowered, and softer beside it.
        stands_out(mid_x, bottom + 1, kWhite, 2.0, "the shadow just below the pin"),
        stands_out(a.x - 1, mid_y, kWhite, 1.4, "the shadow just left of the pin"),
        stands_out(right + 1, mid_y, kWhite, 1.4, "the shadow just right of the pin"),
        stands_out(mid_x, a.y - 1, kWhite, 1.1, "the shadow just above the pin"),
        // It fades out within the margin, where the screen shows through.
        pixel_near(a.x - margin, mid_y, kWhite, 2, "the margin's outer edge, clear"),
        pixel_near(mid_x, a.y - margin, kWhite, 2, "the margin's top edge, clear"),
    }));
    keep_screenshot(s, std::string("pin_edge_shadow_white_") + (m.scale == 1 ? "scale1" : "scale2"));

    // The margin takes no clicks: a drag there moves no pin.
    const int on_shadow_y = bottom + margin / 2;
    s.xdotool({"mousemove", std::to_string(mid_x), std::to_string(on_shadow_y), "mousedown", "1", "mousemove",
               std::to_string(mid_x + 60), std::to_string(on_shadow_y + 40), "mouseup", "1"});
    ASSERT_TRUE(s.alive_and_answering());  // it has handled the drag by now
    EXPECT_EQ(s.client_geometry(pin->id), pin->geometry);

    // A drag on the pin moves it with its margin and shadow.
    const auto str = [](int v) { return std::to_string(v); };
    s.xdotool({"mousemove", str(mid_x), str(mid_y), "mousedown", "1", "mousemove", str(mid_x + 30), str(mid_y + 20),
               "mousemove", str(mid_x + 60), str(mid_y + 40), "mouseup", "1"});
    const WindowGeometry moved{window.x + 60, window.y + 40, window.width, window.height};
    EXPECT_TRUE(XvfbSession::wait_until([&] { return s.client_geometry(pin->id) == moved; }, 5));
    EXPECT_TRUE(s.screen_shows({
        stands_out(mid_x + 60, bottom + 41, kWhite, 2.0, "the shadow just below the moved pin"),
        pixel_near(mid_x, bottom + 1, kWhite, 2, "where the shadow lay before, inside the moved pin"),
        pixel_near(a.x - 1, mid_y, kWhite, 2, "where the shadow lay before, left of the moved pin's margin"),
    }));

    // Zoomed in a notch, the margin keeps its width and the shadow lies
    // below the larger pin.
    s.xdotool({"mousemove", str(mid_x + 60), str(mid_y + 40), "click", "4"});
    WindowGeometry zoomed;
    EXPECT_TRUE(XvfbSession::wait_until(
        [&] { return (zoomed = s.client_geometry(pin->id)).width > moved.width && zoomed.height > moved.height; }, 5));
    const int zoomed_mid_x = zoomed.x + zoomed.width / 2, below_zoomed = zoomed.y + zoomed.height - margin;
    EXPECT_TRUE(s.screen_shows({
        stands_out(zoomed_mid_x, below_zoomed, kWhite, 2.0, "the shadow just below the zoomed pin"),
        stands_out(zoomed.x + margin - 1, zoomed.y + zoomed.height / 2, kWhite, 1.4,
                   "the shadow just left of the zoomed pin"),
        pixel_near(zoomed.x, zoomed.y + zoomed.height / 2, kWhite, 2, "the zoomed pin's margin, clear at its edge"),
    }));
    keep_screenshot(s, std::string("pin_edge_shadow_white_zoomed_") + (m.scale == 1 ? "scale1" : "scale2"));

    // Done with it: Escape closes the pin under the pointer.
    s.xdotool({"mousemove", str(mid_x + 60), str(mid_y + 40), "click", "1", "key", "Escape"});
    ASSERT_TRUE(XvfbSession::wait_until(
        [&] {
          for (const AppWindow& w : s.app_windows())
            if (w.role == "pin") return false;
          return true;
        },
        5));
  }
  EXPECT_TRUE(s.alive_and_answering());
}

}  // namespace
}  // namespace kv::testing
