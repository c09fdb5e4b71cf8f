/*
 * Builds the object paths and tokens that portal calls use, and checks the files a portal answers
 * with. The two path functions join the portal path, a kind, the sender element and a token.
 * file_path_of_uri and is_in_temporary_folder turn a screenshot's URI into a path and test whether
 * it lies in a temporary folder, rejecting anything they cannot read plainly.
 */
#include "platform/portal/portal_names.h"

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace kv {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 for any character that is not a hex digit.
  return -1;
}

// The path's elements between slashes; empty ones ("//") are kept.
std::vector<std::string_view> elements(std::string_view path) {
  std::vector<std::string_view> out;
  // Starts past the first character, which is taken to be the leading slash: "/tmp/" gives "tmp"
  // and "", and "/" gives one empty element.
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string portal_sender_element(std::string_view unique_name) {
  // Only one leading colon is removed; every dot becomes an underscore.
  std::string out(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : out)
    if (c == '.') c = '_';
  return out;
}

std::string portal_request_path(std::string_view unique_name, std::string_view token) {
  return std::string(kPortalPath) + "/request/" + portal_sender_element(unique_name) + "/" + std::string(token);
}

std::string portal_session_path(std::string_view unique_name, std::string_view token) {
  return std::string(kPortalPath) + "/session/" + portal_sender_element(unique_name) + "/" + std::string(token);
}

std::string portal_token() {
  // The counter keeps tokens unique within the process even when getrandom fails and the random
  // part is 0; the text is at most 47 characters, so it fits in the buffer.
  static std::atomic<uint64_t> counter{0};
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != sizeof random) random = 0;
  char text[64];
  std::snprintf(text, sizeof text, "kestrovin_%llu_%016llx", static_cast<unsigned long long>(++counter),
                static_cast<unsigned long long>(random));
  return text;
}

std::optional<std::string> file_path_of_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  std::string_view rest = uri.substr(scheme.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest = rest.substr(slash);
  // A query or fragment has no place in a file's URI.
  if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // An escape needs two more characters: in "/%4" the percent at 1 fails, since 3 is not below
    // the size 3.
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]), low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

bool is_in_temporary_folder(std::string_view path, const std::vector<std::string>& temporary_folders) {
  if (!path.starts_with('/')) return false;
  const std::vector<std::string_view> parts = elements(path);
  // Any empty element (a trailing or doubled slash), or a . or .. element, rejects the path
  // outright, so the path never needs normalising.
  for (std::string_view p : parts)
    if (p.empty() || p == "." || p == "..") return false;
  for (const std::string& folder : temporary_folders) {
    if (!folder.starts_with('/')) continue;
    std::vector<std::string_view> inside = elements(folder);
    // "/tmp/" names the same folder as "/tmp".
    while (!inside.empty() && inside.back().empty()) inside.pop_back();
    // Equal length means the folder itself: "/tmp/a" lies inside "/tmp" (2 elements against 1),
    // but "/tmp" does not.
    if (parts.size() <= inside.size()) continue;
    bool under = true;
    // Elements compare whole, so "/tmpx/a" is not under "/tmp".
    for (size_t i = 0; i < inside.size() && under; ++i) under = parts[i] == inside[i];
    if (under) return true;
  }
  return false;
}

}  // namespace kv
