#include "platform/xdg/runtime_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "base/text.h"

namespace kv {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What is wrong with the node of `st`, shown as `shown`, for a folder
// (`want_folder`) or a regular file of this user that no one else may open
// by `others_mask`; "" when nothing is.
std::string node_problem(const struct stat& st, const std::string& shown, bool want_folder, mode_t others_mask) {
  const std::string wanted = want_folder ? "folder" : "file";
  if (S_ISLNK(st.st_mode)) return shown + " is a symbolic link, not a " + wanted;
  if (want_folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return shown + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a " + wanted);
  if (st.st_uid != geteuid()) return shown + " belongs to another user";
  if (st.st_mode & others_mask) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return shown + " is open to other users (mode " + mode + ")";
  }
  return "";
}

// Opens `name` in the folder `dir_fd` with `flags`, never through a
// symbolic link at the name, and checks what it opened. The descriptor, or
// -1 with `problem` set when something wrong is there; -1 with no problem
// when nothing is there and it could not be made (`error` then tells why).
int open_checked(int dir_fd, const std::string& name, int flags, bool want_folder, mode_t others_mask,
                 const std::string& shown, std::string* problem, int* error) {
  struct stat st;
  const int fd = ::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    *problem = node_problem(st, shown, want_folder, others_mask);
    if (problem->empty()) *problem = shown + " cannot be opened: " + os_error_text(*error);
    return -1;
  }
  *problem = ::fstat(fd, &st) == 0 ? node_problem(st, shown, want_folder, others_mask)
                                   : shown + ": " + os_error_text(errno);
  if (problem->empty()) return fd;
  ::close(fd);
  return -1;
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RuntimeFolder open_runtime_folder() {
  RuntimeFolder out;
  if (std::string xdg = environment("XDG_RUNTIME_DIR"); !xdg.empty()) {
    out.path = std::move(xdg);
    out.handle = FolderHandle(::open(out.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return out;
  }
  std::string shared = environment("TMPDIR");
  if (shared.empty()) shared = "/tmp";
  const std::string name = "kestrovin-" + std::to_string(geteuid());
  out.path = join_path(shared, name);
  const std::string shown = utf8_lossy(out.path);
  // Everything below is looked up from the shared folder's descriptor and
  // never through a link planted at our name.
  const FolderHandle base(::open(shared.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (base.fd() < 0) {
    out.problem = utf8_lossy(shared) + " cannot be opened: " + os_error_text(errno);
    return out;
  }
  if (::mkdirat(base.fd(), name.c_str(), 0700) != 0 && errno != EEXIST) {
    out.problem = shown + " cannot be made: " + os_error_text(errno);
    return out;
  }
  int error = 0;
  out.handle = FolderHandle(open_checked(base.fd(), name, O_RDONLY | O_DIRECTORY, /*want_folder=*/true, 0077, shown,
                                         &out.problem, &error));
  if (out.handle.fd() < 0 && out.problem.empty()) out.problem = shown + " cannot be opened: " + os_error_text(error);
  return out;
}

LockFile open_lock_file(const RuntimeFolder& folder, const std::string& name) {
  LockFile out;
  if (folder.handle.fd() < 0) return out;
  // O_NONBLOCK and O_NOCTTY: a pipe or a device there is looked at, never
  // waited on or made the terminal.
  int error = 0;
  out.fd = open_checked(folder.handle.fd(), name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY, /*want_folder=*/false, 0,
                        utf8_lossy(join_path(folder.path, name)), &out.problem, &error);
  return out;
}

}  // namespace kv
