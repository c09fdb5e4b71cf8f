#include "settings/toml_nesting.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kv {
namespace {

enum class Lexeme { Plain, Comment, Basic, Literal, MultiBasic, MultiLiteral };

// The length of the run of `c` that starts at `i`.
size_t run_of(std::string_view text, size_t i, char c) {
  size_t n = 0;
  while (i + n < text.size() && text[i + n] == c) ++n;
  return n;
}

}  // namespace

size_t toml_nesting_bound(std::string_view text) {
  size_t worst = 0;
  size_t header_levels = 0;  // bound on the depth of the last header's table
  // The open brackets and braces, innermost last, each with the depth of
  // the array or table it opened.
  std::vector<std::pair<char, size_t>> open;
  const auto context = [&] { return open.empty() ? header_levels : open.back().second; };
  bool line_start = true;  // nothing but blanks and comments yet
  bool header = false;     // this line is a table header
  size_t header_brackets = 0;  // [a] makes 1 level, [[a]] 2 (array, table)
  bool in_key = true;      // a dot now separates the parts of a key
  size_t key_dots = 0;     // dots in the key being read
  size_t here = 0;         // depth of the next value in an array
  Lexeme lexeme = Lexeme::Plain;

  const auto end_line = [&] {
    if (header) {
      // Each part but the last may name an array of tables made by an
      // earlier [[header]], which adds the level of its last element.
      header_levels = 2 * key_dots + header_brackets;
      worst = std::max(worst, header_levels);
      header = false;
    }
    line_start = true;
    if (open.empty()) {
      in_key = true;
      key_dots = 0;
    }
  };

  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (lexeme) {
      case Lexeme::Comment:
        if (c == '\n') {
          lexeme = Lexeme::Plain;
          end_line();
        }
        continue;
      case Lexeme::Basic:
      case Lexeme::Literal:
        // A single-line string ends at its quote; a line feed ends it too
        // (the text is then invalid, and the parser stops there).
        if (c == '\\' && lexeme == Lexeme::Basic && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (c == (lexeme == Lexeme::Basic ? '"' : '\'')) {
          lexeme = Lexeme::Plain;
        } else if (c == '\n') {
          lexeme = Lexeme::Plain;
          end_line();
        }
        continue;
      case Lexeme::MultiBasic:
      case Lexeme::MultiLiteral: {
        const char quote = lexeme == Lexeme::MultiBasic ? '"' : '\'';
        if (c == '\\' && lexeme == Lexeme::MultiBasic) {
          ++i;
        } else if (c == quote) {
          // Three quotes close the string; up to two more before them are
          // part of it.
          const size_t run = run_of(text, i, quote);
          if (run >= 3) lexeme = Lexeme::Plain;
          i += run - 1;
        }
        continue;
      }
      case Lexeme::Plain:
        break;
    }
    switch (c) {
      case ' ':
      case '\t':
      case '\r':
        continue;
      case '\n':
        end_line();
        continue;
      case '#':
        lexeme = Lexeme::Comment;
        continue;
      default:
        break;
    }
    const bool first = line_start;
    line_start = false;
    if (header) {
      if (c == '.') ++key_dots;  // brackets and strings need nothing more
    } else if (first && open.empty() && c == '[') {
      header = true;
      header_brackets = std::min<size_t>(run_of(text, i, '['), 2);
      i += header_brackets - 1;
      key_dots = 0;
    }
    if (header) {
      if (c == '"' || c == '\'') lexeme = c == '"' ? Lexeme::Basic : Lexeme::Literal;
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        if (run_of(text, i, c) >= 3) {
          lexeme = c == '"' ? Lexeme::MultiBasic : Lexeme::MultiLiteral;
          i += 2;
        } else {
          lexeme = c == '"' ? Lexeme::Basic : Lexeme::Literal;
        }
        break;
      case '.':
        if (in_key) ++key_dots;
        break;
      case '=':
        here = context() + key_dots + 1;
        worst = std::max(worst, here);
        in_key = false;
        break;
      case '[':
        open.emplace_back('[', here);
        here = open.back().second + 1;
        worst = std::max(worst, here);
        break;
      case '{':
        open.emplace_back('{', here);
        in_key = true;
        key_dots = 0;
        break;
      case ',':
        if (open.empty()) break;
        if (open.back().first == '{') {
          in_key = true;
          key_dots = 0;
        } else {
          here = open.back().second + 1;
        }
        break;
      case ']':
      case '}':
        if (!open.empty()) open.pop_back();
        break;
      default:
        break;
    }
  }
  end_line();
  return worst;
}

}  // namespace kv
