/*
 * Blocking-style helpers over a non-blocking Unix stream socket. Each send or receive step first
 * waits with poll for readiness and gives up once the deadline passes. A caller passes one
 * deadline through its sends and receives, so that deadline bounds the whole exchange.
 */
#include "platform/wayland/compositor_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kv::ipc {
namespace {

int remaining_ms(Deadline until) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  // Clamped at zero so that a passed deadline makes poll return at once, since a negative timeout
  // would block without end.
  return left > 0 ? int(left) : 0;
}

bool ready(int fd, short events, Deadline until) {
  pollfd pfd{fd, events, 0};
  return poll(&pfd, 1, remaining_ms(until)) > 0;
}

}  // namespace

int connect_unix(const std::string& path) {
  sockaddr_un addr{};
  // The length must leave room for the terminating zero, which the zeroed address already holds.
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_all(int fd, const char* data, size_t size, Deadline until) {
  while (size > 0) {
    if (!ready(fd, POLLOUT, until)) return false;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    const ssize_t w = ::send(fd, data, size, MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w, size -= size_t(w);
  }
  return true;
}

bool receive_exactly(int fd, char* data, size_t size, Deadline until) {
  while (size > 0) {
    if (!ready(fd, POLLIN, until)) return false;
    const ssize_t r = ::read(fd, data, size);
    if (r <= 0) return false;
    data += r, size -= size_t(r);
  }
  return true;
}

std::optional<std::string> receive_to_end(int fd, size_t limit, Deadline until) {
  std::string out;
  char block[16384];
  for (;;) {
    if (!ready(fd, POLLIN, until)) return std::nullopt;
    const ssize_t r = ::read(fd, block, sizeof block);
    if (r < 0) return std::nullopt;
    if (r == 0) return out;
    // The check comes before appending, so the result never grows past limit.
    if (out.size() + size_t(r) > limit) return std::nullopt;
    out.append(block, size_t(r));
  }
}

}  // namespace kv::ipc
