/*
 * Decodes UTF-8 by the well-formed byte ranges of the Unicode standard through one scanner,
 * utf8_sequence, which the lossy copy, the validity check and the scalar reader all share, so they
 * agree on where each sequence ends. Invalid input is consumed one maximal subpart at a time, so
 * every caller moves forward by at least one byte. The other functions are byte-level helpers for
 * white space, ASCII case, HOME and path joining.
 */
#include "base/text.h"

#include <cstdlib>

namespace kv {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are
// not one; *bad is then the length of the maximal invalid subpart (at least
// 1), which becomes one U+FFFD.
size_t utf8_sequence(std::string_view s, size_t i, size_t* bad) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  *bad = 1;
  // ASCII is a sequence of one byte; bytes 0x80 to 0xC1 and 0xF5 upward fall to the else branch as
  // invalid lead bytes.
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    // Narrowing the second byte's range rejects overlong forms after E0 and UTF-16 surrogates
    // after ED.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    // Likewise for four bytes: overlong forms after F0, and values beyond U+10FFFF after F4.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    // A sequence cut off by the end counts its bytes so far as the bad part: "\xE2\x82" at the end
    // gives bad 2 and one U+FFFD.
    if (i + k >= s.size()) {
      *bad = k;
      return 0;
    }
    unsigned char d = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    // For "\xED\xA0\x80" this fails at k=1 with bad 1; each following byte then fails as a lead,
    // giving three U+FFFD.
    if (d < l || d > h) {
      *bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // The output can outgrow this, since one lone invalid byte becomes three bytes.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad;
    size_t n = utf8_sequence(bytes, i, &bad);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append("\xEF\xBF\xBD");
      i += bad;
    }
  }
  return out;
}

std::optional<char32_t> next_utf8_scalar(std::string_view bytes, size_t& i) {
  size_t bad;
  const size_t n = utf8_sequence(bytes, i, &bad);
  if (!n) {
    i += bad;
    return std::nullopt;
  }
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The lead byte keeps its payload bits and each continuation adds six: "\xC3\xA9" gives (0x03 <<
  // 6) | 0x29 = 0xE9.
  char32_t cp = static_cast<unsigned char>(bytes[i]) & kLeadMask[n];
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
  i += n;
  return cp;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad;
    size_t n = utf8_sequence(bytes, i, &bad);
    if (!n) return false;
    i += n;
  }
  return true;
}

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_blank_text(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto cp = next_utf8_scalar(text, i);
    if (!cp || !is_unicode_white_space(*cp)) return false;
  }
  return true;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string home_folder() {
  const char* h = std::getenv("HOME");
  // A set but empty HOME is returned as it is.
  return h ? std::string(h) : std::string("/");
}

std::string join_path(std::string_view folder, std::string_view name) {
  // join_path("/home/a", "x") gives "/home/a/x"; join_path("", "x") gives "x".
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

}  // namespace kv
