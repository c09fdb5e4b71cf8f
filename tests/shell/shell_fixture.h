// The application delegate with a status item, over fakes of every
// platform piece, in a private HOME; shortcut and updater state start fresh.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/app_delegate.h"
#include "capture/capture_fixture.h"
#include "hotkey/hotkey.h"
#include "settings/settings.h"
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
    std::ifstream in(settings_path(), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return settings_from_bytes(bytes.str());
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

inline std::string read_file_or_empty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The item of `menu` titled `title`, or none.
inline const MenuItem* find_item(const Menu& menu, std::string_view title) {
  for (const MenuItem& i : menu.items)
    if (i.title == title) return &i;
  return nullptr;
}

}  // namespace kv::testing
