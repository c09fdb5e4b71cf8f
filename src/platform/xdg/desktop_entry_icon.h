// The icon a desktop entry names for an application, found by the id the
// compositor gives its windows (a Wayland app id, or an X11 class).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv {

// The folders desktop entries live in, most important first:
// $XDG_DATA_HOME/applications (~/.local/share by default), then each of
// $XDG_DATA_DIRS (/usr/local/share:/usr/share by default) + /applications.
std::vector<std::string> desktop_entry_folders();

// The Icon of the desktop entry for `app_id` in `folders`: `<app_id>.desktop`
// (as given, then in lower case), else an entry whose StartupWMClass is the
// id (case aside). An icon name of the theme, or an absolute file path;
// none when no entry names one.
std::optional<std::string> desktop_entry_icon(const std::string& app_id, const std::vector<std::string>& folders);

}  // namespace kv
