// Replacing a file's contents as a whole, so that no failure (a full disk,
// a crash, a lost permission) ever leaves it empty or half written.
#pragma once

#include <string>
#include <string_view>

namespace kv {

// Writes `bytes` to a new file in the same folder and renames it over
// `path`. A new file gets 0666 less the umask; a file that exists keeps
// its permission bits, and a symbolic link at `path` stays a link while
// the file it points to is replaced. On failure the old file is untouched,
// the temporary file is removed and the answer is false.
bool replace_file(const std::string& path, std::string_view bytes);

}  // namespace kv
