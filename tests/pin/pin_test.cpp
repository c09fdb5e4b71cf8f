// Pins over fake panels, menus, clipboard and save dialog: the registry,
// the window a pin asks for, and everything the user does to a pin.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "output/image_codec.h"
#include "pin/pin.h"
#include "pin/pin_testing.h"
#include "pin/pin_view.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"
#include "ui/texts.h"
#include "ui/toast.h"

namespace kv {
namespace {

using namespace kv::testing;
namespace fs = std::filesystem;

// Each test starts with an empty pin registry, settings whose save_dir is a Shots folder under the
// temporary home, one 1920 x 1080 screen at scale 1, and the pointer far outside every pin.
class Pins : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Resetting the registry here is what lets each test expect the first pin id to be 1.
    reset_pins_for_testing();
    Settings s = default_settings();
    s.save_dir = home_ + "/Shots";
    set_settings_for_testing(s);
    // The folder must exist for saves into Shots to succeed; the failing save case relies on a
    // sibling folder that is never made.
    fs::create_directories(home_ + "/Shots");
    p.screens.list = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1}};
    // Zoom and Actual Size react to where the pointer is, so tests that want it over a pin move it
    // there explicitly.
    p.screens.mouse = {5000, 5000};  // away from every pin
  }
  void TearDown() override {
    // The toast is hidden so a message cannot carry over into the next test. Pins are dropped
    // here, before the members (including p) are destroyed after TearDown returns.
    hide_toast();
    reset_pins_for_testing();
    TempHome::TearDown();
  }

  // Every pin window made so far, open or closed, in order.
  std::vector<FakePanel*> pin_panels() {
    // The fake records every panel it made, dropped ones included, so index i is the i-th pin
    // window ever created, not the i-th open one.
    std::vector<FakePanel*> out;
    for (auto& panel : p.panels.made)
      if (panel->description.role == PanelRole::Pin) out.push_back(panel.get());
    return out;
  }
  // at() throws std::out_of_range when fewer than i + 1 pin windows were made.
  FakePanel* pin_panel(size_t i) { return pin_panels().at(i); }
  // This cast assumes the content of a pin panel is a KestrovinPinView, which the tests below rely
  // on throughout.
  KestrovinPinView& view_of(FakePanel* panel) { return static_cast<KestrovinPinView&>(*panel->description.content); }
  // Makes a pin and answers its window.
  FakePanel* pin(ImageRef image, Rect frame, double scale = 1) {
    create_pin(std::move(image), frame, scale);
    // The window just made is the newest pin panel.
    return pin_panels().back();
  }
  std::string toast() {
    // Null when no toast is showing, which this helper reports as an empty string.
    const std::string* m = current_toast_message();
    return m ? *m : "";
  }

  FakePlatform p;
  ImageRef image = make_image(40, 30, busy_pixel);
};

TEST_F(Pins, IdsStartAtOneAndAreNeverReused) {
  create_pin(image, {0, 0, 40, 30}, 1);
  create_pin(image, {0, 0, 40, 30}, 1);
  // Ids count up from 1 and increase with each creation.
  EXPECT_EQ(open_pin_ids(), (std::vector<uint64_t>{1, 2}));
  close_pin(1);
  create_pin(image, {0, 0, 40, 30}, 1);
  EXPECT_EQ(open_pin_ids(), (std::vector<uint64_t>{2, 3}));
  // Panel index 2 is the third window ever made, even though only two pins are open.
  EXPECT_EQ(view_of(pin_panel(2)).pin_id(), 3u);
}

TEST_F(Pins, ClosingKeepsTheOthersInOrderAndAnUnknownIdChangesNothing) {
  for (int i = 0; i < 3; ++i) create_pin(image, {0, 0, 40, 30}, 1);
  close_pin(2);
  // Closing id 2 leaves 1 and 3 in creation order; panel index 1 is the window of id 2.
  EXPECT_EQ(open_pin_ids(), (std::vector<uint64_t>{1, 3}));
  EXPECT_TRUE(pin_panel(1)->dropped);
  EXPECT_FALSE(pin_panel(1)->visible);
  EXPECT_FALSE(pin_panel(0)->dropped);
  EXPECT_FALSE(pin_panel(2)->dropped);

  // Closing an id twice, or one never issued, neither throws nor touches the remaining windows.
  close_pin(2);  // already closed
  close_pin(7);  // never open
  EXPECT_EQ(open_pin_ids(), (std::vector<uint64_t>{1, 3}));
  EXPECT_TRUE(pin_panel(0)->visible);
  EXPECT_TRUE(pin_panel(2)->visible);
}

