// Small text helpers: lossy UTF-8, path joining, the home folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The bytes as UTF-8 text; every invalid sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The Unicode scalar value at bytes[i], advancing i past it; none for bytes
// that are not valid UTF-8 there (i then moves past them).
std::optional<char32_t> next_utf8_scalar(std::string_view bytes, size_t& i);

// Whether the character has the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Whether the text is empty or only Unicode White_Space characters
// (invalid UTF-8 is not blank).
bool is_blank_text(std::string_view text);

// The text with A to Z lower-cased and every other byte kept.
std::string ascii_lowercase(std::string_view text);

// The home folder: the bytes of HOME, or "/" when it is unset. Read afresh
// on every call.
std::string home_folder();

// Joins a name to a folder: a name that begins with "/" stands alone;
// otherwise one "/" goes between them unless the folder is empty or already
// ends with "/".
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace kv
