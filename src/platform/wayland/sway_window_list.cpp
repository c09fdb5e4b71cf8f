#include "platform/wayland/sway_window_list.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/wayland/sway_tree.h"

namespace kv {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kGetTree = 4;
constexpr int kTimeoutMs = 400;
// Far more than any tree sway sends; a bound on what is read.
constexpr uint32_t kMaxReply = 64u << 20;

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

bool write_all(int fd, const char* p, size_t n, Clock::time_point until) {
  while (n > 0) {
    pollfd pfd{fd, POLLOUT, 0};
    if (poll(&pfd, 1, remaining_ms(until)) <= 0) return false;
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w, n -= size_t(w);
  }
  return true;
}

bool read_all(int fd, char* p, size_t n, Clock::time_point until) {
  while (n > 0) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, remaining_ms(until)) <= 0) return false;
    const ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r, n -= size_t(r);
  }
  return true;
}

// sway's answer to a request of `type` (its JSON), or none.
std::optional<std::string> ask_sway(const std::string& socket_path, uint32_t type) {
  sockaddr_un addr{};
  if (socket_path.empty() || socket_path.size() >= sizeof(addr.sun_path)) return std::nullopt;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size());
  const auto until = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
  std::optional<std::string> answer;
  char header[14];
  std::memcpy(header, kMagic, 6);
  const uint32_t empty = 0;
  std::memcpy(header + 6, &empty, 4);
  std::memcpy(header + 10, &type, 4);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && write_all(fd, header, 14, until) &&
      read_all(fd, header, 14, until) && std::memcmp(header, kMagic, 6) == 0) {
    uint32_t length = 0, reply_type = 0;
    std::memcpy(&length, header + 6, 4);
    std::memcpy(&reply_type, header + 10, 4);
    std::string body(length <= kMaxReply ? length : 0, '\0');
    if (reply_type == type && length <= kMaxReply && read_all(fd, body.data(), length, until)) answer = std::move(body);
  }
  close(fd);
  return answer;
}

}  // namespace

std::optional<std::vector<WindowListEntry>> SwayWindowList::on_screen_windows() const {
  const std::optional<std::string> tree = ask_sway(socket_, kGetTree);
  if (!tree) return std::nullopt;
  return windows_of_sway_tree(*tree);
}

}  // namespace kv