TEST_F(Pins, APinFloatsOnEveryWorkspaceShowingItsOneImage) {
  FakePanel* w = pin(image, {100.5, 200, 40, 30}, 2);
  const PanelDescription& d = w->description;
  // The frame is used exactly as given, fractional x included.
  EXPECT_EQ(d.frame, (Rect{100.5, 200, 40, 30}));
  EXPECT_EQ(d.level, kLevelFloating);
  EXPECT_EQ(d.keyboard, PanelKeyboard::WhenTaken);
  EXPECT_TRUE(d.shadow);
  EXPECT_TRUE(d.on_every_workspace);
  EXPECT_FALSE(d.passes_input_through);
  EXPECT_EQ(d.border, (PanelBorder{1, 1, 0.25}));
  const auto* background = std::get_if<ImageBackground>(&d.background);
  ASSERT_NE(background, nullptr);
  // The image itself, not a copy, for the window and the view.
  EXPECT_EQ(background->image, image);
  EXPECT_EQ(background->scale, 2);
  EXPECT_EQ(view_of(w).image(), image);
  EXPECT_EQ(view_of(w).scale(), 2);
  EXPECT_TRUE(w->visible);
  EXPECT_TRUE(w->key) << "the new pin takes the keyboard";
}

TEST_F(Pins, CreationGuards) {
  // A null image creates neither a registry entry nor a window.
  create_pin(nullptr, {0, 0, 10, 10}, 1);
  EXPECT_TRUE(open_pin_ids().empty());
  EXPECT_TRUE(pin_panels().empty());

  // A frame no window can have is bounded, keeping its top edge.
  FakePanel* tall = pin(make_image(10, 4000, busy_pixel), {0, 0, 100, 40000}, 1);
  // The requested 100 x 40000 is cut to 16000 tall, and the width becomes 40 so it keeps the
  // image's 10 : 4000 shape. The top edge stays at 0 + 40000 = 24000 + 16000, so y counts upwards
  // here.
  EXPECT_EQ(tall->description.frame, (Rect{0, 24000, 40, 16000}));
  // A scale that is no scale counts as 1.
  for (double scale : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_EQ(view_of(pin(image, {0, 0, 40, 30}, scale)).scale(), 1);
}

TEST_F(Pins, KeysCloseCopySaveAndZoom) {
  struct Case {
    const char* name;
    KeyEvent key;
    bool equivalent;  // handled as a key equivalent
    // Unset flags default to false, so each row only names the effects it expects.
    bool closed = false, copied = false, saved = false, actual_size = false;
  };
  auto key = [](uint16_t code, std::string chars, uint64_t mods) {
    KeyEvent k;
    k.key_code = code;
    k.characters = chars;
    k.characters_ignoring_modifiers = chars;
    k.modifier_flags = mods;
    return k;
  };
  // This ctrl value includes Command, so Control-C reaches the key-equivalent path.
  const uint64_t cmd = kModifierCommand, ctrl = kModifierCommand | kModifierControl;
  Case cases[] = {
      {"Escape", key(kKeyEscape, "", 0), false, true},
      {"Command-W", key(13, "w", cmd), true, true},
      {"Control-C", key(8, "c", ctrl), true, false, true},
      {"Shift-Command-C", key(8, "C", cmd | kModifierShift), true, false, true},
      {"Command-S", key(1, "s", cmd), true, false, false, true},
      {"Command-0", key(29, "0", cmd), true, false, false, false, true},
      {"a plain c", key(8, "c", 0), false},
      {"Command-X", key(7, "x", cmd), false},
      {"Command with no character", key(kKeyOther, "", cmd), false},
      {"Command with a character of two bytes", key(kKeyOther, "\xc3\xa9", cmd), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.pasteboard.pngs.clear();
    p.save_panel.runs.clear();
    // 400 x 300 pixels at scale 2, squeezed into 100 x 100 points.
    FakePanel* w = pin(make_image(400, 300, busy_pixel), {0, 0, 100, 100}, 2);
    KestrovinPinView& view = view_of(w);
    // The window delivers a Command key to the key equivalents first, and
    // to key_down only when they pass.
    const bool handled = (c.key.modifier_flags & kModifierCommand) && view.perform_key_equivalent(c.key);
    EXPECT_EQ(handled, c.equivalent);
    if (!handled) view.key_down(c.key);
    EXPECT_EQ(w->dropped, c.closed);
    EXPECT_EQ(p.pasteboard.pngs.size(), c.copied ? 1u : 0u);
    EXPECT_EQ(p.save_panel.runs.size(), c.saved ? 1u : 0u);
    EXPECT_EQ(w->description.frame.width, c.actual_size ? 200 : 100);
    if (c.actual_size) EXPECT_EQ(w->description.frame.height, 150);
    // Closed pins are skipped, and the rest are closed, so each case starts with a single fresh
    // pin.
    if (!c.closed) close_pin(view.pin_id());
  }
}

TEST_F(Pins, CopyingPutsThePinsPixelsOnTheClipboard) {
  KestrovinPinView& view = view_of(pin(image, {0, 0, 40, 30}));
  view.copy_pin();
  ASSERT_EQ(p.pasteboard.pngs.size(), 1u);
  const auto decoded = decode_png(p.pasteboard.pngs[0]);
  ASSERT_TRUE(decoded);
  // The PNG is compared after premultiplying, so the pixels match the image's own BGRA bytes.
  EXPECT_EQ(premultiplied_bgra(*decoded), image_bgra(image));
  EXPECT_EQ(toast(), kCopiedToClipboardMessage);

  // A clipboard that refuses: no toast, and Command-C is still taken.
  hide_toast();
  p.pasteboard.refuse = true;
  KeyEvent k;
  // Only characters_ignoring_modifiers is set; the key code and other characters stay at their
  // defaults and still match Command-C.
  k.characters_ignoring_modifiers = "c";
  k.modifier_flags = kModifierCommand;
  EXPECT_TRUE(view.perform_key_equivalent(k));
  EXPECT_EQ(toast(), "");
}

TEST_F(Pins, SavingTellsHowItWentAndThePinStays) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>()> answer;
    std::string toast;
  } cases[] = {
      {"saved", [&] { return home_ + "/Shots/pinned.png"; }, "Saved pinned.png"},
      {"cancelled", [] { return std::nullopt; }, ""},
      {"failed", [&] { return home_ + "/missing/pinned.png"; }, "Couldn't save: "},
  };
  FakePanel* w = pin(image, {0, 0, 40, 30});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hide_toast();
    p.save_panel.answer = c.answer();
    view_of(w).save_pin();
    // starts_with("") is always true, so the next check is what proves that a cancel leaves no
    // toast at all.
    EXPECT_TRUE(toast().starts_with(c.toast)) << toast();
    EXPECT_EQ(toast().empty(), c.toast.empty());
    EXPECT_FALSE(w->dropped);
  }
  // Only the "saved" case wrote this file; the failed path was never created.
  const std::string written = read_file(home_ + "/Shots/pinned.png");
  const auto decoded = decode_png(written);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(premultiplied_bgra(*decoded), image_bgra(image));
}

