// Whole-file reads and writes that never leave a file half written, and
// where the running program lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Writes `bytes` to a new file in the same folder and renames it over
// `path`, so that no failure (a full disk, a crash, a lost permission) ever
// leaves it empty or half written. A new file gets 0666 less the umask; a
// file that exists keeps its permission bits. A symbolic link at `path`
// stays a link: the regular file it points to is replaced, or created when
// missing; a link to anything else (a folder, a device, a pipe) makes the
// write fail and leaves that node alone. On failure the old file is
// untouched and the temporary file removed; temporary files that earlier
// writes killed half way left beside the file are removed too. 0, or the
// error number.
int replace_file(const std::string& path, std::string_view bytes);

// Creates a new file at `path` holding `bytes`, only when nothing is there
// yet: not even a dangling symbolic link (that is EEXIST). A new file gets
// 0666 less the umask. A write that fails removes the file again. 0, or
// the error number.
int create_file_exclusive(const std::string& path, std::string_view bytes);

// Creates the folder and every missing folder above it, each with `mode`
// less the umask; an existing folder is fine, and so is an empty path. 0,
// or the error number.
int create_folders(const std::string& path, unsigned mode);

// The system's English description of an error number with the number:
// "Permission denied (os error 13)".
std::string os_error_text(int error);

// The bytes of the regular file at `path`, or none. Anything else there (a
// folder, a pipe, a device) counts as unreadable and is never opened, so a
// pipe is never waited on. A file longer than `max_bytes` counts as
// unreadable too; no more than `max_bytes` + 1 bytes of it are read.
std::optional<std::string> read_regular_file(const std::string& path, size_t max_bytes = SIZE_MAX);

// The absolute path of the running executable, or none.
std::optional<std::string> running_executable_path();

}  // namespace kv
