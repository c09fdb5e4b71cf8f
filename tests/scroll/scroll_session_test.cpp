// A scrolling capture over fakes of the platform: its windows, the frames
// it asks for and stitches, the label, and how it ends.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/service.h"
#include "output/image_codec.h"
#include "platform/area_changes.h"
#include "platform/screen_settle.h"
#include "platform/screenshot.h"
#include "scroll/scroll_session.h"
#include "scroll/scroll_status_text.h"
#include "support/fake_capture.h"
#include "support/fake_platform.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

using testing::FakePanel;

// A page of distinct textured rows seen through a window with a header of
// 5 rows and a footer of 3 that never move: the frame with page row `top`
// just under the header. Width `w`, `h` rows in all.
uint32_t page_pixel(uint32_t x, uint32_t row) { return 0xff000000u | (testing::noise(x, row) & 0xffffff); }
uint32_t header_pixel(uint32_t x, uint32_t row) { return 0xff000000u | (testing::noise(x, row, 7) & 0xffffff); }
uint32_t footer_pixel(uint32_t x, uint32_t row) { return 0xff000000u | (testing::noise(x, row, 9) & 0xffffff); }
constexpr uint32_t kHeader = 5, kFooter = 3;

ImageRef window_frame(uint32_t top, uint32_t w = 64, uint32_t h = 100) {
  return testing::make_image(w, h, [&](uint32_t x, uint32_t y) {
    if (y < kHeader) return header_pixel(x, y);
    if (y >= h - kFooter) return footer_pixel(x, y - (h - kFooter));
    return page_pixel(x, top + (y - kHeader));
  });
}

// What the finished capture must hold: the header once, page rows 0 to
// `last`, the footer once.
std::vector<uint8_t> expected_capture(uint32_t last, uint32_t w = 64) {
  std::vector<uint8_t> out;
  auto add_row = [&](const std::function<uint32_t(uint32_t)>& px) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = px(x);
      out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(v >> 24)});
    }
  };
  for (uint32_t y = 0; y < kHeader; ++y) add_row([&](uint32_t x) { return header_pixel(x, y); });
  for (uint32_t r = 0; r <= last; ++r) add_row([&](uint32_t x) { return page_pixel(x, r); });
  for (uint32_t y = 0; y < kFooter; ++y) add_row([&](uint32_t x) { return footer_pixel(x, y); });
  return out;
}

class ScrollSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One 1440 x 900 display at scale 2 with a 25-point bar at the top.
    p.screens.list = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}, 2}};
    p.screens.mouse = {700, 400};
  }
  void TearDown() override {
    take_scroll_session();
    p.timers.advance(60);
    p.dispatch.drain_main();
    hide_toast();
  }

  FakePanel& border() { return *p.panels.made.at(0); }
  FakePanel& controls() { return *p.panels.made.at(1); }
  std::string label() { return controls().label_texts.at(0); }
  std::string toast() {
    const std::string* t = current_toast_message();
    return t ? *t : std::string();
  }
  // Answers the one frame request outstanding with `image`.
  void deliver(ImageRef image) {
    auto requests = screenshots.take();
    ASSERT_EQ(requests.size(), 1u);
    requests[0].completion(std::move(image));
    p.dispatch.drain_main();
  }
  void tick() { p.timers.advance(kScrollFrameInterval); }

  testing::FakePlatform p;
  testing::FakeScreenshotService screenshots;
  Service<ScreenshotService>::Scoped screenshots_installed{&screenshots};
};

