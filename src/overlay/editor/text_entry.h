// Editing the text being typed with the text tool: which characters a key
// adds and removing the last one. (The blank test is is_blank_text.)
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace kv {

// Appends the characters of `typed` (UTF-8) that put text on the page:
// control characters (below 32, and 127 to 159) and the private-use
// function-key characters U+F700 to U+F8FF (arrows, Home, End, Page
// Up/Down, F-keys, forward delete on some keyboards) are dropped, and so are
// bytes that are not valid UTF-8.
void append_typed_text(std::string& text, std::string_view typed);

// Removes the last Unicode scalar value; nothing when the text is empty.
void remove_last_scalar(std::string& text);

}  // namespace kv
