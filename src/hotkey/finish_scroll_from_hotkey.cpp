#include "hotkey/finish_scroll_from_hotkey.h"

namespace kv {

// Scrolling capture is not built yet, and until it is no session ever runs,
// so nothing reaches this. Wire it to finish_scroll_capture() once that
// exists.
void finish_scroll_from_hotkey() {}

}  // namespace kv
