// The settings file: where it lives, reading it once, writing it whole.
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "base/text.h"
#include "base/xdg_folders.h"
#include "settings/settings.h"

namespace kv {

std::string standard_save_folder(std::string_view name) { return utf8_lossy(user_folder(name)); }

Settings default_settings() {
  Settings s;
  s.save_dir = standard_save_folder("Desktop");
  return s;
}

std::string settings_path() {
  return join_path(config_home(), "kestrovin/settings.toml");
}

Settings load_settings() {
  const auto bytes = read_regular_file(settings_path(), kMaxSettingsFileBytes);
  if (!bytes) return default_settings();
  return settings_from_bytes(*bytes);
}

void save_settings(const Settings& settings) {
  const std::string path = settings_path();
  // A missing configuration folder is made private, as the desktop makes
  // it; the program's own folder in it gets 0777 less the umask. A failure
  // shows in the write.
  const std::string config = config_home();
  create_folders(config, 0700);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) create_folders(path.substr(0, slash), 0777);
  const auto text = settings_to_toml(settings);
  if (!text) return;
  // Written to a temporary file and renamed over the old one, so a failed
  // save leaves the previous file whole. Failures are dropped: the record
  // in memory keeps the change and the next save tries again.
  replace_file(path, *text);
}

}  // namespace kv
