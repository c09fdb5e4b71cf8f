/*
 * Keeps a record per keycode in a 256-entry table that press, release and keyboard_taken update;
 * press weighs each new press against that record.
 */
#include "platform/x11/key_repeat_filter.h"

namespace kv {

bool KeyRepeatFilter::press(uint8_t keycode, uint32_t time_ms, bool at_grab_window) {
  Key& k = keys_[keycode];
  // Server time wraps after 49 days; the difference stays right.
  const bool repeat =
      (k.released && time_ms == k.release_time) ||
      (k.down && k.at_grab_window == at_grab_window && static_cast<uint32_t>(time_ms - k.last_press) < kHeldTimeoutMs);
  // The record is updated whatever the verdict, so each repeat moves the 2000 ms window on.
  k.down = true;
  k.at_grab_window = at_grab_window;
  k.released = false;
  k.last_press = time_ms;
  return !repeat;
}

void KeyRepeatFilter::keyboard_taken() {
  for (Key& k : keys_) k.at_grab_window = false;
}

void KeyRepeatFilter::release(uint8_t keycode, uint32_t time_ms) {
  Key& k = keys_[keycode];
  k.down = false;
  k.released = true;
  k.release_time = time_ms;
}

}  // namespace kv
