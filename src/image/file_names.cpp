/*
 * Builds screenshot file names from a time and picks apart paths by plain string scanning on '/',
 * without touching the file system.
 */
#include "image/file_names.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "base/fatal.h"

namespace kv {

std::string screenshot_file_name(const std::tm& t, bool jpeg) {
  // snprintf writes ASCII digits in every locale.
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the adjustments; the buffer is far larger
  // than the 22 characters normally produced.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d at %02d.%02d.%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return std::string("Screenshot ") + stamp + (jpeg ? ".jpg" : ".png");
}

std::string default_file_name(bool jpeg) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  // localtime_r fills local only on success; failure is fatal.
  if (!localtime_r(&now, &local)) fatal("the local time cannot be had");
  return screenshot_file_name(local, jpeg);
}

std::string numbered_file_name(std::string_view name, unsigned n) {
  // Example: name "a.tar.gz" with n 2 splits at the last dot into "a.tar (2).gz".
  const size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return std::string(stem) + " (" + std::to_string(n) + ")." + std::string(extension);
}

namespace {

// Where the last component of a path starts and ends, trailing slashes and
// "." components skipped (a "." that starts the path counts); none for an
// empty path or "/".
std::optional<std::pair<size_t, size_t>> last_component(std::string_view path) {
  size_t end = path.size();
  for (;;) {
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    // A "." component is skipped by moving end to its start and scanning again, unless it begins
    // the path; example: "a/b/./" ends at the component "b", spanning 2 to 3.
    if (path.substr(start, end - start) != "." || start == 0) return std::make_pair(start, end);
    end = start;
  }
}

}  // namespace

std::optional<std::string_view> path_file_name(std::string_view path) {
  const auto c = last_component(path);
  if (!c) return std::nullopt;
  const std::string_view name = path.substr(c->first, c->second - c->first);
  // Reached for "." at the start or a ".." component, neither of which names a file.
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  const size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string> path_parent(std::string_view path) {
  const auto c = last_component(path);
  if (!c) return std::nullopt;
  size_t end = c->first;
  while (end > 0 && path[end - 1] == '/') --end;
  // Slashes before the component are dropped; when only slashes remained, as in "/a", the parent
  // is the root "/", while a bare "a" gives "".
  if (end == 0 && c->first > 0) return std::string("/");
  return std::string(path.substr(0, end));
}

bool path_wants_jpeg(std::string_view path) {
  const auto ext = path_extension(path);
  return ext && (*ext == "jpg" || *ext == "jpeg");
}

}  // namespace kv
