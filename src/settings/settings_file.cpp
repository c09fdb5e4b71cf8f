// The settings file: where it lives, reading it once, writing it whole.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/text.h"
#include "settings/replace_file.h"
#include "settings/settings.h"

namespace kv {
namespace {

// The bytes of a regular file, or none. Anything else at the path (a
// folder, a pipe) counts as unreadable; a pipe is never waited on.
std::optional<std::string> read_regular_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> out;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char buf[16384];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        out = std::move(bytes);
        break;
      }
      bytes.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  return out;
}

}  // namespace

Settings default_settings() {
  Settings s;
  s.save_dir = utf8_lossy(join_path(home_folder(), "Desktop"));
  return s;
}

std::string settings_path() {
  return join_path(home_folder(), "Library/Application Support/Kestrovin/settings.toml");
}

Settings load_settings() {
  const auto bytes = read_regular_file(settings_path());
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
