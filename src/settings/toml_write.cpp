#include "settings/toml_write.h"

#include <charconv>
#include <cmath>

#include "base/fatal.h"
#include "base/text.h"

namespace kv {

std::optional<std::string> toml_basic_string(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default:
        // TOML forbids raw control characters (DEL included) in strings.
        if (c < 0x20 || c == 0x7F) {
          out.append("\\u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string toml_float(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Fixed notation with the fewest characters that read back as the same
  // double: the exact digits of a whole number, the shortest fraction
  // otherwise. The longest output (the smallest subnormal) is 326 chars.
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) fatal("float does not fit its text buffer");
  std::string out(buf, r.ptr);
  if (out.find('.') == std::string::npos) out.append(".0");
  return out;
}

}  // namespace kv
