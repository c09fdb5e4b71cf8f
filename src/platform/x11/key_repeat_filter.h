// Telling a new press of a grabbed key from the key's auto-repeat.
//
// X repeats a held key either as more presses without releases (when the
// client asked for detectable auto-repeat) or as release/press pairs that
// carry the same timestamp. Both count as repeats here. A release that
// went to another client is never seen, so a key counts as still held only
// while its presses keep coming: a press long after the last one is new.
#pragma once

#include <array>
#include <cstdint>

namespace kv {

class KeyRepeatFilter {
 public:
  // Longer than any auto-repeat delay in use; presses of a held key come
  // at least this often.
  static constexpr uint32_t kHeldTimeoutMs = 2000;

  // A press of `keycode` at server time `time_ms`; true when it is a new
  // press, false when it repeats a held key.
  bool press(uint8_t keycode, uint32_t time_ms);
  void release(uint8_t keycode, uint32_t time_ms);
  // Forgets every key (after the keyboard mapping changed).
  void clear() { keys_ = {}; }

 private:
  struct Key {
    bool down = false;
    uint32_t last_press = 0;
    bool released = false;  // the last event was a release
    uint32_t release_time = 0;
  };
  std::array<Key, 256> keys_{};
};

}  // namespace kv
