// A short message near the bottom of the screen under the pointer, gone
// after 1.6 s. A newer toast replaces an older one at once.
#pragma once

#include <cstdint>
#include <string>

namespace kv {

void show_toast(const std::string& message);

// Hides the toast on screen now, if any (at quit).
void hide_toast();

// For tests: the message on screen now, if any.
const std::string* current_toast_message();

}  // namespace kv
