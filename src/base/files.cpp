#include "base/files.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kv {
namespace {

// The folder part of `path` with its last "/" ("" when it has none).
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The target of the symbolic link at `path`, or none.
std::optional<std::string> link_text(const std::string& path) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) return buf.substr(0, static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// What a write to a path changes: the name at the end of its symbolic
// links, so that the links survive the rename, and the permission bits of
// the regular file there (none when the name is missing and the write
// creates it).
struct WriteTarget {
  std::string path;
  std::optional<mode_t> mode;
};

// Follows the links from `path` to a regular file or a missing name. Any
// other node at the end (a folder, a device, a pipe, a socket) is not
// replaced: the write fails with EISDIR for a folder, EINVAL otherwise.
std::optional<WriteTarget> write_target(const std::string& path, int* err) {
  constexpr int kMaxLinks = 40;  // as the kernel allows when it follows them
  std::string name = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
      if (errno == ENOENT) return WriteTarget{name, std::nullopt};
      *err = errno;
      return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) return WriteTarget{name, st.st_mode & 07777};
    if (!S_ISLNK(st.st_mode)) {
      *err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return std::nullopt;
    }
    const auto text = link_text(name);
    if (!text) {
      *err = errno;
      return std::nullopt;
    }
    // A relative target is relative to the folder holding the link.
    name = !text->empty() && (*text)[0] == '/' ? *text : folder_of(name) + *text;
  }
  *err = ELOOP;
  return std::nullopt;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Temporary files are named ".{name}.tmp-{process id}-{counter}" beside
// the file they replace.
std::string temporary_prefix(const std::string& target) {
  const std::string folder = folder_of(target);
  return folder + "." + target.substr(folder.size()) + ".tmp-";
}

// The process id in `rest`, the part of a temporary file's name after the
// prefix, when it has the form "{pid}-{counter}"; none otherwise.
std::optional<pid_t> temporary_owner(std::string_view rest) {
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view counter = rest.substr(dash + 1);
  if (counter.empty() || counter.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  long long pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
  if (ec != std::errc() || end != rest.data() + dash || pid <= 0 || pid > INT_MAX)
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Removes the temporary files of earlier writes to `target` that were
// killed before they could clean up: regular files with our names, of
// processes that no longer run.
void remove_stale_temporaries(const std::string& target) {
  const std::string prefix = temporary_prefix(target);
  const std::string folder = folder_of(target);
  const std::string_view name_prefix = std::string_view(prefix).substr(folder.size());
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.substr(0, name_prefix.size()) != name_prefix) continue;
    const auto pid = temporary_owner(name.substr(name_prefix.size()));
    // A process that still runs may still be writing its file.
    if (!pid || *pid == getpid() || kill(*pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + std::string(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

// Creates a temporary file beside `target`, with a name no other file has.
int create_temporary(const std::string& target, std::string* temp_path) {
  static unsigned counter = 0;
  const std::string prefix = temporary_prefix(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp_path = prefix + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

int replace_file(const std::string& path, std::string_view bytes) {
  int err = 0;
  const auto target = write_target(path, &err);
  if (!target) return err ? err : EIO;
  remove_stale_temporaries(target->path);
  std::string temp;
  const int fd = create_temporary(target->path, &temp);
  if (fd < 0) return errno ? errno : EIO;
  if (target->mode) fchmod(fd, *target->mode);
  // fsync before the rename: otherwise a crash soon after can leave the new
  // name pointing at a file whose data never reached the disk.
  if (!write_all(fd, bytes) || fsync(fd) != 0) err = errno ? errno : EIO;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(temp.c_str(), target->path.c_str()) != 0) err = errno;
  if (err != 0) unlink(temp.c_str());
  return err;
}

int create_file_exclusive(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = write_all(fd, bytes) ? 0 : (errno ? errno : EIO);
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(path.c_str());
  return err;
}

int create_folders(const std::string& path, unsigned mode) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  if (mkdir(path.c_str(), mode) == 0) return 0;
  int err = errno;
  if (err == ENOENT) {
    // Make the parent first, then try again.
    std::string parent = path;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    if (slash != std::string::npos) {
      parent.erase(slash == 0 ? 1 : slash);
      if (parent != path) {
        if (const int e = create_folders(parent, mode)) return e;
        if (mkdir(path.c_str(), mode) == 0) return 0;
        err = errno;
      }
    }
  }
  // Someone else may have made it meanwhile.
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return err;
}

std::string os_error_text(int error) {
  const char* description = strerrordesc_np(error);
  const std::string text = description ? description : "Unknown error " + std::to_string(error);
  return text + " (os error " + std::to_string(error) + ")";
}

std::optional<std::string> read_regular_file(const std::string& path, size_t max_bytes) {
  // Checked before opening, since opening a device can have effects of its
  // own; checked again on the open file, which may be another one by then.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string bytes;
    char buf[16384];
    for (;;) {
      // Never more than one byte past the limit, whatever the file's size.
      const size_t room = max_bytes - bytes.size();
      const ssize_t n = read(fd, buf, room < sizeof buf ? room + 1 : sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        out = std::move(bytes);
        break;
      }
      bytes.append(buf, static_cast<size_t>(n));
      if (bytes.size() > max_bytes) break;
    }
  }
  close(fd);
  return out;
}

std::optional<std::string> running_executable_path() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

}  // namespace kv
