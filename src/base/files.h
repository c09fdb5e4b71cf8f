// Whole-file reads and writes that never leave a file half written, and
// where the running program lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Errors of the program's own, beside the system's error numbers, for
// os_error_text.
inline constexpr int kErrorSocket = 4096;         // "Is a socket, not a file"
inline constexpr int kErrorBlockDevice = 4097;    // "Is a block device, not a file"
inline constexpr int kErrorNotRegularFile = 4098;  // "Not a regular file"

// Writing files. Every write goes first to a temporary file with a short
// name (".kv-{process id}-{n}", so that any name the file system takes can
// be written) in the target's folder, flushed to the disk, and only then
// given its name: no failure (a full disk, a crash, a kill) ever leaves a
// file half written under its name. Temporary files of processes that no
// longer run (killed half way) are removed by the next write into the
// same folder.

// Writes `bytes` over `path`: the old file is replaced whole or, on any
// failure, left as it was. A new file gets 0666 less the umask; a file that
// exists keeps its permission bits. A symbolic link at `path` stays a link:
// the regular file it points to is replaced, or created when missing; a
// link to anything else makes the write fail and leaves that node alone
// (EISDIR for a folder, kErrorSocket, kErrorBlockDevice, EINVAL for a pipe
// or a character device). 0, or the error number.
int replace_file(const std::string& path, std::string_view bytes);

// Writes `bytes` to `path` as a command's output: straight into an
// existing character device or pipe (/dev/null, /dev/stdout, a FIFO; a
// pipe's reader is waited for, as any program's write to a pipe is), which
// is never replaced; anything else as replace_file does. A pipe whose
// reader has gone fails with EPIPE and ends nothing. 0, or the error
// number.
int write_file(const std::string& path, std::string_view bytes);

// Saves `bytes` in `folder` under the first of name_for(1), name_for(2),
// ... that no file has, not even a dangling symbolic link; the name is
// given to the complete file without ever replacing another, also when
// saves race for it. `saved` gets the path. 0, or the error number.
int save_new_file(const std::string& folder, const std::function<std::string(unsigned)>& name_for,
                  std::string_view bytes, std::string* saved);

// Creates the folder and every missing folder above it, each with `mode`
// less the umask; an existing folder is fine, and so is an empty path. 0,
// or the error number.
int create_folders(const std::string& path, unsigned mode);

// Why create_folders(`folder`) failed with `error`: the part of the path
// that is in the way when there is one ("/home/ann/Shots is a file, not a
// folder", "... is a symbolic link to /mnt/gone, which does not exist",
// "... is a loop of symbolic links"), else os_error_text(error).
std::string folder_failure_text(const std::string& folder, int error);

// The system's English description of an error number with the number:
// "Permission denied (os error 13)"; the program's own errors by their
// text alone.
std::string os_error_text(int error);

// The folder itself when `folder` is an absolute path of an existing
// folder, else the nearest of its parents that is one; none for a relative
// or empty path.
std::optional<std::string> nearest_existing_folder(const std::string& folder);

// Opens the regular file at `path` for reading: the descriptor (close it),
// or the negated error number. Anything else there (a folder, a pipe, a
// device, a socket) gives -kErrorNotRegularFile and is never waited on.
int open_regular_file(const std::string& path);

// The bytes of the regular file at `path`, or none (anything else there
// counts as unreadable, as for open_regular_file). A file longer than
// `max_bytes` counts as unreadable too; no more than `max_bytes` + 1 bytes
// of it are read.
std::optional<std::string> read_regular_file(const std::string& path, size_t max_bytes = SIZE_MAX);

// The absolute path of the running executable, or none.
std::optional<std::string> running_executable_path();

}  // namespace kv
