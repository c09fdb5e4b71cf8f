// Scrolling capture in a Wayland session (headless sway, two outputs, the
// first at scale 2): a page window of the tests' own scrolls a tall page of
// known rows under the captured area, by the session's virtual pointer's
// wheel; the status is read off the screen as the program itself reads
// text, and what is copied is compared with the page's rows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/scroll_page.h"
#include "output/image_codec.h"
#include "overlay/draw/draw_overlay.h"
#include "platform/panel.h"
#include "scroll/scroll_status_text.h"
#include "support/files.h"
#include "support/wayland_input.h"
#include "support/wayland_session.h"
#include "wayland/wayland_app_test.h"

namespace kv {
namespace {

using testing::Frame;
using testing::WaylandSession;
namespace fs = std::filesystem;
namespace sp = testing::scroll_page;

// The scrolling capture's border: the outline's own colour.
const uint32_t kBorderRed = OutlineBackground{}.rgb;

bool dark(uint32_t c) { return std::max({c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff}) < 70; }

// The page window on one output: where it is (layout points) and its scale.
struct PagePlace {
  size_t output;
  int scale;
  int x, y;
};

class WaylandScrollCapture : public WaylandAppTest {
 protected:
  // What every output shows at its top-left corner now.
  std::vector<uint32_t> corners() {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < session_.output_count(); ++i) {
      const auto f = session_.grab(i);
      out.push_back(f ? f->at(5, 5) : 0);
    }
    return out;
  }
  // Every output's top-left corner frozen and dimmed (it showed `before`):
  // the overlays are up.
  ::testing::AssertionResult overlays_shown(const std::vector<uint32_t>& before) {
    for (size_t i = 0; i < session_.output_count(); ++i)
      if (!WaylandSession::wait_until([&] {
            const auto f = session_.grab(i);
            if (!f) return false;
            for (int shift : {0, 8, 16}) {
              const int want = int(((before[i] >> shift) & 0xff) * (1 - kOverlayDimAlpha) + 0.5);
              if (std::abs(int((f->at(5, 5) >> shift) & 0xff) - want) > 2) return false;
            }
            return true;
          }, 20))
        return ::testing::AssertionFailure() << "output " << i << " is not dimmed; log:\n" << log();
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult corners_show(const std::vector<uint32_t>& before) {
    for (size_t i = 0; i < session_.output_count(); ++i)
      if (!WaylandSession::wait_until([&] {
            const auto f = session_.grab(i);
            return f && f->at(5, 5) == before[i];
          }, 20))
        return ::testing::AssertionFailure() << "output " << i << " is still covered; log:\n" << log();
    return ::testing::AssertionSuccess();
  }
  // The program still runs and answers: a capture opens and Escape closes
  // it again.
  ::testing::AssertionResult alive_and_answering() {
    if (!app_running()) return ::testing::AssertionFailure() << "the application ended; log:\n" << log();
    const std::vector<uint32_t> before = corners();
    if (launch_and_wait({"--capture"}) != 0) return ::testing::AssertionFailure() << "no answer; log:\n" << log();
    if (auto shown = overlays_shown(before); !shown) return shown;
    session_.wtype({"-k", "Escape"});
    return corners_show(before);
  }

  // Opens the page window at `place`, its area what the tests capture: the
  // short page, or with `document_notch` the long document scrolling that
  // many rows a notch.
  void place_page(const PagePlace& place, uint32_t document_notch = 0) {
    place_ = place;
    const std::string title = "Scroll page at scale " + std::to_string(place.scale);
    std::vector<std::string> argv{KV_TEST_WINDOW_PATH, title, std::to_string(place.scale), "page"};
    if (document_notch > 0) argv.insert(argv.end(), {"document", std::to_string(document_notch), "0"});
    notch_ = document_notch > 0 ? document_notch : sp::kNotchRows;
    page_pixel_ = document_notch > 0 ? sp::document_pixel : sp::page_pixel;
    page_rows_ = document_notch > 0 ? sp::kDocumentRows : sp::kPageRows;
    offset_ = furthest_ = 0;
    const pid_t pid = session_.open_window(argv, place.x, place.y);
    ASSERT_GT(pid, 0);
    launched_.push_back(pid);
    ASSERT_TRUE(page_shows(0)) << "the page window does not show where it was put";
  }
  // The area's top-left corner in its output's device pixels.
  int area_x() const { return (place_.x - session_.output(place_.output).x) * place_.scale; }
  int area_y() const { return (place_.y - session_.output(place_.output).y) * place_.scale; }
  // The area in layout points.
  double points(uint32_t device) const { return double(device) / place_.scale; }

  // Whether the page window shows page row `offset` at the top of its view
  // (every fifth row of the view, every 37th pixel across).
  bool shows(const Frame& f, uint32_t offset) const {
    for (uint32_t y = 0; y < sp::kViewportRows; y += 5)
      for (uint32_t x = 3; x < sp::kWidth; x += 37)
        if (f.at(area_x() + int(x), area_y() + int(sp::kHeaderRows + y)) != page_pixel_(x, offset + y)) return false;
    return true;
  }
  // Which page row the page window shows at the top of its view, for
  // messages.
  std::string shown_offset() {
    const std::optional<Frame> f = session_.grab(place_.output);
    if (!f) return "no frame of the output";
    for (uint32_t offset = 0; offset + sp::kViewportRows <= page_rows_; ++offset)
      if (shows(*f, offset)) return "page row " + std::to_string(offset);
    return "no page row";
  }
  ::testing::AssertionResult page_shows(uint32_t offset) {
    if (WaylandSession::wait_until([&] {
          const std::optional<Frame> f = session_.grab(place_.output);
          return f && shows(*f, offset);
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page shows " << shown_offset() << " at the top, not " << offset;
  }

  // Starts a scrolling capture of the page's area: the shortcut, a drag
  // over the area, S.
  void start_capture() {
    const std::vector<uint32_t> before = corners();
    press_shortcut();
    ASSERT_TRUE(overlays_shown(before));
    session_.pointer().drag(place_.x, place_.y, place_.x + points(sp::kWidth), place_.y + points(sp::kWindowRows));
    ASSERT_TRUE(session_.wtype({"s"}));
    ASSERT_TRUE(WaylandSession::wait_until([&] { return controls().has_value(); }, 20))
        << "no control panel below the area; log:\n"
        << log();
  }

  // The control panel: dark, 44 points high, 12 points below the area and
  // centred under it (output device pixels: x, y, width, height; read 40
  // points down, where its round corners take 3 points off each end).
  std::optional<std::array<int, 4>> controls(const std::optional<Frame>& frame = std::nullopt) {
    const std::optional<Frame> f = frame ? frame : session_.grab(place_.output);
    if (!f) return std::nullopt;
    const int s = place_.scale;
    const int top = area_y() + int(sp::kWindowRows) + 12 * s, middle = top + 40 * s;
    const int centre = area_x() + int(sp::kWidth) / 2;
    if (middle >= f->height || !dark(f->at(centre, middle))) return std::nullopt;
    int left = centre, right = centre;
    while (left > 0 && dark(f->at(left - 1, middle))) --left;
    while (right + 1 < f->width && dark(f->at(right + 1, middle))) ++right;
    if (right - left + 1 < 330 * s) return std::nullopt;
    return std::array<int, 4>{left, top, right - left + 1, 44 * s};
  }
  // The status label's text, read off the screen by the program's own
  // reader: its light letters made black on white.
  std::string status() {
    const std::optional<Frame> f = session_.grab(place_.output);
    const auto panel = f ? controls(f) : std::nullopt;
    if (!panel) return "(no control panel)";
    // The label from 14 points in to the Cancel button (the panel as found
    // is a few points narrower at each end: its corners are round).
    const int s = place_.scale;
    const int x0 = (*panel)[0] + 6 * s, x1 = (*panel)[0] + (*panel)[2] - 156 * s;
    const int y0 = (*panel)[1] + 11 * s, y1 = (*panel)[1] + 33 * s;
    // Enlarged three times, smoothly, and dark on light: small text reads
    // better so.
    const int margin = 12;
    QImage image(x1 - x0 + 2 * margin, y1 - y0 + 2 * margin, QImage::Format_RGB32);
    image.fill(0xffffffffu);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t c = f->at(x, y);
        const int light = int(std::min({c >> 16 & 0xff, c >> 8 & 0xff, c & 0xff}));
        const int v = 255 - std::clamp((light - 60) * 255 / 180, 0, 255);
        image.setPixel(x - x0 + margin, y - y0 + margin, qRgb(v, v, v));
      }
    if (s == 1) image = image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::string file = home_ + "/status.png";
    if (!image.save(QString::fromStdString(file))) return "(not saved)";
    std::string text = session_.run({KV_APP_PATH, "--ocr-test", file}, 60).out;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
  }
  // Waits until the status reads `rows` captured.
  ::testing::AssertionResult captured(uint32_t rows) {
    const std::string want = scroll_status_text(ScrollFrameOutcome::Appended, rows);
    std::string last;
    if (WaylandSession::wait_until([&] { return (last = status()) == want; }, 30)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the status reads \"" << last << "\", not \"" << want
                                         << "\"; the page shows " << shown_offset() << " at the top";
  }

  // Clicks a button of the control panel: they sit at its right end (Done
  // 10 points from the edge, Cancel 4 points before it, 70 points wide).
  void click_from_right(int from_right) {
    const auto panel = controls();
    ASSERT_TRUE(panel);
    const auto& o = session_.output(place_.output);
    const double x = o.x + points(uint32_t((*panel)[0] + (*panel)[2])) - from_right;
    const double y = o.y + points(uint32_t((*panel)[1])) + 22;
    session_.pointer().move_to(x, y);
    session_.pointer().click();
  }
  void click_done() { click_from_right(10 + 35); }
  void click_cancel() { click_from_right(10 + 70 + 4 + 35); }
  // The border and the control panel have gone: the output shows the page
  // window on the wallpaper around it, nothing else.
  ::testing::AssertionResult panels_gone() {
    if (WaylandSession::wait_until([&] {
          const auto f = session_.grab(place_.output);
          if (!f || controls(f)) return false;
          // No red line 3 points left or right of the area.
          const int y = area_y() + 100;
          return f->at(area_x() - 3 * place_.scale, y) != kBorderRed &&
                 f->at(area_x() + int(sp::kWidth) - 1 + 3 * place_.scale, y) != kBorderRed;
        }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the border or the control panel is still on the screen";
  }

  // The page moved by `notches` (down when positive), as far as it goes.
  void moved(int notches) {
    const int64_t to = int64_t(offset_) + int64_t(notches) * notch_;
    offset_ = uint32_t(std::clamp<int64_t>(to, 0, page_rows_ - sp::kViewportRows));
    furthest_ = std::max(furthest_, offset_);
  }
  // Whether an output shows `png`'s pixels 8 to 40 across and down one for
  // one somewhere: a pin shows its image so, inside its border.
  bool shows_image(const testing::Decoded& png) {
    auto at = [&](int x, int y) {
      const uint8_t* p = png.bgra.data() + (size_t(y) * png.width + size_t(x)) * 4;
      return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    for (size_t i = 0; i < session_.output_count(); ++i) {
      const std::optional<Frame> f = session_.grab(i);
      if (!f) continue;
      for (int y = 0; y + 40 <= f->height; ++y)
        for (int x = 0; x + 40 <= f->width; ++x) {
          if (f->at(x, y) != at(8, 8)) continue;
          bool all = true;
          for (int dy = 0; dy < 32 && all; ++dy)
            for (int dx = 0; dx < 32 && all; ++dx) all = f->at(x + dx, y + dy) == at(8 + dx, 8 + dy);
          if (all) return true;
        }
    }
    return false;
  }

  // Turns the wheel over the page a notch at a time, each notch shown
  // before the next, or (`fast`) all at once; the page shows where it went.
  ::testing::AssertionResult scroll(int notches, bool fast = false) {
    session_.pointer().move_to(place_.x + points(sp::kWidth) / 2, place_.y + points(sp::kWindowRows) / 2);
    if (fast) {
      session_.pointer().scroll(notches);
      moved(notches);
      return page_shows(offset_);
    }
    for (int i = 0; i < std::abs(notches); ++i) {
      session_.pointer().scroll(notches > 0 ? 1 : -1);
      moved(notches > 0 ? 1 : -1);
      if (auto shown = page_shows(offset_); !shown) return shown;
    }
    return ::testing::AssertionSuccess();
  }

  PagePlace place_{};
  // The page: rows a notch, its pixels and rows; where its view is and the
  // furthest it has been.
  uint32_t notch_ = sp::kNotchRows;
  uint32_t (*page_pixel_)(uint32_t, uint32_t) = sp::page_pixel;
  uint32_t page_rows_ = sp::kPageRows;
  uint32_t offset_ = 0, furthest_ = 0;
};

// Done copies the page's rows seen, each once, with its header and footer
// once, at scale 2 and at scale 1; the wheel over the area scrolled the
// page beneath the border, slowly and fast, and a click there reached it.
TEST_F(WaylandScrollCapture, DoneCopiesThePageRowsSeenEachOnce) {
  const PagePlace places[] = {{1, 1, 960 + 300, 150}, {0, 2, 200, 100}};
  for (const PagePlace& place : places) {
    SCOPED_TRACE("scale " + std::to_string(place.scale));
    // Both scales give the same device pixels: the clipboard is emptied
    // first.
    ASSERT_EQ(session_.run({"/usr/bin/wl-copy", "--clear"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(place_page(place));
    ASSERT_NO_FATAL_FAILURE(start_capture());
    ASSERT_TRUE(captured(sp::kWindowRows));
    // The red line 3 points outside the area, 1.5 points clear of it.
    {
      const auto f = session_.grab(place.output);
      ASSERT_TRUE(f);
      EXPECT_EQ(f->at(area_x() - 3 * place.scale, area_y() + 100), kBorderRed) << "the red line left of the area";
      EXPECT_EQ(f->at(area_x() + int(sp::kWidth) - 1 + 3 * place.scale, area_y() + 100), kBorderRed)
          << "the red line right of the area";
    }

    // Down a notch at a time (1, 3, 2), back up 2 (nothing new), a click on
    // the page (a notch down), then fast: 5 and 4 notches at once.
    for (int notches : {1, 3, 2, -2}) {
      ASSERT_TRUE(scroll(notches));
      ASSERT_TRUE(captured(sp::kWindowRows + furthest_)) << "after " << notches << " notches";
    }
    session_.pointer().click();
    moved(1);
    ASSERT_TRUE(page_shows(offset_)) << "the click reached the page through the border";
    ASSERT_TRUE(captured(sp::kWindowRows + furthest_));
    ASSERT_TRUE(scroll(5, true));
    ASSERT_TRUE(scroll(4, true));
    ASSERT_TRUE(captured(sp::kWindowRows + furthest_));

    click_done();
    ASSERT_TRUE(panels_gone());
    const std::optional<testing::Decoded> png = copied_image();
    ASSERT_TRUE(png) << log();
    // A pin of the capture, showing the image one for one.
    EXPECT_TRUE(WaylandSession::wait_until([&] { return shows_image(*png); })) << "no pin of the capture";
    const uint32_t last = furthest_ + sp::kViewportRows - 1;
    ASSERT_EQ(png->width, sp::kWidth);
    ASSERT_EQ(png->height, sp::kHeaderRows + last + 1 + sp::kFooterRows);
    EXPECT_TRUE(png->bgra == sp::expected_capture(last)) << "the header once, page rows 0 to " << last << ", the footer once";
    EXPECT_TRUE(alive_and_answering());
  }
}

// Cancel copies nothing and leaves no border or panel; the shortcut during
// a capture finishes it (it starts no new one) and copies what was seen.
TEST_F(WaylandScrollCapture, CancelCopiesNothingAndTheShortcutFinishes) {
  ASSERT_EQ(session_.run({"/usr/bin/wl-copy", "--clear"}).status, 0);
  ASSERT_NO_FATAL_FAILURE(place_page({0, 2, 150, 80}));
  ASSERT_NO_FATAL_FAILURE(start_capture());
  ASSERT_TRUE(captured(sp::kWindowRows));
  ASSERT_TRUE(scroll(3));
  ASSERT_TRUE(captured(sp::kWindowRows + 3 * sp::kNotchRows));
  click_cancel();
  ASSERT_TRUE(panels_gone());
  EXPECT_TRUE(alive_and_answering());
  EXPECT_FALSE(session_.clipboard("image/png")) << "nothing copied";

  // The page goes on from where it is: its rows from there on.
  ASSERT_NO_FATAL_FAILURE(start_capture());
  ASSERT_TRUE(captured(sp::kWindowRows));
  ASSERT_TRUE(scroll(2));
  ASSERT_TRUE(captured(sp::kWindowRows + 2 * sp::kNotchRows));
  const std::vector<uint32_t> before = corners();
  press_shortcut();
  ASSERT_TRUE(panels_gone());
  const std::optional<testing::Decoded> png = copied_image();
  ASSERT_TRUE(png) << log();
  // (The pin of the capture comes on the first output.)
  EXPECT_EQ(corners()[1], before[1]) << "the shortcut finished the capture and started none";
  const uint32_t first = 3 * sp::kNotchRows, last = 5 * sp::kNotchRows + sp::kViewportRows - 1;
  const std::vector<uint8_t> all = sp::expected_capture(last);
  // The header, page rows `first` to `last`, the footer.
  std::vector<uint8_t> want(all.begin(), all.begin() + sp::kHeaderRows * sp::kWidth * 4);
  want.insert(want.end(), all.begin() + (sp::kHeaderRows + first) * sp::kWidth * 4, all.end());
  ASSERT_EQ(png->height, sp::kWindowRows + 2 * sp::kNotchRows);
  EXPECT_TRUE(png->bgra == want) << "the header once, page rows " << first << " to " << last << ", the footer once";
  EXPECT_TRUE(alive_and_answering());
}

// The long document (numbered lines, repeated separators, a block of three
// lines repeated the same each time) at the speeds people scroll, slowly
// and in bursts the page draws as it can, down, back up and down again:
// every row reached is in the image once, at scale 2 and 1.
TEST_F(WaylandScrollCapture, EveryDocumentRowReachedIsCapturedOnce) {
  const PagePlace places[] = {{0, 2, 300, 60}, {1, 1, 960 + 700, 200}};
  for (const PagePlace& place : places) {
    SCOPED_TRACE("scale " + std::to_string(place.scale));
    ASSERT_EQ(session_.run({"/usr/bin/wl-copy", "--clear"}).status, 0);
    ASSERT_NO_FATAL_FAILURE(place_page(place, 37));
    ASSERT_NO_FATAL_FAILURE(start_capture());
    ASSERT_TRUE(captured(sp::kWindowRows));
    ASSERT_TRUE(scroll(6));
    // Bursts of notches faster than any frame, each taken in before the
    // next (a burst of 9, 333 rows, is a flick too fast to follow over
    // this document).
    for (int burst : {4, 4, -3, 4, 4, 4}) {
      ASSERT_TRUE(scroll(burst, true));
      ASSERT_TRUE(captured(sp::kWindowRows + furthest_)) << "after a burst of " << burst;
    }
    ASSERT_TRUE(scroll(4));
    ASSERT_TRUE(captured(sp::kWindowRows + furthest_));
    click_done();
    ASSERT_TRUE(panels_gone());
    const std::optional<testing::Decoded> png = copied_image();
    ASSERT_TRUE(png) << log();
    const uint32_t last = furthest_ + sp::kViewportRows - 1;
    ASSERT_EQ(png->height, sp::kHeaderRows + last + 1 + sp::kFooterRows);
    EXPECT_TRUE(png->bgra == sp::expected_capture(last, sp::document_pixel))
        << "the header once, document rows 0 to " << last << ", the footer once";
  }
  EXPECT_TRUE(alive_and_answering());
}

}  // namespace
}  // namespace kv
