// The hot-key grab against a real X server (a private Xvfb), driven by
// xdotool like a keyboard.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/x11/xcb_key_grab.h"
#include "support/xvfb_session.h"

namespace kv {
namespace {

// One private display for the whole program, and X tools run against it.
class Display {
 public:
  const std::string& name() { return session_.display(); }
  // Runs an X tool (xdotool, xmodmap); its exit status.
  int run(const std::string& command) { return session_.run({"sh", "-c", command + " >/dev/null 2>&1"}).exit_code; }

 private:
  testing::XvfbSession session_{testing::XvfbOptions{.width = 640, .height = 480}};
};

Display& display() {
  static Display d;
  return d;
}

// One client of the private display, with the grab under test on it.
class Client {
 public:
  Client() {
    connection = xcb_connect(display().name().c_str(), nullptr);
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    grab = std::make_unique<XcbKeyGrab>(connection, root, [this](std::function<void()> fn) {
      posted.push_back(std::move(fn));
    });
    grab->install_handler([this](const HotKeyEvent& e) {
      if (e.hot_key_id) presses.push_back(*e.hot_key_id);
      return kHotKeyHandled;
    });
  }
  ~Client() {
    grab.reset();
    xcb_disconnect(connection);
  }
  // Handles the events that arrived and the work they posted.
  void handle_pending() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection)) {
      grab->handle_event(e);
      std::free(e);
    }
    while (!posted.empty()) {
      auto fn = std::move(posted.front());
      posted.pop_front();
      fn();
    }
  }
  // After an X tool has exited: a round trip brings every event it caused.
  void settle() {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    handle_pending();
  }
  // Keeps handling events until `done`, while another thread types.
  void pump_until(const std::atomic<bool>& done) {
    while (!done) {
      handle_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    settle();
  }

  xcb_connection_t* connection;
  xcb_window_t root;
  std::unique_ptr<XcbKeyGrab> grab;
  std::deque<std::function<void()>> posted;
  std::vector<HotKeyId> presses;
};

// Another client: grabs `keysym` with `mods` under the given lock bits.
class OtherClient {
 public:
  OtherClient() {
    connection = xcb_connect(display().name().c_str(), nullptr);
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    symbols = xcb_key_symbols_alloc(connection);
  }
  ~OtherClient() {
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
  }
  // true when every grab was accepted.
  bool grab(xcb_keysym_t keysym, uint16_t mods, std::vector<uint16_t> locks) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    bool ok = code != 0;
    for (uint16_t lock : locks) {
      auto cookie = xcb_grab_key_checked(connection, 0, root, mods | lock, code, XCB_GRAB_MODE_ASYNC,
                                         XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* e = xcb_request_check(connection, cookie)) {
        ok = false;
        std::free(e);
      }
    }
    return ok;
  }
  xcb_connection_t* connection;
  xcb_window_t root;
  xcb_key_symbols_t* symbols;
};

constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kLock = XCB_MOD_MASK_LOCK, kMod2 = XCB_MOD_MASK_2,
                   kMod4 = XCB_MOD_MASK_4;
const std::vector<uint16_t> kEveryLock{0, kLock, kMod2, kLock | kMod2};

class XcbKeyGrabTest : public ::testing::Test {
 protected:
  void SetUp() override {
  }
};

