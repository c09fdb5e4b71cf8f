// Names of saved screenshots and the parts of a path that saving needs.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// "Screenshot 2025-03-03 at 14.05.09.png" for that local time ("jpg"
// when jpeg), with ASCII digits whatever the locale.
std::string screenshot_file_name(const std::tm& local_time, bool jpeg);
// The name for a screenshot made now, in the local time zone.
std::string default_file_name(bool jpeg);

// The name the n-th file of a clash takes: "{stem} ({n}).{extension}",
// split at the name's last dot (no dot: the whole name is the stem and the
// extension is empty).
std::string numbered_file_name(std::string_view name, unsigned n);

// The last component of a path, trailing slashes and "." components
// ignored; none for an empty path, "/", "." or a path ending in "..".
std::optional<std::string_view> path_file_name(std::string_view path);
// The text after the last dot of the file name; none without a file name,
// without a dot, or when the only dot starts the name.
std::optional<std::string_view> path_extension(std::string_view path);
// The path without its last component ("" for a bare name); none for an
// empty path or "/".
std::optional<std::string> path_parent(std::string_view path);
// Whether a path asks for JPEG: an extension of exactly "jpg" or "jpeg".
bool path_wants_jpeg(std::string_view path);

}  // namespace kv
