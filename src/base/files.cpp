#include "base/files.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "base/text.h"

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
// replaced: the write fails (see replace_file).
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
      *err = S_ISDIR(st.st_mode)    ? EISDIR
             : S_ISSOCK(st.st_mode) ? kErrorSocket
             : S_ISBLK(st.st_mode)  ? kErrorBlockDevice
                                    : EINVAL;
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

// Temporary files are named ".kv-{process id}-{counter}" in the folder of
// the file they become: short, so that a name as long as the file system
// allows can still be written.
constexpr std::string_view kTemporaryPrefix = ".kv-";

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

// Removes the temporary files in `folder` (empty, or ending in "/") of
// earlier writes that were killed before they could clean up: regular
// files with our names, of processes that no longer run.
void remove_stale_temporaries(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kTemporaryPrefix)) continue;
    const auto pid = temporary_owner(name.substr(kTemporaryPrefix.size()));
    // A process that still runs may still be writing its file.
    if (!pid || *pid == getpid() || kill(*pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = folder + std::string(name);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

// Creates a temporary file in `folder` (empty, or ending in "/"), with a
// name no other file has, 0666 less the umask. The descriptor, or -1 with
// errno set.
int create_temporary(const std::string& folder, std::string* temp_path) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = folder + std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp_path = prefix + std::to_string(counter++);
    const int fd = open(temp_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes `bytes` into a new temporary file in `folder` (empty, or ending in
// "/"), with `mode` when given, flushed to the disk and closed; removes the
// temporary files killed writes left there first. 0, or the error number;
// on failure nothing is left behind.
int write_temporary(const std::string& folder, std::string_view bytes, std::optional<mode_t> mode,
                    std::string* temp) {
  remove_stale_temporaries(folder);
  const int fd = create_temporary(folder, temp);
  if (fd < 0) return errno ? errno : EIO;
  int err = 0;
  if (mode) fchmod(fd, *mode);
  // fsync before the file gets its name: otherwise a crash soon after can
  // leave the name pointing at a file whose data never reached the disk.
  if (!write_all(fd, bytes) || fsync(fd) != 0) err = errno ? errno : EIO;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(temp->c_str());
  return err;
}

// Gives the file at `from` the name `to` unless something has that name
// (EEXIST then). 0, or the error number.
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // File systems without it (NFS): a new hard link never replaces a file.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Nor hard links: claim the name with an empty file, then move the
  // complete one onto it.
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return errno;
  close(fd);
  if (rename(from.c_str(), to.c_str()) == 0) return 0;
  const int err = errno;
  unlink(to.c_str());
  return err;
}

// Writes into the character device or pipe at `path`. SIGPIPE is held back
// meanwhile, so that a pipe's reader that has gone fails the write with
// EPIPE instead of ending the program. 0, or the error number; -1 when the
// node turned out to be something else once opened (nothing is written
// then).
int write_into_node(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    return -1;
  }
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  int err = write_all(fd, bytes) ? 0 : (errno ? errno : EIO);
  if (err == EPIPE) {
    // Take the signal the failed write raised for this thread, unless it
    // was pending before.
    const timespec now{0, 0};
    if (!sigismember(&old_mask, SIGPIPE)) sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

}  // namespace

int replace_file(const std::string& path, std::string_view bytes) {
  int err = 0;
  const auto target = write_target(path, &err);
  if (!target) return err ? err : EIO;
  std::string temp;
  if ((err = write_temporary(folder_of(target->path), bytes, target->mode, &temp))) return err;
  if (rename(temp.c_str(), target->path.c_str()) != 0) {
    err = errno;
    unlink(temp.c_str());
  }
  return err;
}

int write_file(const std::string& path, std::string_view bytes) {
  // The kernel follows the links here: /dev/stdout's leads through
  // /proc/self/fd, which names no path to follow by hand.
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISSOCK(st.st_mode)) return kErrorSocket;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      const int err = write_into_node(path, bytes);
      if (err != -1) return err;
    }
  }
  return replace_file(path, bytes);
}

int save_new_file(const std::string& folder, const std::function<std::string(unsigned)>& name_for,
                  std::string_view bytes, std::string* saved) {
  std::string temp;
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  if (const int err = write_temporary(prefix, bytes, std::nullopt, &temp)) return err;
  for (unsigned n = 1;; ++n) {
    const std::string path = join_path(folder, name_for(n));
    const int err = rename_without_replacing(temp, path);
    if (err == 0) {
      *saved = path;
      return 0;
    }
    if (err != EEXIST) {
      unlink(temp.c_str());
      return err;
    }
  }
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

std::string folder_failure_text(const std::string& folder, int error) {
  // The first part of the path, from its start, that is not a folder.
  for (size_t end = 0; end != std::string::npos && end < folder.size();) {
    end = folder.find('/', end + 1);
    const std::string part = folder.substr(0, end);
    struct stat st;
    if (lstat(part.c_str(), &st) != 0) break;
    const std::string shown = utf8_lossy(part);
    if (S_ISLNK(st.st_mode)) {
      if (stat(part.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) continue;
        return shown + " is a symbolic link to a file, not to a folder";
      }
      if (errno == ELOOP) return shown + " is a loop of symbolic links";
      if (errno == ENOENT)
        return shown + " is a symbolic link to " + utf8_lossy(link_text(part).value_or("?")) +
               ", which does not exist";
      break;
    }
    if (S_ISREG(st.st_mode)) return shown + " is a file, not a folder";
    if (!S_ISDIR(st.st_mode)) return shown + " is not a folder";
  }
  return os_error_text(error);
}

std::string os_error_text(int error) {
  switch (error) {
    case kErrorSocket: return "Is a socket, not a file";
    case kErrorBlockDevice: return "Is a block device, not a file";
    case kErrorNotRegularFile: return "Not a regular file";
  }
  const char* description = strerrordesc_np(error);
  const std::string text = description ? description : "Unknown error " + std::to_string(error);
  return text + " (os error " + std::to_string(error) + ")";
}

std::optional<std::string> nearest_existing_folder(const std::string& folder) {
  if (!folder.starts_with('/')) return std::nullopt;
  std::string path = folder;
  for (;;) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (path == "/" || slash == std::string::npos) return std::nullopt;
    path.erase(slash == 0 ? 1 : slash);
  }
}

int open_regular_file(const std::string& path) {
  // Checked before opening, since opening a device can have effects of its
  // own; checked again on the open file, which may be another one by then.
  // O_NONBLOCK: a pipe put there meanwhile is not waited on.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -errno;
  if (!S_ISREG(st.st_mode)) return -kErrorNotRegularFile;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -errno;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -kErrorNotRegularFile;
  }
  return fd;
}

std::optional<std::string> read_regular_file(const std::string& path, size_t max_bytes) {
  const int fd = open_regular_file(path);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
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