TEST_F(XcbKeyGrabTest, EveryChoiceFiresOncePerPressWhateverTheLockKeys) {
  struct Row {
    uint32_t key_code, modifiers;
    std::vector<const char*> keys;  // what the user presses
  };
  const Row rows[] = {
      {19, 0x300, {"super+shift+2"}},
      {19, 0x1200, {"ctrl+shift+2"}},
      {1, 0xA00, {"alt+shift+s"}},
      // Print Screen, and the key keymaps give F13's place.
      {105, 0, {"Print", "XF86Tools"}},
      {21, 0x300, {"super+shift+4"}},
  };
  Client client;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys[0]);
    HotKeyRef ref = 0;
    ASSERT_EQ(client.grab->register_hot_key(row.key_code, row.modifiers, {0x4B737476, 1}, &ref), KeyGrabStatus::ok);
    for (const char* lock : {"", "Num_Lock", "Caps_Lock"}) {
      SCOPED_TRACE(lock);
      if (*lock) display().run(std::string("xdotool key ") + lock);  // on
      for (const char* key : row.keys) {
        client.presses.clear();
        display().run(std::string("xdotool key ") + key);
        client.settle();
        EXPECT_EQ(client.presses, (std::vector<HotKeyId>{{0x4B737476, 1}})) << key;
      }
      if (*lock) display().run(std::string("xdotool key ") + lock);  // off
    }
    // Other modifiers are another combination.
    client.presses.clear();
    display().run("xdotool key ctrl+alt+super+shift+2 2 shift+2");
    client.settle();
    if (row.key_code == 19) {
      EXPECT_TRUE(client.presses.empty());
    }
    EXPECT_TRUE(client.grab->unregister_hot_key(ref));
    client.settle();
  }
  // Nothing stays grabbed.
  OtherClient other;
  EXPECT_TRUE(other.grab(XK_2, kShift | kMod4, kEveryLock));
  EXPECT_TRUE(other.grab(XK_Print, 0, kEveryLock));
}

TEST_F(XcbKeyGrabTest, ACombinationAnotherClientHoldsIsTakenAndLeavesNoGrabOfOurs) {
  // The other client holds it under Num Lock only: still taken.
  for (uint16_t lock : {uint16_t{0}, kMod2}) {
    SCOPED_TRACE(lock);
    auto other = std::make_unique<OtherClient>();
    ASSERT_TRUE(other->grab(XK_2, kShift | kMod4, {lock}));
    Client client;
    HotKeyRef ref = 0;
    EXPECT_EQ(client.grab->register_hot_key(19, 0x300, {0x4B737476, 1}, &ref), KeyGrabStatus::taken);
    other.reset();
    // Every variant is free again, so none of ours stayed behind.
    OtherClient third;
    EXPECT_TRUE(third.grab(XK_2, kShift | kMod4, kEveryLock));
  }
}

TEST_F(XcbKeyGrabTest, AHeldKeyFiresOnceThroughItsAutoRepeat) {
  Client client;
  ASSERT_EQ(client.grab->register_hot_key(19, 0x300, {0x4B737476, 1}, nullptr), KeyGrabStatus::ok);
  // Held for 1.2 s: past the 660 ms repeat delay, a dozen repeats.
  std::atomic<bool> done{false};
  std::thread hold([&done] {
    display().run("xdotool keydown super+shift+2 sleep 1.2 keyup 2 keyup shift keyup super");
    done = true;
  });
  client.pump_until(done);
  hold.join();
  EXPECT_EQ(client.presses.size(), 1u);
  // The next press is new.
  display().run("xdotool key super+shift+2");
  client.settle();
  EXPECT_EQ(client.presses.size(), 2u);
}

TEST_F(XcbKeyGrabTest, ANewKeyboardMappingMovesTheGrab) {
  Client client;
  ASSERT_EQ(client.grab->register_hot_key(105, 0, {0x4B737476, 1}, nullptr), KeyGrabStatus::ok);
  // Xvfb's keymap has no F13 at all; give it one.
  ASSERT_EQ(display().run("xmodmap -e 'keycode 200 = F13'"), 0);
  client.settle();
  display().run("xdotool key F13");
  client.settle();
  EXPECT_EQ(client.presses.size(), 1u);
  // Print goes elsewhere: the old keycodes are let go.
  ASSERT_EQ(display().run("xmodmap -e 'keycode 107 = a' -e 'keycode 218 = a'"), 0);
  client.settle();
  OtherClient other;
  EXPECT_TRUE(other.grab(XK_a, 0, kEveryLock));
  ASSERT_EQ(display().run("xmodmap -e 'keycode 107 = Print' -e 'keycode 218 = Print' -e 'keycode 200 ='"), 0);
  client.settle();
}

}  // namespace
}  // namespace kv