TEST_F(ScrollSessionTest, StartShowsTheBorderAndThePanelAndAsksForTheFirstFrameAtOnce) {
  start_scroll_capture({100, 200, 400, 300}, 2);
  ASSERT_TRUE(scroll_session_exists());
  ASSERT_EQ(p.panels.made.size(), 2u);

  const PanelDescription& b = border().description;
  EXPECT_EQ(b.role, PanelRole::ScrollBorder);
  EXPECT_EQ(b.frame, (Rect{96, 396, 408, 308}));
  EXPECT_EQ(b.level, kLevelStatus);
  EXPECT_TRUE(b.passes_input_through) << "clicks and the wheel reach the content";
  EXPECT_EQ(b.keyboard, PanelKeyboard::Never);
  EXPECT_EQ(std::get<OutlineBackground>(b.background), (OutlineBackground{0xFF3B30, 2.5, 3}));
  EXPECT_TRUE(border().visible);

  // The label is as wide as the widest text it can show: 30 characters
  // ("Too fast. Scroll back up a bit"), 7 points each for the fake; the
  // buttons and the panel make room for it.
  const PanelDescription& d = controls().description;
  EXPECT_EQ(d.role, PanelRole::ScrollControls);
  EXPECT_EQ(d.frame, (Rect{110, 344, 380, 44}));
  EXPECT_EQ(d.level, kLevelStatus + 1);
  EXPECT_EQ(d.keyboard, PanelKeyboard::OnlyIfNeeded);
  ASSERT_EQ(d.labels.size(), 1u);
  EXPECT_EQ(d.labels[0].frame, (Rect{14, 13, 210, 18}));
  ASSERT_EQ(d.buttons.size(), 2u);
  EXPECT_EQ(d.buttons[0].title, "Cancel");
  EXPECT_EQ(d.buttons[0].frame, (Rect{226, 8, 70, 28}));
  EXPECT_FALSE(d.buttons[0].is_default);
  EXPECT_EQ(d.buttons[1].title, "Done");
  EXPECT_EQ(d.buttons[1].frame, (Rect{300, 8, 70, 28}));
  EXPECT_TRUE(d.buttons[1].is_default) << "Return presses Done";
  EXPECT_TRUE(controls().visible);
  EXPECT_FALSE(controls().key) << "shown without taking the keyboard";
  EXPECT_EQ(label(), "Scroll down slowly");

  auto requests = screenshots.take();
  ASSERT_EQ(requests.size(), 1u) << "the first frame does not wait for the timer";
  EXPECT_EQ(requests[0].rect, (Rect{100, 200, 400, 300}));

  // A second start while one runs changes nothing.
  start_scroll_capture({0, 0, 50, 50}, 1);
  EXPECT_EQ(p.panels.made.size(), 2u);
  EXPECT_TRUE(screenshots.take().empty());
}

TEST_F(ScrollSessionTest, OneFrameInFlightAtATimeAndTheLabelFollowsTheOutcome) {
  start_scroll_capture({100, 200, 400, 300}, 2);
  tick();
  tick();
  EXPECT_EQ(screenshots.requests.size(), 1u) << "ticks while a frame is in flight ask for nothing";
  // 300 points at scale 2.
  deliver(window_frame(0, 800, 600));
  EXPECT_EQ(label(), "600 px captured");
  EXPECT_TRUE(screenshots.take().empty());

  tick();
  deliver(window_frame(40, 800, 600));
  EXPECT_EQ(label(), "640 px captured");

  // A failed capture keeps the text; the next tick asks again.
  tick();
  deliver(nullptr);
  EXPECT_EQ(label(), "640 px captured");
  tick();
  // A frame of another size is refused; the count stays.
  deliver(window_frame(80, 800, 598));
  EXPECT_EQ(label(), "640 px captured");
  tick();
  // Far beyond the last frame: no overlap to match.
  deliver(window_frame(2000, 800, 600));
  EXPECT_EQ(label(), "Too fast. Scroll back up a bit");
  tick();
  deliver(window_frame(100, 800, 600));
  EXPECT_EQ(label(), "700 px captured");
}

