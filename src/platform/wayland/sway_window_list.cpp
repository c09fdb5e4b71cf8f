/*
 * Fetches the window list by asking sway for its tree over the IPC socket and handing the JSON
 * reply to windows_of_sway_tree. Each call opens a fresh connection, sends one request and reads
 * one reply, all against a single deadline.
 */
#include "platform/wayland/sway_window_list.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/wayland/compositor_ipc.h"
#include "platform/wayland/sway_tree.h"

namespace kv {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kGetTree = 4;
constexpr int kTimeoutMs = 400;
// Far more than any tree sway sends; a bound on what is read.
constexpr uint32_t kMaxReply = 64u << 20;

// sway's answer to a request of `type` (its JSON), or none.
std::optional<std::string> ask_sway(const std::string& socket_path, uint32_t type) {
  const int fd = ipc::connect_unix(socket_path);
  if (fd < 0) return std::nullopt;
  // One deadline covers the send, the reply header and the body together.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  std::optional<std::string> answer;
  // The header is 6 magic bytes, a 4-byte payload length and a 4-byte message type, in host byte
  // order. The request's payload is empty, and the same buffer then receives the reply header.
  char header[14];
  std::memcpy(header, kMagic, 6);
  const uint32_t empty = 0;
  std::memcpy(header + 6, &empty, 4);
  std::memcpy(header + 10, &type, 4);
  if (ipc::send_all(fd, header, 14, until) && ipc::receive_exactly(fd, header, 14, until) &&
      std::memcmp(header, kMagic, 6) == 0) {
    uint32_t length = 0, reply_type = 0;
    std::memcpy(&length, header + 6, 4);
    std::memcpy(&reply_type, header + 10, 4);
    // A length over kMaxReply gets an empty body and is then refused, so a bad header never
    // allocates a huge string.
    std::string body(length <= kMaxReply ? length : 0, '\0');
    // A reply of another type than the one asked for is dropped.
    if (reply_type == type && length <= kMaxReply && ipc::receive_exactly(fd, body.data(), length, until))
      answer = std::move(body);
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
