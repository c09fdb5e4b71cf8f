#include "platform/xdg/autostart_login_item.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "base/xdg_folders.h"

namespace kv {
namespace {

std::string error_text(int err) { return std::strerror(err); }

// The escapes of a desktop entry string value.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string quote_exec_argument(const std::string& argument) {
  // Inside double quotes, ", `, $ and \ take a backslash; % starts a field
  // code anywhere and is doubled. The string escapes apply on top.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escape_string_value(quoted);
}

std::string autostart_entry_text(const std::string& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Kestrovin\n"
         "Comment=Screenshot utility in the status bar\n"
         "Exec=" +
         quote_exec_argument(executable) +
         "\n"
         "Terminal=false\n";
}

bool desktop_entry_hidden(const std::string& text) {
  bool in_entry_group = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!in_entry_group || eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) == "Hidden") return trim(line.substr(eq + 1)) == "true";
  }
  return false;
}

AutostartLoginItem::AutostartLoginItem(std::optional<std::string> executable) : executable_(std::move(executable)) {}

std::string AutostartLoginItem::entry_path() {
  return join_path(config_home(), "autostart/kestrovin.desktop");
}

int AutostartLoginItem::status() const {
  const auto text = read_regular_file(entry_path());
  return text && !desktop_entry_hidden(*text) ? 1 : 0;
}

bool AutostartLoginItem::register_item(std::string* error) {
  auto fail = [error](int err) {
    if (error) *error = error_text(err);
    return false;
  };
  const std::optional<std::string> executable = executable_ ? executable_ : running_executable_path();
  if (!executable) return fail(errno);
  // Desktop entries are UTF-8 text: a path that is not cannot be written
  // faithfully.
  if (!is_valid_utf8(*executable)) return fail(EILSEQ);

  // A missing configuration folder is made private, as the desktop makes
  // it. Something else in the way of a folder shows in the write, with
  // the system's reason.
  const std::string config = config_home();
  if (int err = create_folders(config, 0700); err && err != EEXIST) return fail(err);
  if (int err = create_folders(join_path(config, "autostart"), 0755); err && err != EEXIST) return fail(err);
  if (int err = replace_file(entry_path(), autostart_entry_text(*executable))) return fail(err);
  return true;
}

bool AutostartLoginItem::unregister_item(std::string* error) {
  if (unlink(entry_path().c_str()) == 0 || errno == ENOENT) return true;
  if (error) *error = error_text(errno);
  return false;
}

}  // namespace kv