TEST_F(ScrollSessionTest, AFrameThatNeverComesIsGivenUpAndItsLateDeliveryDropped) {
  start_scroll_capture({100, 200, 400, 300}, 2);
  auto lost = screenshots.take();
  ASSERT_EQ(lost.size(), 1u);
  p.timers.advance(kScrollFrameTimeLimit - 0.1);
  EXPECT_TRUE(screenshots.take().empty()) << "still waiting";
  p.timers.advance(0.25);
  auto again = screenshots.take();
  ASSERT_EQ(again.size(), 1u) << "given up: the next tick asks again";

  lost[0].completion(window_frame(0, 800, 600));
  p.dispatch.drain_main();
  EXPECT_EQ(label(), "Scroll down slowly") << "the late frame of the older request is dropped";
  tick();
  EXPECT_TRUE(screenshots.take().empty()) << "the newer request is still in flight";

  again[0].completion(window_frame(0, 800, 600));
  p.dispatch.drain_main();
  EXPECT_EQ(label(), "600 px captured");
  tick();
  EXPECT_EQ(screenshots.take().size(), 1u);
}

TEST_F(ScrollSessionTest, CancelClosesBothWindowsFromItsButtonAndLeavesNothing) {
  start_scroll_capture({100, 200, 32, 50}, 2);
  deliver(window_frame(0));
  tick();
  auto in_flight = screenshots.take();
  ASSERT_EQ(in_flight.size(), 1u);

  ASSERT_TRUE(controls().click("Cancel"));
  EXPECT_FALSE(scroll_session_exists());
  for (FakePanel* panel : {&border(), &controls()}) {
    EXPECT_FALSE(panel->visible);
    EXPECT_TRUE(panel->dropped);
  }
  // The late frame finds no session; the timer is stopped.
  in_flight[0].completion(window_frame(10));
  p.dispatch.drain_main();
  p.timers.advance(1);
  EXPECT_TRUE(screenshots.take().empty());
  EXPECT_TRUE(p.pasteboard.pngs.empty());
  EXPECT_EQ(toast(), "");
}

TEST_F(ScrollSessionTest, DoneCopiesTheHeaderThePageRowsSeenAndTheFooterOnce) {
  // 64 x 100 pixels at scale 2.
  start_scroll_capture({100, 200, 32, 50}, 2);
  deliver(window_frame(0));
  EXPECT_EQ(label(), "100 px captured");
  // Down by 10, then 15 more; back up 10 (nothing new); down to 40; a
  // jump too far for the frames to overlap, then back.
  const struct {
    uint32_t top;
    const char* label;
  } steps[] = {
      {10, "110 px captured"},
      {25, "125 px captured"},
      {15, "125 px captured"},
      {40, "140 px captured"},
      {300, "Too fast. Scroll back up a bit"},
      {40, "140 px captured"},
  };
  for (const auto& s : steps) {
    tick();
    deliver(window_frame(s.top));
    EXPECT_EQ(label(), s.label) << "page row " << s.top << " at the top";
  }
  tick();
  auto in_flight = screenshots.take();

  ASSERT_TRUE(controls().click("Done"));
  EXPECT_FALSE(scroll_session_exists());
  EXPECT_TRUE(border().dropped && !border().visible);
  EXPECT_TRUE(controls().dropped && !controls().visible);
  ASSERT_EQ(p.pasteboard.pngs.size(), 1u);
  const std::optional<testing::Decoded> png = testing::decode_png(p.pasteboard.pngs[0]);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 64u);
  // The last frame shows page rows 40 to 131.
  ASSERT_EQ(png->height, kHeader + 132 + kFooter);
  EXPECT_TRUE(png->bgra == expected_capture(131)) << "header, page rows 0 to 131, footer";
  EXPECT_EQ(toast(), kScrollCopiedMessage);
  // Pinned at the session's scale: 32 x 70 points, centred on the visible
  // frame, its top 7.5 % of the visible height below the visible top.
  ASSERT_EQ(p.panels.made.size(), 4u) << "border, controls, pin, toast";
  const FakePanel& pin = *p.panels.made[2];
  EXPECT_EQ(pin.description.role, PanelRole::Pin);
  EXPECT_EQ(pin.description.frame, (Rect{704, 875 - 70 - 65.625, 32, 70}));
  EXPECT_TRUE(pin.visible);

  in_flight[0].completion(window_frame(60));
  p.dispatch.drain_main();
  EXPECT_EQ(p.pasteboard.pngs.size(), 1u) << "a frame after the end is dropped";
}

