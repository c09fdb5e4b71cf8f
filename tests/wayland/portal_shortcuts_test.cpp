// The global shortcut through the desktop portal's GlobalShortcuts, against
// a fake portal on a private session bus: the D-Bus exchange as the portal
// sees it, and which activations reach the program.
#include "platform/portal/portal_global_shortcuts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "base/service.h"
#include "hotkey/hotkey_choice.h"
#include "platform/portal/portal_bus.h"
#include "support/fake_platform.h"
#include "support/portal_bus_session.h"

namespace kv {
namespace {

using testing::PortalBusSession;

class PortalShortcuts : public ::testing::Test {
 protected:
  PortalShortcuts() {
    bus_.start_fake_portal();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    portal_ = PortalBus::open();
  }
  ~PortalShortcuts() override {
    shortcuts_.reset();
    portal_.reset();
  }

  // Waits for `condition`, running the main queue meanwhile.
  bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      dispatch_.drain_main();
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  bool logged(const std::string& line) { return bus_.log().find(line + "\n") != std::string::npos; }

  testing::FakeDispatch dispatch_;
  Service<Dispatch>::Scoped dispatch_installed_{&dispatch_};
  PortalBusSession bus_;
  std::unique_ptr<PortalBus> portal_;
  std::unique_ptr<PortalGlobalShortcuts> shortcuts_;
};

TEST_F(PortalShortcuts, TheChoiceIsOfferedInASessionOfOursAndOnlyItsActivationsCapture) {
  ASSERT_TRUE(portal_);
  shortcuts_ = PortalGlobalShortcuts::make(*portal_, std::chrono::seconds(5));
  ASSERT_TRUE(shortcuts_);
  std::vector<HotKeyId> presses;
  shortcuts_->install_handler([&](const HotKeyEvent& e) {
    if (e.hot_key_id) presses.push_back(*e.hot_key_id);
    return kHotKeyHandled;
  });

  const HotkeyChoice first = hotkey_choice_for_id("cmd_shift_2");
  HotKeyRef ref = 0;
  // Asked for before the portal has said it has GlobalShortcuts: bound once
  // it has.
  ASSERT_EQ(shortcuts_->register_hot_key(first.key_code, first.modifiers, {7, 1}, &ref), KeyGrabStatus::ok);
  ASSERT_TRUE(eventually([&] { return shortcuts_->offered().has_value(); }));
  EXPECT_TRUE(shortcuts_->grabs_keys());
  ASSERT_TRUE(eventually([&] { return bus_.sessions().size() == 1 && bus_.log().find("BindShortcuts") != std::string::npos; }))
      << bus_.log();
  const std::string session = bus_.sessions()[0];
  EXPECT_TRUE(logged("BindShortcuts\t" + session + "\tcapture\tdescription=" + kPortalShortcutDescription +
                     "\tpreferred_trigger=SHIFT+LOGO+2"))
      << bus_.log();

  ASSERT_TRUE(bus_.activate(session, "capture"));
  ASSERT_TRUE(eventually([&] { return presses.size() == 1; }));
  EXPECT_EQ(presses[0], (HotKeyId{7, 1}));

  // Another choice: a new session with its trigger, the old one closed and
  // its activations no longer ours.
  const HotkeyChoice second = hotkey_choice_for_id("opt_shift_s");
  HotKeyRef ref2 = 0;
  ASSERT_EQ(shortcuts_->register_hot_key(second.key_code, second.modifiers, {7, 1}, &ref2), KeyGrabStatus::ok);
  ASSERT_TRUE(eventually([&] { return bus_.sessions().size() == 2 && logged("SessionClose\t" + session); }))
      << bus_.log();
  const std::string session2 = bus_.sessions()[1];
  ASSERT_TRUE(eventually([&] {
    return logged("BindShortcuts\t" + session2 + "\tcapture\tdescription=" + kPortalShortcutDescription +
                  "\tpreferred_trigger=ALT+SHIFT+s");
  })) << bus_.log();
  EXPECT_FALSE(bus_.activate(session, "capture")) << "the portal forgot the closed session";
  ASSERT_TRUE(bus_.activate(session2, "other"));
  ASSERT_TRUE(bus_.activate(session2, "capture"));
  // The portal's signals come in order: once "capture" has pressed,
  // "other" (sent first) has been taken too, and pressed nothing.
  ASSERT_TRUE(eventually([&] { return presses.size() >= 2; }));
  EXPECT_EQ(presses.size(), 2u);

  // Unregistered: the session ends.
  EXPECT_FALSE(shortcuts_->unregister_hot_key(ref));
  EXPECT_TRUE(shortcuts_->unregister_hot_key(ref2));
  EXPECT_TRUE(eventually([&] { return logged("SessionClose\t" + session2); })) << bus_.log();
}

TEST(PortalShortcutsWithoutThem, APortalWithoutGlobalShortcutsGivesNone) {
  // The real desktop portal of this system has none; a bus without any
  // portal answers the same.
  PortalBusSession bus;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  std::unique_ptr<PortalBus> portal = PortalBus::open();
  ASSERT_TRUE(portal);
  testing::FakeDispatch dispatch;
  Service<Dispatch>::Scoped dispatch_installed{&dispatch};
  auto shortcuts = PortalGlobalShortcuts::make(*portal, std::chrono::seconds(5));
  ASSERT_TRUE(shortcuts);
  // Nothing is grabbed while the portal has not answered, nor after.
  EXPECT_FALSE(shortcuts->grabs_keys());
  const HotkeyChoice choice = hotkey_choice_for_id("cmd_shift_2");
  HotKeyRef ref = 0;
  EXPECT_EQ(shortcuts->register_hot_key(choice.key_code, choice.modifiers, {7, 1}, &ref), KeyGrabStatus::ok);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!shortcuts->offered() && std::chrono::steady_clock::now() < until) {
    dispatch.drain_main();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(shortcuts->offered(), false);
  EXPECT_FALSE(shortcuts->grabs_keys());
  EXPECT_TRUE(shortcuts->unregister_hot_key(ref));
}

}  // namespace
}  // namespace kv
