// Telling a new press of a grabbed key from the key's auto-repeat.
//
// X repeats a held key either as more presses without releases (when the
// client asked for detectable auto-repeat) or as release/press pairs that
// carry the same timestamp. Both count as repeats here.
//
// While the grab that a press started lasts, every repeat and the release
// come to the grab window. When one of the program's own windows takes the
// keyboard (the overlay), they go there instead, and when that window lets
// go while the key is still held they go to other clients, release
// included, and never back to the grab window. So a press at the grab
// window repeats a held key only when the key's last press came there too;
// and, in case a release is lost all the same, only while its presses keep
// coming.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

class KeyRepeatFilter {
 public:
  // Longer than any auto-repeat delay in use; presses of a held key come
  // at least this often.
  static constexpr uint32_t kHeldTimeoutMs = 2000;

  // A press of `keycode` at server time `time_ms`, at the grab window or
  // at one of the program's own windows; true when it is a new press,
  // false when it repeats a held key.
  bool press(uint8_t keycode, uint32_t time_ms, bool at_grab_window = true);
  void release(uint8_t keycode, uint32_t time_ms);
  // One of the program's own windows took the keyboard: the grab that a
  // held key's press started is over, so its repeats and release go
  // elsewhere from now on.
  void keyboard_taken();
  // Forgets every key (after the keyboard mapping changed).
  void clear() { keys_ = {}; }

 private:
  struct Key {
    bool down = false;
    bool at_grab_window = false;  // where the last press went
    uint32_t last_press = 0;
    bool released = false;  // the last event was a release
    uint32_t release_time = 0;
  };
  std::array<Key, 256> keys_{};
};

}  // namespace kv