TEST_F(Pins, TheContextMenuOffersCopySaveActualSizeAndClose) {
  FakePanel* w = pin(make_image(400, 300, busy_pixel), {0, 0, 100, 100}, 2);
  p.screens.mouse = {30, 40};
  view_of(w).right_mouse_down({});
  ASSERT_EQ(p.context_menus.pop_ups.size(), 1u);
  // The menu pops up at the pointer's screen position, taken from the fake screens.
  EXPECT_EQ(p.context_menus.pop_ups[0].location, (Point{30, 40})) << "at the pointer";
  const Menu& menu = *p.context_menus.pop_ups[0].menu;
  std::vector<std::string> titles, keys;
  for (const MenuItem& item : menu.items) {
    titles.push_back(item.title);
    keys.push_back(item.key_equivalent);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Copy", "Save\u2026", "Actual Size", "Close"}));
  // Close has no key equivalent, unlike the other three items.
  EXPECT_EQ(keys, (std::vector<std::string>{"c", "s", "0", ""}));

  ASSERT_TRUE(p.context_menus.choose("Copy"));
  EXPECT_EQ(p.pasteboard.pngs.size(), 1u);
  EXPECT_EQ(toast(), kCopiedToClipboardMessage);

  p.save_panel.answer = home_ + "/Shots/from menu.png";
  ASSERT_TRUE(p.context_menus.choose("Save\u2026"));
  EXPECT_EQ(toast(), "Saved from menu.png");
  EXPECT_TRUE(fs::exists(home_ + "/Shots/from menu.png"));

  // With the pointer outside the pin it grows around its centre.
  p.screens.mouse = {5000, 5000};
  ASSERT_TRUE(p.context_menus.choose("Actual Size"));
  // Actual Size turns 100 x 100 into 200 x 150 around the centre (50, 50): x = 50 - 100 = -50 and
  // y = 50 - 75 = -25.
  EXPECT_EQ(w->description.frame, (Rect{-50, -25, 200, 150}));

  ASSERT_TRUE(p.context_menus.choose("Close"));
  EXPECT_TRUE(w->dropped);
  EXPECT_TRUE(open_pin_ids().empty());

  // A menu still up after its pin closed does nothing.
  p.pasteboard.pngs.clear();
  // The menu item can still be chosen, but its action finds no pin and nothing reaches the
  // clipboard.
  ASSERT_TRUE(p.context_menus.choose("Copy"));
  EXPECT_TRUE(p.pasteboard.pngs.empty());
}

TEST_F(Pins, ADoubleClickClosesAndADragMoves) {
  FakePanel* w = pin(image, {100, 200, 40, 30});
  KestrovinPinView& view = view_of(w);
  // Where the pointer was at each event, in the view and on the screen.
  auto at = [](Point in_view, Point on_screen) {
    MouseEvent e;
    e.location = in_view;
    e.screen_location = on_screen;
    return e;
  };
  // The fake pointer is set elsewhere to show that dragging uses each event's screen location, not
  // the current pointer position.
  p.screens.mouse = {0, 0};  // the pointer has moved on since: the events tell
  view.mouse_down(at({10, 15}, {110, 215}));
  view.mouse_dragged(at({50, 25}, {150, 205}));
  view.mouse_dragged(at({10, 15}, {160, 100}));  // the window moved under the pointer
  // Only screen deltas count: (110, 215) to (160, 100) is (+50, -115), which moves the origin
  // (100, 200) to (150, 85), whatever the in-view locations were.
  EXPECT_EQ(w->description.frame, (Rect{150, 85, 40, 30}));
  view.mouse_up(at({10, 15}, {160, 100}));
  // After mouse_up, a drag event no longer moves the window.
  view.mouse_dragged(at({10, 15}, {0, 0}));  // no longer pressed
  EXPECT_EQ(w->description.frame, (Rect{150, 85, 40, 30}));
  EXPECT_FALSE(w->dropped);

  // Closed through the window manager.
  FakePanel* other = pin(image, {0, 0, 40, 30});
  view_of(other).close_requested();
  EXPECT_TRUE(other->dropped);

  MouseEvent second;
  second.click_count = 2;
  // The first press has a default click count and closes nothing; only the press with click_count
  // 2 closes the pin.
  view.mouse_down({});
  view.mouse_up({});
  view.mouse_down(second);
  EXPECT_TRUE(w->dropped);
  EXPECT_TRUE(open_pin_ids().empty());
}

TEST_F(Pins, TheWheelAndAPinchZoomAroundThePointer) {
  struct Case {
    const char* name;
    std::function<void(KestrovinPinView&)> act;
    double want_width;
  } cases[] = {
      {"a wheel notch away enlarges by 8 %",
       [](KestrovinPinView& v) { v.scroll_wheel({{}, 1, 0, false}); }, 216},
      {"a touchpad's 150 pixels at most double",
       [](KestrovinPinView& v) { v.scroll_wheel({{}, 150, 0, true}); }, 400},
      {"a notch towards shrinks", [](KestrovinPinView& v) { v.scroll_wheel({{}, -1, 0, false}); }, 184},
      {"a step of nothing does nothing", [](KestrovinPinView& v) { v.scroll_wheel({{}, 0, 0, true}); }, 200},
      {"a pinch of 0.5", [](KestrovinPinView& v) { v.magnify({{}, 0.5, 0}); }, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePanel* w = pin(make_image(400, 200, busy_pixel), {100, 100, 200, 100});
    // The pointer sits on the frame origin (100, 100), so zooming around it leaves x and y
    // unchanged.
    p.screens.mouse = {100, 100};  // the bottom-left corner stays
    c.act(view_of(w));
    EXPECT_EQ(w->description.frame.x, 100);
    EXPECT_EQ(w->description.frame.y, 100);
    EXPECT_NEAR(w->description.frame.width, c.want_width, 1e-9);
    // The image is 400 x 200, so the height stays half the width at every step.
    EXPECT_NEAR(w->description.frame.height, c.want_width / 2, 1e-9);
    close_pin(view_of(w).pin_id());
  }
}

}  // namespace
}  // namespace kv