TEST_F(ScrollSessionTest, FinishingWithoutAFrameOrASessionShowsNothing) {
  finish_scroll_capture();
  EXPECT_EQ(toast(), "");

  start_scroll_capture({100, 200, 32, 50}, 2);
  auto first = screenshots.take();
  finish_scroll_capture();
  EXPECT_FALSE(scroll_session_exists());
  EXPECT_TRUE(controls().dropped);
  first[0].completion(window_frame(0));
  p.dispatch.drain_main();
  EXPECT_TRUE(p.pasteboard.pngs.empty());
  EXPECT_EQ(toast(), "");
}

TEST_F(ScrollSessionTest, AFailedCopyIsNotToldAsACopy) {
  p.pasteboard.refuse = true;
  start_scroll_capture({100, 200, 32, 50}, 2);
  deliver(window_frame(0));
  finish_scroll_capture();
  EXPECT_EQ(toast(), kScrollNotCopiedMessage);
  ASSERT_GE(p.panels.made.size(), 3u);
  EXPECT_EQ(p.panels.made[2]->description.role, PanelRole::Pin) << "pinned all the same";
  EXPECT_FALSE(scroll_session_exists());
}

// Holds each wait until the test lets it end.
struct FakeScreenSettle : ScreenSettle {
  void after_area_redrawn(Rect area, std::function<void()> fn) override { waits.push_back({area, std::move(fn)}); }
  std::vector<std::pair<Rect, std::function<void()>>> waits;
};

TEST_F(ScrollSessionTest, TheFirstFrameWaitsUntilTheAreaIsDrawnAgain) {
  FakeScreenSettle settle;
  Service<ScreenSettle>::Scoped settle_installed{&settle};
  start_scroll_capture({100, 200, 400, 300}, 2);
  ASSERT_EQ(settle.waits.size(), 1u);
  EXPECT_EQ(settle.waits[0].first, (Rect{100, 200, 400, 300}));
  tick();
  tick();
  EXPECT_TRUE(screenshots.take().empty()) << "nothing is captured while the overlay may still show";
  settle.waits[0].second();
  deliver(window_frame(0, 800, 600));
  EXPECT_EQ(label(), "600 px captured");

  // A wait that ends after its session: the next session is not hurried.
  cancel_scroll_capture();
  start_scroll_capture({100, 200, 400, 300}, 2);
  ASSERT_EQ(settle.waits.size(), 2u);
  settle.waits[0].second();
  tick();
  EXPECT_TRUE(screenshots.take().empty());
  settle.waits[1].second();
  EXPECT_EQ(screenshots.take().size(), 1u);
}

// Reports of drawing in the area, sent when the test says so.
struct FakeAreaChanges : AreaChanges {
  struct Watch : AreaWatch {
    FakeAreaChanges* owner;
    explicit Watch(FakeAreaChanges* o) : owner(o) {}
    ~Watch() override { owner->watching = false; }
    void rearm() override { ++owner->rearms; }
  };
  std::unique_ptr<AreaWatch> watch_area(Rect area, std::function<void()> fn) override {
    watched = area;
    changed = std::move(fn);
    watching = true;
    return std::make_unique<Watch>(this);
  }
  void change() { changed(); }
  Rect watched;
  std::function<void()> changed;
  bool watching = false;
  int rearms = 0;
};

