// The user's choices and the one place they are read and changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

struct Settings {
  std::string hotkey = "cmd_shift_2";
  std::string save_dir;  // the desktop folder (standard_save_folder("Desktop"))
  std::string format = "png";  // exactly "jpg" selects JPEG
  bool magnifier = true;
  bool remember_tool = false;  // kept in the file, not consulted
  uint64_t last_color = 0;
  double last_width = 3.0;
  friend bool operator==(const Settings&, const Settings&) = default;
};

Settings default_settings();
// A named user folder ("Desktop", "Pictures") as a save_dir text: the one
// the desktop's user-dirs.dirs names, else the home folder joined with the
// name (both read now), lossy UTF-8.
std::string standard_save_folder(std::string_view name);
// The settings file path, as bytes: kestrovin/settings.toml in the user's
// configuration folder (XDG_CONFIG_HOME, by default ~/.config).
std::string settings_path();
// Reads the file; whatever goes wrong yields the defaults.
Settings load_settings();
// A copy of the current settings, loading them on first use.
Settings settings_snapshot();
// Applies `change` to the settings and writes the whole file. The change
// must not read or update the settings itself.
void update_settings(const std::function<void(Settings&)>& change);
// Writes the file; every failure is dropped.
void save_settings(const Settings& settings);
// The file text, or none when it cannot be made (a text field that is not
// valid UTF-8).
std::optional<std::string> settings_to_toml(const Settings& settings);
// The largest settings file that is read. The file the program writes is
// seven short lines; a larger one gives the defaults, unread.
constexpr size_t kMaxSettingsFileBytes = 64 * 1024;
// The settings that the bytes of a settings file hold: the whole default
// record when they are not UTF-8, not TOML, or give one of the seven keys a
// value of the wrong kind; the default of each field whose key is absent.
// Bytes larger than kMaxSettingsFileBytes, or nested far deeper than any
// settings file needs, also give the defaults without being parsed.
Settings settings_from_bytes(std::string_view bytes);

}  // namespace kv
