// The settings slot: loaded at first use, then only changed in memory and
// written back after every change.
#include "base/slot.h"
#include "settings/settings.h"
#include "settings/settings_testing.h"

namespace kv {
namespace {

Slot<Settings>& settings_slot() {
  static Slot<Settings> slot;
  return slot;
}

void ensure_loaded() {
  if (settings_slot().has_value()) return;
  auto s = settings_slot().borrow_mut("settings");
  s.value() = load_settings();
}

}  // namespace

Settings settings_snapshot() {
  ensure_loaded();
  auto s = settings_slot().borrow("settings");
  return *s;
}

void update_settings(const std::function<void(Settings&)>& change) {
  ensure_loaded();
  // Held through the change and the write: a change that reads or updates
  // the settings itself is a fatal error.
  auto s = settings_slot().borrow_mut("settings");
  change(*s);
  save_settings(*s);
}

void reset_settings_for_testing() {
  auto s = settings_slot().borrow_mut("settings");
  s.value().reset();
}

void set_settings_for_testing(const Settings& settings) {
  auto s = settings_slot().borrow_mut("settings");
  s.value() = settings;
}

}  // namespace kv
