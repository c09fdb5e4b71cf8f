#include "scroll/scroll_session_slot.h"

namespace kv {

// Scrolling capture sessions are not built yet: none ever runs.
bool scroll_session_exists() { return false; }

}  // namespace kv
