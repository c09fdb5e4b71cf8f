#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/x11/key_repeat_filter.h"

namespace kv {
namespace {

// A sequence of key events: {'p', 11, 100} presses keycode 11 at 100 ms at
// the grab window, {'w', 11, 100} at one of the program's own windows,
// {'r', 11, 900} releases it, {'k', 0, 0} means one of the program's own
// windows took the keyboard. The answer lists the presses at the grab
// window that count as new.
struct Event {
  char kind;
  uint8_t keycode;
  uint32_t time;
};

std::vector<uint32_t> fresh_presses(const std::vector<Event>& events) {
  KeyRepeatFilter filter;
  std::vector<uint32_t> out;
  for (const Event& e : events) {
    if (e.kind == 'p') {
      if (filter.press(e.keycode, e.time)) out.push_back(e.time);
    } else if (e.kind == 'w') {
      filter.press(e.keycode, e.time, false);
    } else if (e.kind == 'k') {
      filter.keyboard_taken();
    } else {
      filter.release(e.keycode, e.time);
    }
  }
  return out;
}

TEST(KeyRepeatFilter, OnlyNewPressesCount) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<uint32_t> fresh;
  };
  const Case cases[] = {
      {"press and release", {{'p', 11, 100}, {'r', 11, 180}, {'p', 11, 400}, {'r', 11, 450}}, {100, 400}},
      // Detectable auto-repeat: presses without releases.
      {"held, detectable", {{'p', 11, 100}, {'p', 11, 760}, {'p', 11, 800}, {'p', 11, 840}, {'r', 11, 900}}, {100}},
      // Classic auto-repeat: release/press pairs with one timestamp.
      {"held, pairs",
       {{'p', 11, 100}, {'r', 11, 760}, {'p', 11, 760}, {'r', 11, 800}, {'p', 11, 800}, {'r', 11, 830}},
       {100}},
      {"pressed again after a real release", {{'p', 11, 100}, {'r', 11, 760}, {'p', 11, 761}}, {100, 761}},
      // A release that went elsewhere: the key counts as held only while
      // its presses keep coming.
      {"lost release", {{'p', 11, 100}, {'p', 11, 1900}, {'p', 11, 5000}}, {100, 5000}},
      // The overlay took the keyboard, then let go while the key was held:
      // the rest of the repeats and the release went to another client.
      {"overlay let go while held",
       {{'p', 11, 100}, {'r', 11, 760}, {'w', 11, 760}, {'r', 11, 800}, {'w', 11, 800}, {'p', 11, 1700}},
       {100, 1700}},
      // The overlay took the keyboard and let go again before the first
      // repeat; the release went to another client.
      {"overlay took the keyboard before any repeat",
       {{'p', 11, 100}, {'k', 0, 0}, {'p', 11, 1700}},
       {100, 1700}},
      {"held under the overlay, released there",
       {{'p', 11, 100}, {'w', 11, 760}, {'r', 11, 900}, {'p', 11, 950}},
       {100, 950}},
      {"keys apart", {{'p', 11, 100}, {'p', 13, 120}, {'p', 11, 140}, {'r', 13, 150}, {'p', 13, 150}}, {100, 120}},
      {"server time wraps", {{'p', 11, 0xFFFFFF00u}, {'p', 11, 0x00000100u}, {'p', 11, 0x00001000u}},
       {0xFFFFFF00u, 0x00001000u}},
  };
  for (const Case& k : cases) EXPECT_EQ(fresh_presses(k.events), k.fresh) << k.name;
}

}  // namespace
}  // namespace kv
