/*
 * Filters typed UTF-8 into the entered text and deletes its last scalar.
 */
#include "overlay/editor/text_entry.h"

#include <cstdint>

#include "base/text.h"

namespace kv {

void append_typed_text(std::string& text, std::string_view typed) {
  size_t i = 0;
  while (i < typed.size()) {
    const size_t start = i;
    const auto cp = next_utf8_scalar(typed, i);
    if (!cp) continue;
    if (*cp < 32 || (*cp >= 127 && *cp <= 159)) continue;
    if (*cp >= 0xF700 && *cp <= 0xF8FF) continue;
    // Copies the accepted scalar's original bytes, from start to i.
    text.append(typed.substr(start, i - start));
  }
}

void remove_last_scalar(std::string& text) {
  if (text.empty()) return;
  size_t end = text.size() - 1;
  // Step back over continuation bytes to the lead byte.
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  // erase(end) drops the lead byte and every continuation byte after it.
  text.erase(end);
}

}  // namespace kv
