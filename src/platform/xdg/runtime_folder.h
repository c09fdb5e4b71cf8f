// Where the program keeps what lasts only as long as the user's session:
// the single-instance lock and its socket.
#pragma once

#include <string>

namespace kv {

// An open folder descriptor that closes itself.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct RuntimeFolder {
  std::string path;
  FolderHandle handle;  // none when the folder cannot be opened
  // Set when the folder must not be used; the launch then says this and
  // ends.
  std::string problem;
};

// The user's runtime folder: XDG_RUNTIME_DIR when it is set (the
// session's own, taken as it is). Otherwise "kestrovin-{uid}" in TMPDIR (or
// /tmp), a folder shared with other users: made with mode 0700 when
// missing, and used only when it is a folder, not a symbolic link, that
// belongs to this user and that no other user may enter. Anything else
// there gives a problem that names the path and what is wrong with it
// ("/tmp/kestrovin-1000 is a symbolic link, not a folder").
RuntimeFolder open_runtime_folder();

// The single-instance lock file: a descriptor, or -1 with nothing wrong
// (it cannot be made at all: no such folder, a read-only one), or -1 with
// a problem.
struct LockFile {
  int fd = -1;
  std::string problem;
};

// Opens the lock file `name` in the runtime folder, made (mode 0600) when
// missing, never through a symbolic link at its name. It must be a regular
// file of this user: a link, a folder, a pipe, a device or another user's
// file there gives a problem naming its path.
LockFile open_lock_file(const RuntimeFolder& folder, const std::string& name);

}  // namespace kv
