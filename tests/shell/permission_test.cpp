/*
 * Checks the screen-access alert and its place in the launch. A fake alert service answers with a
 * set button code: only 1000, the first button, requests access and opens the fake's settings URL.
 * The access request still happens when that URL is empty. During launch, a recording alert
 * service notes the menu count and active grabs when the alert appears. This shows the alert comes
 * only without access, after the menu is built and the shortcut registered; with access, a 1×1
 * warm-up capture runs instead.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "ui/permission_alert.h"
#include "ui/texts.h"

namespace kv {
namespace {

class Permission : public testing::ShellFixture {};

TEST_F(Permission, TheAlertExplainsAndItsFirstButtonOpensTheSettingsPage) {
  struct Case {
    int answer;
    int requests;
    std::vector<std::string> opened;
  };
  // 1001 and 0 do nothing. 1000 requests access once and opens the settings URL.
  for (const Case& k : {Case{1001, 0, {}}, Case{0, 0, {}}, Case{1000, 1, {"x-settings://screen-recording"}}}) {
    SCOPED_TRACE(k.answer);
    c.alerts.shown.clear();
    p.access.requests = 0;
    p.app.opened.clear();
    c.alerts.answer = k.answer;
    show_permission_alert();
    ASSERT_EQ(c.alerts.shown.size(), 1u);
    EXPECT_EQ(c.alerts.shown[0].message, kScreenAccessAlertMessage);
    EXPECT_EQ(c.alerts.shown[0].informative, kScreenAccessAlertInformative);
    EXPECT_EQ(c.alerts.shown[0].buttons,
              (std::vector<std::string>{kScreenAccessAskButton, kScreenAccessLaterButton}));
    EXPECT_EQ(p.access.requests, k.requests);
    EXPECT_EQ(p.app.opened, k.opened);
  }
  // The app is activated once for each of the three alerts, whatever the answer.
  EXPECT_EQ(p.app.activations, 3);
}

TEST_F(Permission, WithoutASettingsPageAccessIsStillRequested) {
  p.access.url.clear();
  delegate.perform_action("openPermissions:", nullptr);
  EXPECT_EQ(p.access.requests, 1);
  EXPECT_TRUE(p.app.opened.empty());
}

// What the launch had done when the alert came up.
struct LaunchAlerts : Alerts {
  // Records the launch's progress at the moment the alert appears. It answers 1001, which, as the
  // first test shows, neither requests access nor opens a page.
  int run_modal(const std::string& message, const std::string&, const std::vector<std::string>&) override {
    shown.push_back(message);
    // -1 means no status item existed yet when the alert appeared.
    menus_then = bar->item ? bar->item->menus_set : -1;
    grabs_then = grab->active.size();
    return 1001;
  }
  testing::FakeStatusBar* bar = nullptr;
  testing::FakeKeyGrab* grab = nullptr;
  std::vector<std::string> shown;
  int menus_then = -1;
  size_t grabs_then = 0;
};

// The launch: menu, updater, shortcut, then either the alert or the warm-up.
TEST_F(Permission, LaunchShowsTheAlertAfterMenuAndShortcutOnlyWithoutAccess) {
  for (bool granted : {false, true}) {
    SCOPED_TRACE(granted);
    reset_hotkey_for_testing();
    testing::FakeKeyGrab grab;
    Service<KeyGrab>::Scoped installed(&grab);
    LaunchAlerts alerts;
    alerts.bar = &p.status_bar;
    alerts.grab = &grab;
    Service<Alerts>::Scoped alerts_installed(&alerts);
    p.access.granted = granted;
    // Each pass launches a fresh delegate with its own grab and alerts, so the counts come from
    // that launch alone.
    KestrovinAppDelegate launched;
    launched.applicationDidFinishLaunching();
    testing::FakeStatusItem& status = *p.status_bar.item;
    EXPECT_EQ(status.symbol, "viewfinder");
    ASSERT_EQ(status.menus_set, 1);
    EXPECT_EQ(testing::find_item(*status.menu(), kScreenAccessMenuTitle) != nullptr, !granted);
    EXPECT_EQ(testing::find_item(*status.menu(), "Check for Updates\u2026"), nullptr);
    EXPECT_EQ(grab.active.size(), 1u);
    if (granted) {
      EXPECT_TRUE(alerts.shown.empty());
    } else {
      ASSERT_EQ(alerts.shown, std::vector<std::string>{kScreenAccessAlertMessage});
      // The alert came after exactly one menu had been set and one shortcut registered.
      EXPECT_EQ(alerts.menus_then, 1);
      EXPECT_EQ(alerts.grabs_then, 1u);
    }
    auto warmup = c.screenshots.take();
    if (granted) {
      ASSERT_EQ(warmup.size(), 1u);
      // The warm-up captures a 1×1 rectangle at the origin. Completing it opens no overlay.
      EXPECT_EQ(warmup[0].rect, (Rect{0, 0, 1, 1}));
      warmup[0].completion(testing::solid_image(1, 1));
      p.dispatch.drain_main();
      EXPECT_FALSE(overlay_slot().has_value());
    } else {
      EXPECT_TRUE(warmup.empty());
    }
  }
}

}  // namespace
}  // namespace kv
