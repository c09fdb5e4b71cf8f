#include "scroll/scroll_session.h"

namespace kv {

// Scrolling capture sessions are not built yet.
void start_scroll_capture(Rect, double) {}
void finish_scroll_capture() {}

}  // namespace kv
