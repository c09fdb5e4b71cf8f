// Whether a scrolling capture is running.
#pragma once

namespace kv {

bool scroll_session_exists();

}  // namespace kv
