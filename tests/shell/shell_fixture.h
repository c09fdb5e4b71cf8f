// The application delegate with a status item, over fakes of every
// platform piece, in a private HOME; shortcut and updater state start fresh.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/app_delegate.h"
#include "capture/capture_fixture.h"
#include "hotkey/hotkey.h"
#include "base/files.h"
#include "settings/settings.h"
#include "support/menu_helpers.h"
#include "update/updater_slot.h"

namespace kv::testing {

class ShellFixture : public CaptureFixture {
 protected:
  void SetUp() override {
    CaptureFixture::SetUp();
    reset_hotkey_for_testing();
    reset_updater_for_testing();
    auto slot = delegate.status_item_slot().borrow_mut("status item");
    slot.value() = p.status_bar.status_item();
  }
  void TearDown() override {
    reset_hotkey_for_testing();
    reset_updater_for_testing();
    CaptureFixture::TearDown();
  }

  FakeStatusItem& item() { return *p.status_bar.item; }
  // The menu the status item shows now.
  const Menu& menu() { return *item().menu(); }

  // The settings file's record, or none when there is no file.
  std::optional<Settings> written() {
    const auto bytes = read_regular_file(settings_path());
    if (!bytes) return std::nullopt;
    return settings_from_bytes(*bytes);
  }
  void remove_settings_file() { std::remove(settings_path().c_str()); }

  static MenuItem tagged(int64_t tag) {
    MenuItem m;
    m.tag = tag;
    return m;
  }

  // Whether a press of the shortcut started a capture (and forgets it).
  bool capture_requested() { return !c.screenshots.take().empty(); }

  KestrovinAppDelegate delegate;
};

}  // namespace kv::testing
