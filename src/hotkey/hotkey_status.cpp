/*
 * Keeps one process-wide flag in a slot; an unset slot reads as false.
 */
#include "hotkey/hotkey_status.h"

#include "base/slot.h"

namespace kv {
namespace {

Slot<bool>& unavailable_slot() {
  static Slot<bool> slot;
  return slot;
}

}  // namespace

bool hotkey_unavailable() {
  auto slot = unavailable_slot().borrow("shortcut status");
  return slot.value().value_or(false);
}

void set_hotkey_unavailable(bool unavailable) {
  auto slot = unavailable_slot().borrow_mut("shortcut status");
  // Overwrites any earlier value; nothing here returns the slot to unset.
  slot.value() = unavailable;
}

}  // namespace kv
