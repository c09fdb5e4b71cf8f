/*
 * Cleans up and edits UTF-8 text byte strings. append_typed_text decodes its input with
 * next_scalar, skips invalid sequences and unwanted code points, and re-encodes the rest with
 * append_scalar. remove_last_scalar trims by byte pattern alone, and is_blank_text decodes the
 * text and tests each scalar with is_white_space.
 */
#include "overlay/mod/text_entry.h"

#include <cstdint>
#include <optional>

namespace kv {
namespace {

// Decodes one scalar value at text[i], advancing i; none for an invalid
// sequence (then i moves past its first byte).
std::optional<char32_t> next_scalar(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  size_t len;
  char32_t cp;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    // Lead bytes 0xC0 and 0xC1 never reach here, as they could only start an overlong two-byte
    // form.
    len = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  // A sequence cut off by the end of the text skips only its lead byte, so the bytes after it are
  // decoded on their own.
  if (i + len > text.size()) {
    ++i;
    return std::nullopt;
  }
  for (size_t k = 1; k < len; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not text.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The minimum is indexed by length; for example E0 80 80 decodes to 0, below 0x800 for length 3,
  // and is rejected.
  if (cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    ++i;
    return std::nullopt;
  }
  i += len;
  return cp;
}

void append_scalar(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

void append_typed_text(std::string& text, std::string_view typed) {
  size_t i = 0;
  while (i < typed.size()) {
    const auto cp = next_scalar(typed, i);
    if (!cp) continue;
    // Drops C0 controls, including tab and newline, as well as DEL and the C1 controls 0x80 to
    // 0x9F.
    if (*cp < 32 || (*cp >= 127 && *cp <= 159)) continue;
    // Code points in the private-use range U+F700 to U+F8FF are dropped as well.
    if (*cp >= 0xF700 && *cp <= 0xF8FF) continue;
    append_scalar(text, *cp);
  }
}

void remove_last_scalar(std::string& text) {
  if (text.empty()) return;
  size_t end = text.size() - 1;
  // Step back over continuation bytes to the lead byte.
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  // Erasing from the lead byte removes the whole last sequence; text made only of continuation
  // bytes backs up to index 0 and is emptied.
  text.erase(end);
}

bool is_blank_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto cp = next_scalar(text, i);
    if (!cp || !is_white_space(*cp)) return false;
  }
  // Empty text counts as blank, while any invalid byte makes the text non-blank.
  return true;
}

}  // namespace kv
