/*
 * Finds the icon an application's desktop entry names. desktop_entry_folders builds the search
 * list from the XDG variables. desktop_entry_icon first tries files named after the id, then scans
 * every .desktop file for a matching StartupWMClass. entry_keys reads only the [Desktop Entry]
 * group of a bounded regular file. value_of picks the first non-empty value from what entry_keys
 * kept.
 */
#include "platform/xdg/desktop_entry_icon.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

// Far larger than any desktop entry; a bound on what is read.
constexpr std::uintmax_t kMaxEntryBytes = 1 << 20;

std::string lower(std::string s) {
  // The cast to unsigned char keeps std::tolower away from negative char values, which it does not
  // accept.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  // For example, "  Icon=x \r" becomes "Icon=x"; a line of only blanks becomes empty.
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The keys of the [Desktop Entry] group of the regular file at `path` that
// `wanted` names (others are not kept); empty when it is no such file.
std::vector<std::pair<std::string, std::string>> entry_keys(const fs::path& path,
                                                            const std::vector<std::string>& wanted) {
  std::error_code ec;
  // A node that is not a regular file, one over 1 MiB, or any status error yields no keys.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxEntryBytes || ec) return {};
  std::ifstream in(path);
  std::vector<std::pair<std::string, std::string>> out;
  bool in_group = false;
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Only the exact header [Desktop Entry] switches collection on; every other group's keys are
      // skipped.
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    if (!in_group || eq == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, eq));
    // Repeated keys are all kept in file order.
    if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) out.emplace_back(key, trimmed(line.substr(eq + 1)));
  }
  return out;
}

std::optional<std::string> value_of(const std::vector<std::pair<std::string, std::string>>& keys,
                                    const std::string& key) {
  // An empty value counts as absent, so "Icon=" lets later candidates win.
  for (const auto& [k, v] : keys)
    if (k == key && !v.empty()) return v;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> desktop_entry_folders() {
  std::vector<std::string> out;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Only absolute paths count; a relative XDG_DATA_HOME falls back to HOME.
  if (data_home && *data_home == '/')
    out.push_back(std::string(data_home) + "/applications");
  else if (home && *home == '/')
    out.push_back(std::string(home) + "/.local/share/applications");
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  // An unset or empty XDG_DATA_DIRS uses the default list; empty and relative entries are dropped.
  std::istringstream dirs(data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && dir[0] == '/') out.push_back(dir + "/applications");
  return out;
}

std::optional<std::string> desktop_entry_icon(const std::string& app_id, const std::vector<std::string>& folders) {
  // An id is a file name, never a path.
  if (app_id.empty() || app_id.find('/') != std::string::npos || app_id == "." || app_id == "..") return std::nullopt;
  // The exact name is tried in every folder before the lower-case one, and earlier folders win for
  // the same name.
  for (const std::string& name : {app_id, lower(app_id)})
    for (const std::string& folder : folders)
      if (auto icon = value_of(entry_keys(fs::path(folder) / (name + ".desktop"), {"Icon"}), "Icon")) return icon;
  const std::string wanted = lower(app_id);
  for (const std::string& folder : folders) {
    std::error_code ec;
    // A folder that cannot be listed, or fails partway, ends that folder's scan without error.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".desktop") continue;
      const auto keys = entry_keys(it->path(), {"Icon", "StartupWMClass"});
      const std::optional<std::string> wm_class = value_of(keys, "StartupWMClass");
      if (wm_class && lower(*wm_class) == wanted)
        if (auto icon = value_of(keys, "Icon")) return icon;
    }
  }
  return std::nullopt;
}

}  // namespace kv
