#include "overlay/editor/text_entry.h"

#include <cstdint>

#include "base/text.h"

namespace kv {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

void append_typed_text(std::string& text, std::string_view typed) {
  size_t i = 0;
  while (i < typed.size()) {
    const size_t start = i;
    const auto cp = next_utf8_scalar(typed, i);
    if (!cp) continue;
    if (*cp < 32 || (*cp >= 127 && *cp <= 159)) continue;
    if (*cp >= 0xF700 && *cp <= 0xF8FF) continue;
    text.append(typed.substr(start, i - start));
  }
}

void remove_last_scalar(std::string& text) {
  if (text.empty()) return;
  size_t end = text.size() - 1;
  // Step back over continuation bytes to the lead byte.
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
}

bool is_blank_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto cp = next_utf8_scalar(text, i);
    if (!cp || !is_white_space(*cp)) return false;
  }
  return true;
}

}  // namespace kv
