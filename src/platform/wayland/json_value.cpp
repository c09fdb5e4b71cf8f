/*
 * A recursive-descent reader over a string_view with one cursor. value looks at the first
 * character and dispatches to an object, array, string, literal or number, recursing with a depth
 * count. document requires that only whitespace follows the single top-level value. String
 * escapes, surrogate pairs included, are decoded to UTF-8.
 */
#include "platform/wayland/json_value.h"

#include <cstdint>
#include <cstdlib>

namespace kv {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  std::optional<Json> document() {
    Json v;
    if (!value(v, 0)) return std::nullopt;
    space();
    // Trailing text, such as a second value, makes the whole document fail.
    if (at_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  // Deeper than any answer of a compositor; a bound on the recursion.
  static constexpr int kMaxDepth = 200;

  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  // Skips whitespace before the expected character; word below does not, because value has already
  // skipped it.
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  static void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      // For example, U+00E9 becomes 0xC3 0xA9.
      out.push_back(char(0xc0 | c >> 6)), out.push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
      out.push_back(char(0xe0 | c >> 12)), out.push_back(char(0x80 | (c >> 6 & 0x3f)));
      out.push_back(char(0x80 | (c & 0x3f)));
    } else {
      out.push_back(char(0xf0 | c >> 18)), out.push_back(char(0x80 | (c >> 12 & 0x3f)));
      out.push_back(char(0x80 | (c >> 6 & 0x3f))), out.push_back(char(0x80 | (c & 0x3f)));
    }
  }
  bool hex4(uint32_t& out) {
    // Fails when fewer than four characters remain; both letter cases are accepted.
    if (at_ + 4 > s_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[at_++];
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      out = out << 4 | uint32_t(d);
    }
    return true;
  }
  bool string(std::string& out) {
    if (!take('"')) return false;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      if (c == '"') return true;
      // JSON requires raw control characters to be escaped, so they fail the string.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= s_.size()) return false;
      switch (const char e = s_[at_++]) {
        case '"': case '\\': case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t c1 = 0;
          if (!hex4(c1)) return false;
          // A high surrogate must be followed at once by a low one: 0xD800 then 0xDC00 give
          // 0x10000.
          if (c1 >= 0xd800 && c1 < 0xdc00) {
            uint32_t c2 = 0;
            if (!word("\\u") || !hex4(c2) || c2 < 0xdc00 || c2 >= 0xe000) return false;
            c1 = 0x10000 + ((c1 - 0xd800) << 10) + (c2 - 0xdc00);
          } else if (c1 >= 0xdc00 && c1 < 0xe000) {
            return false;
          }
          put_utf8(out, c1);
          break;
        }
        default: return false;
      }
    }
    // The text ended before the closing quote.
    return false;
  }
  bool number(double& out) {
    const size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    while (at_ < s_.size() && std::string_view("0123456789.eE+-").find(s_[at_]) != std::string_view::npos) ++at_;
    const std::string digits(s_.substr(start, at_ - start));
    if (digits.empty() || digits == "-") return false;
    char* end = nullptr;
    out = std::strtod(digits.c_str(), &end);
    return end == digits.c_str() + digits.size();
  }
  bool value(Json& v, int depth) {
    // The top level is depth 0 and each array or object adds one, so at most 201 levels nest.
    if (depth > kMaxDepth) return false;
    space();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') {
      ++at_;
      v.kind = Json::Kind::Object;
      if (take('}')) return true;
      do {
        std::string name;
        Json item;
        if (!string(name) || !take(':') || !value(item, depth + 1)) return false;
        // A repeated name keeps its last value.
        v.fields[name] = std::move(item);
      } while (take(','));
      return take('}');
    }
    if (c == '[') {
      ++at_;
      v.kind = Json::Kind::Array;
      if (take(']')) return true;
      do {
        Json item;
        if (!value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
      } while (take(','));
      return take(']');
    }
    if (c == '"') return v.kind = Json::Kind::String, string(v.text);
    if (word("true")) return v.kind = Json::Kind::Bool, v.boolean = true, true;
    if (word("false")) return v.kind = Json::Kind::Bool, true;
    // Null leaves the default kind.
    if (word("null")) return true;
    // Anything else is tried as a number, so unknown text fails there.
    return v.kind = Json::Kind::Number, number(v.number);
  }

  std::string_view s_;
  size_t at_ = 0;
};

}  // namespace

std::optional<Json> parse_json(std::string_view text) { return Reader(text).document(); }

}  // namespace kv
