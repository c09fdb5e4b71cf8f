/*
 * Gives access to the single session slot, created on first use.
 */
#include "scroll/scroll_session_slot.h"

namespace kv {

Slot<ScrollSession>& scroll_session_slot() {
  static Slot<ScrollSession> slot;
  return slot;
}

bool scroll_session_exists() { return scroll_session_slot().has_value(); }

}  // namespace kv
