// Asking a compositor over its IPC socket (a Unix stream socket), never
// waiting past a deadline: a capture never waits on it for long.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace kv::ipc {

using Deadline = std::chrono::steady_clock::time_point;

// A socket connected to `path` (non-blocking, closed on exec), or -1.
int connect_unix(const std::string& path);
bool send_all(int fd, const char* data, size_t size, Deadline until);
bool receive_exactly(int fd, char* data, size_t size, Deadline until);
// Everything the other side sends until it closes; none past the deadline
// or past `limit` bytes.
std::optional<std::string> receive_to_end(int fd, size_t limit, Deadline until);

}  // namespace kv::ipc
