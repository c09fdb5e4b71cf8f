// The shortcut's way into a running scrolling capture.
#pragma once

namespace kv {

// Finishes the scrolling capture in progress, as its Done button does.
void finish_scroll_from_hotkey();

}  // namespace kv
