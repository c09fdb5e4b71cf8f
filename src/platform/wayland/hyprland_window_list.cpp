/*
 * Finds the compositor's request socket from the environment. On each call it asks for monitors
 * and then clients, each on its own connection and under one shared deadline, and hands both
 * answers to the JSON ranking. Any failed step gives no list.
 */
#include "platform/wayland/hyprland_window_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/wayland/compositor_ipc.h"
#include "platform/wayland/hyprland_clients.h"

namespace kv {
namespace {

// One budget covers both requests together, not each request.
constexpr int kTimeoutMs = 400;
// Far more than any answer Hyprland sends; a bound on what is read.
constexpr size_t kMaxReply = 64u << 20;

// Hyprland's answer to `request` (one request a connection; it answers and
// closes), or none.
std::optional<std::string> ask_hyprland(const std::string& socket_path, const std::string& request,
                                        ipc::Deadline until) {
  const int fd = ipc::connect_unix(socket_path);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> answer;
  // A failed send skips the read; the socket is closed either way.
  if (ipc::send_all(fd, request.data(), request.size(), until)) answer = ipc::receive_to_end(fd, kMaxReply, until);
  close(fd);
  return answer;
}

bool is_socket(const std::string& path) {
  struct stat st {};
  // lstat is used, so a symbolic link to a socket does not count.
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A folder (not a link) owned by this user.
bool is_own_folder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

std::string HyprlandWindowList::find_socket() {
  const char* signature = std::getenv("HYPRLAND_INSTANCE_SIGNATURE");
  // A slash would let the signature reach outside the hypr folder, so such a value finds nothing.
  if (!signature || !*signature || std::string(signature).find('/') != std::string::npos) return {};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::string path = std::string(runtime) + "/hypr/" + signature + "/.socket.sock";
    if (is_socket(path)) return path;
  }
  // In /tmp the folder must also be this user's own and not a link before its socket is used.
  const std::string folder = std::string("/tmp/hypr/") + signature;
  const std::string path = folder + "/.socket.sock";
  if (is_own_folder(folder) && is_socket(path)) return path;
  return {};
}

std::optional<std::vector<WindowListEntry>> HyprlandWindowList::on_screen_windows() const {
  if (socket_.empty()) return std::nullopt;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  const std::optional<std::string> monitors = ask_hyprland(socket_, "j/monitors", until);
  // Both answers are needed, so a missing monitors answer skips the clients request.
  if (!monitors) return std::nullopt;
  const std::optional<std::string> clients = ask_hyprland(socket_, "j/clients", until);
  if (!clients) return std::nullopt;
  return windows_of_hyprland(*clients, *monitors);
}

}  // namespace kv
