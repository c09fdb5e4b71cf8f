// The application with a scrolling capture of a page window of the test
// suite (scroll_page_window): where its panel and border are, what its
// status says, and the wheel and buttons as a user would use them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/app_session.h"
#include "e2e/scroll_page.h"
#include "output/image_codec.h"

namespace kv::testing {

namespace sp = scroll_page;

class ScrollCaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override { s.start_app(); }

  // Opens a page window with its top-left corner at root pixel (x, y), on
  // a monitor of `scale`; its area is what the tests capture. `page` are
  // the window's arguments after its place (none: the short page).
  void place_page(int x, int y, int scale, const std::vector<std::string>& page = {}) {
    area_ = {x, y, sp::kWidth, sp::kWindowRows};
    scale_ = scale;
    std::vector<std::string> argv = {KV_SCROLL_PAGE_PATH, std::to_string(x), std::to_string(y)};
    argv.insert(argv.end(), page.begin(), page.end());
    ASSERT_GT(page_window_ = s.start_helper(argv, "ready"), 0);
    // The footer is drawn last.
    const int footer_y = y + static_cast<int>(sp::kHeaderRows + sp::kViewportRows) + 5;
    ASSERT_TRUE(XvfbSession::wait_until([&] { return s.pixel(x + 10, footer_y) == sp::footer_pixel(10, 5); }, 10))
        << "the page window shows where it was asked to: " << std::hex << s.pixel(x + 10, footer_y) << " there, not "
        << sp::footer_pixel(10, 5) << std::dec << "; the page windows: " << page_windows()
        << "; the application's windows: " << describe(s.app_windows());
  }

  // The control panel, if it is on the screen.
  std::optional<AppWindow> controls() {
    for (const AppWindow& w : s.app_windows())
      if (w.role == "scroll-controls") return w;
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
    return ::testing::AssertionFailure() << "the status reads \"" << status() << "\", not \"" << text
                                         << "\"; the short page window shows " << page_offset_shown();
  }
  // Which page row the short page's window shows at the top of its view, read
  // off the screen (scale 1), for diagnostics.
  std::string page_offset_shown() {
    const int y = area_.y + static_cast<int>(sp::kHeaderRows);
    std::vector<uint32_t> seen;
    for (uint32_t x = 0; x < sp::kWidth; x += 50) seen.push_back(s.pixel(area_.x + static_cast<int>(x), y));
    for (uint32_t offset = 0; offset + sp::kViewportRows <= sp::kPageRows; ++offset) {
      bool all = true;
      for (size_t i = 0; i < seen.size() && all; ++i)
        all = seen[i] == sp::window_pixel(static_cast<uint32_t>(i * 50), sp::kHeaderRows, offset);
      if (all) return "page row " + std::to_string(offset) + " at the top of its view";
    }
    return "no page row at the top of its view";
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

  // Turns the wheel over the page by `notches` (down when positive), a
  // notch each `delay_ms`.
  void scroll(int notches, int delay_ms = 40) {
    s.xdotool({"mousemove", std::to_string(area_.x + 200), std::to_string(area_.y + 200)});
    s.xdotool({"click", "--repeat", std::to_string(notches < 0 ? -notches : notches), "--delay",
               std::to_string(delay_ms), notches < 0 ? "4" : "5"});
  }
  // Clicks Done or Cancel on the control panel: they sit at its right end
  // (Done 10 points from the edge, Cancel 4 points before it, 70 points
  // wide each), however wide the status label makes the panel.
  void click_done() { click_from_right(10 + 35); }
  void click_cancel() { click_from_right(10 + 70 + 4 + 35); }
  void click_from_right(int points) {
    auto c = controls();
    ASSERT_TRUE(c);
    s.xdotool({"mousemove", std::to_string(c->geometry.x + c->geometry.width - points * scale_),
               std::to_string(c->geometry.y + 22 * scale_), "click", "1"});
  }
  // A pin of an image of `width` x `height` pixels, shown one for one.
  std::optional<AppWindow> pin_of(uint32_t width, uint32_t height) {
    for (const AppWindow& w : s.app_windows())
      if (!w.override_redirect && w.geometry.width == static_cast<int>(width) &&
          w.geometry.height == static_cast<int>(height))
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

  // Where the windows called "Scroll page" are, for messages.
  std::string page_windows() {
    xcb_connection_t* c = s.x().connection();
    std::string out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, s.x().root()), nullptr);
    if (!tree) return out;
    std::vector<xcb_window_t> todo(xcb_query_tree_children(tree),
                                   xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    free(tree);
    while (!todo.empty()) {
      const xcb_window_t w = todo.back();
      todo.pop_back();
      if (auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
        todo.insert(todo.end(), xcb_query_tree_children(t), xcb_query_tree_children(t) + xcb_query_tree_children_length(t));
        free(t);
      }
      auto* name = xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
      const bool page = name && std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                            xcb_get_property_value_length(name)) == "Scroll page";
      free(name);
      if (!page) continue;
      auto* attr = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
      const WindowGeometry g = s.client_geometry(w);
      out += "[" + std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
             std::to_string(g.height) + (attr && attr->map_state == XCB_MAP_STATE_VIEWABLE ? " viewable" : " not viewable") +
             "] ";
      free(attr);
    }
    return out;
  }

  static std::string describe(const std::vector<AppWindow>& windows) {
    std::string out;
    for (const AppWindow& w : windows)
      out += "[" + w.role + " \"" + w.name + "\" " + std::to_string(w.geometry.x) + "," + std::to_string(w.geometry.y) +
             " " + std::to_string(w.geometry.width) + "x" + std::to_string(w.geometry.height) + "] ";
    return out;
  }

  // A click focuses and raises a window, as on a desktop.
  AppSession s{[] {
    AppSessionOptions o;
    o.click_raises = true;
    return o;
  }()};
  WindowGeometry area_;
  int scale_ = 1;
  pid_t page_window_ = -1;
};

using scroll_page::expected_capture;

}  // namespace kv::testing
