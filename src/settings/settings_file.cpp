// The settings file: where it lives, reading it once, writing it whole.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/files.h"
#include "base/text.h"
#include "settings/settings.h"

namespace kv {

std::string standard_save_folder(std::string_view name) { return utf8_lossy(join_path(home_folder(), name)); }

Settings default_settings() {
  Settings s;
  s.save_dir = standard_save_folder("Desktop");
  return s;
}

std::string settings_path() {
  return join_path(home_folder(), "Library/Application Support/Kestrovin/settings.toml");
}

Settings load_settings() {
  const auto bytes = read_regular_file(settings_path(), kMaxSettingsFileBytes);
  if (!bytes) return default_settings();
  return settings_from_bytes(*bytes);
}

void save_settings(const Settings& settings) {
  const std::string path = settings_path();
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    // New folders get 0777 less the umask; a failure shows in the write.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.substr(0, slash)), ec);
  }
  const auto text = settings_to_toml(settings);
  if (!text) return;
  // Written to a temporary file and renamed over the old one, so a failed
  // save leaves the previous file whole. Failures are dropped: the record
  // in memory keeps the change and the next save tries again.
  replace_file(path, *text);
}

}  // namespace kv