TEST_F(ScrollSessionTest, WithReportsOfDrawingAFrameIsTakenOnEachChangeAndNoneWhileNothingChanges) {
  FakeAreaChanges changes;
  Service<AreaChanges>::Scoped changes_installed{&changes};
  start_scroll_capture({100, 200, 32, 50}, 2);
  ASSERT_TRUE(changes.watching);
  EXPECT_EQ(changes.watched, (Rect{100, 200, 32, 50}));
  EXPECT_EQ(changes.rearms, 1) << "armed again before the first frame";
  deliver(window_frame(0));

  // Nothing drawn: the ticks take no frame.
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_TRUE(screenshots.take().empty());

  // A change: a frame at once, the watch armed before it.
  changes.change();
  EXPECT_EQ(changes.rearms, 2);
  // Changes while it is on its way (the capture takes its time): one more
  // frame, right after it.
  changes.change();
  changes.change();
  p.timers.advance(kScrollFrameMinGap);
  deliver(window_frame(10));
  EXPECT_EQ(label(), "110 px captured");
  deliver(window_frame(20));
  EXPECT_EQ(label(), "120 px captured");
  EXPECT_EQ(changes.rearms, 3);

  // A change sooner than the shortest gap after the last request: the
  // frame waits for the gap.
  p.timers.advance(kScrollFrameMinGap / 4);
  changes.change();
  changes.change();
  EXPECT_TRUE(screenshots.take().empty());
  p.timers.advance(kScrollFrameMinGap);
  deliver(window_frame(30));
  EXPECT_EQ(label(), "130 px captured");

  // A failed capture is tried again on the next tick.
  p.timers.advance(1);
  changes.change();
  deliver(nullptr);
  EXPECT_TRUE(screenshots.take().empty());
  tick();
  deliver(window_frame(40));
  EXPECT_EQ(label(), "140 px captured");

  // A frame that joins nowhere: the ticks take frames until one joins,
  // whether or not drawing is reported.
  p.timers.advance(1);
  changes.change();
  deliver(window_frame(400));
  EXPECT_EQ(label(), scroll_status_text(ScrollFrameOutcome::TooFast, 0));
  for (uint32_t offset : {400u, 60u}) {
    EXPECT_TRUE(screenshots.take().empty());
    tick();
    deliver(window_frame(offset));
  }
  EXPECT_EQ(label(), "160 px captured");
  tick();
  EXPECT_TRUE(screenshots.take().empty()) << "joined again: no frames while nothing changes";

  // The watch ends with the session; a report after it changes nothing.
  ASSERT_TRUE(controls().click("Done"));
  EXPECT_FALSE(changes.watching);
  changes.change();
  tick();
  EXPECT_TRUE(screenshots.take().empty());
  EXPECT_EQ(p.pasteboard.pngs.size(), 1u);
}

TEST_F(ScrollSessionTest, AnAreaFillingItsScreenGetsThePanelOnAnotherOrSaysWhatThePanelHolds) {
  // The whole first display (1440 x 900 points at scale 2), with a second
  // display to its right: the panel goes there, and the frames cover the
  // whole area.
  p.screens.list = {{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 2}, {{1440, 0, 1920, 1080}, {1440, 0, 1920, 1050}, 1}};
  start_scroll_capture({0, 0, 1440, 900}, 2);
  const Rect panel = controls().description.frame;
  EXPECT_EQ(panel, (Rect{1440 + (1920 - 380) / 2.0, 12, 380, 44}));
  deliver(window_frame(0, 640, 1800));
  EXPECT_EQ(label(), "1,800 px captured");
  cancel_scroll_capture();

  // Alone: the panel holds the top of the area, and says so until rows
  // are added.
  p.screens.list.resize(1);
  start_scroll_capture({0, 0, 1440, 900}, 2);
  FakePanel& second = *p.panels.made.at(3);
  auto label = [&] { return second.label_texts.at(0); };
  EXPECT_EQ(second.description.frame.y, 900 - 44);
  EXPECT_EQ(label(), "Top 112 px hold the panel");
  auto requests = screenshots.take();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rect, (Rect{0, 56, 1440, 844})) << "the frames leave the strip out";
  requests[0].completion(window_frame(0, 640, 1688));
  p.dispatch.drain_main();
  EXPECT_EQ(label(), "Top 112 px hold the panel");
  tick();
  deliver(window_frame(30, 640, 1688));
  EXPECT_EQ(label(), "1,718 px captured");
}

}  // namespace
}  // namespace kv
