/*
 * Finds the user's configuration folder and named user folders, reading user-dirs.dirs as plain
 * data, line by line. user_folder builds the key from the name, reads the file under config_home
 * and passes its text to user_folder_in, which hands each line to folder_on_line and keeps the
 * last match. With no file text or no match it falls back to the home folder joined with the name.
 */
#include "base/xdg_folders.h"

#include <cstdlib>

#include "base/files.h"
#include "base/text.h"

namespace kv {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void skip_blanks(std::string_view& s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
}

// The folder one line names for `key`, or none when the line is about
// another key or not in the file's form.
std::optional<std::string> folder_on_line(std::string_view line, std::string_view key, std::string_view home) {
  skip_blanks(line);
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  skip_blanks(line);
  if (!line.starts_with('=')) return std::nullopt;  // also XDG_DESKTOP_DIR_X=
  line.remove_prefix(1);
  skip_blanks(line);
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);

  // With home "/home/u", "$HOME/Desktop/" gives "/home/u/Desktop"; with home "/", "$HOME/Desktop"
  // gives "/Desktop", because a slash after a trailing slash is skipped.
  std::string folder;
  // "$HOME" counts only when followed by "/" or the closing quote, so "$HOMEX" is rejected; any
  // other value must start with "/".
  if (line.starts_with("$HOME") && line.size() > 5 && (line[5] == '/' || line[5] == '"')) {
    folder = home;
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  bool closed = false;
  while (!line.empty()) {
    char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\') {
      // A backslash as the last byte leaves the quote unclosed, so the line is rejected.
      if (line.empty()) break;
      c = line.front();
      line.remove_prefix(1);
    }
    if (c == '\0') return std::nullopt;  // no path holds one
    // "$HOME/x" with a home that ends in "/" gets one "/" between them.
    if (c == '/' && !folder.empty() && folder.back() == '/') continue;
    folder.push_back(c);
  }
  if (!closed) return std::nullopt;
  skip_blanks(line);
  // After the closing quote only blanks or a "#" comment may follow.
  if (!line.empty() && !line.starts_with('#')) return std::nullopt;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return std::nullopt;  // "$HOME" with an empty HOME
  return folder;
}

}  // namespace

std::string config_home() {
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  if (configured && configured[0] == '/') return configured;
  return join_path(home_folder(), ".config");
}

std::optional<std::string> user_folder_in(std::string_view text, std::string_view key, std::string_view home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // The last line needs no newline; npos empties the text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Later matches overwrite earlier ones, so the last valid line for the key wins.
    if (auto folder = folder_on_line(line, key, home)) found = std::move(folder);
  }
  return found;
}

std::string user_folder(std::string_view name) {
  std::string key = "XDG_";
  // Only ASCII a to z are upper-cased: "Desktop" gives "XDG_DESKTOP_DIR".
  for (char c : name) key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  key += "_DIR";
  const std::string home = home_folder();
  // When the file yields no text or names no folder for the key, the home folder joined with the
  // name is used.
  if (const auto text = read_regular_file(join_path(config_home(), "user-dirs.dirs"), kMaxUserDirsFileBytes)) {
    if (auto folder = user_folder_in(*text, key, home)) return *folder;
  }
  return join_path(home, name);
}

}  // namespace kv
