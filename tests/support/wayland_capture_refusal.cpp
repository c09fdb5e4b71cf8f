/*
 * Relays Wayland traffic between test clients and the session's compositor on a thread of its own.
 * Each accepted client gets its own upstream connection, and pump() moves whole messages, with
 * their file descriptors, in both directions. The request filter records which ids are registries,
 * screencopy managers and, while refusing_, frames asked for. The event filter swaps the
 * compositor's answers to a recorded frame for one "failed" event and forgets ids on delete_id.
 * The poll loop ends only when the destructor writes to the eventfd.
 */
#include "support/wayland_capture_refusal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <list>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/wayland_session.h"

namespace kv::testing {
namespace {

// Compared with the interface string inside each wl_registry.bind request.
constexpr std::string_view kScreencopyManager = "zwlr_screencopy_manager_v1";
// Opcodes count per interface: kGetRegistry is a wl_display request, kDeleteId a wl_display event
// and kBind a wl_registry request; the display is object 1 on every connection.
constexpr uint32_t kDisplayId = 1, kGetRegistry = 1, kDeleteId = 1, kBind = 0;
constexpr uint32_t kCaptureOutput = 0, kCaptureOutputRegion = 1, kFrameFailed = 3;

// Reads 4 bytes in host order, which is the wire order between processes on one machine; memcpy
// because offsets inside a buffer need not be aligned for uint32_t.
uint32_t word(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void put_word(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

int connect_to(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// One direction of one client's connection: bytes of messages not yet
// whole, and file descriptors not yet passed on.
struct Stream {
  int from = -1, to = -1;
  std::string partial;
  std::vector<int> fds;
};

// One client's connection, with what the filter needs to know of its
// objects.
struct Connection {
  // The two streams share sockets: up.from and down.to are the client, up.to and down.from the
  // compositor.
  Stream up, down;  // client to compositor, compositor to client
  std::set<uint32_t> registries, managers;
  std::map<uint32_t, bool> frames;  // refused frame -> its "failed" sent
};

// The descriptors ride on the first sendmsg only; once they have gone, this side's copies are
// closed and the vector is cleared, so the rest of a partial write goes without them. Returns
// false on an error or a zero-length send.
bool send_all(int fd, const std::string& bytes, std::vector<int>& fds) {
  size_t done = 0;
  while (done < bytes.size()) {
    iovec iov{const_cast<char*>(bytes.data() + done), bytes.size() - done};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::vector<char> control;
    if (!fds.empty()) {
      control.resize(CMSG_SPACE(sizeof(int) * fds.size()));
      msg.msg_control = control.data();
      msg.msg_controllen = control.size();
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the test program.
    const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n <= 0) return false;
    for (int f : fds) close(f);
    fds.clear();
    done += size_t(n);
  }
  return true;
}

// Reads what there is from s.from; whole messages go through `filter`
// (which appends what to pass on) and on to s.to, with the descriptors
// that came so far. False when either side has gone.
template <typename Filter>
bool pump(Stream& s, Filter&& filter) {
  char data[65536];
  char control[CMSG_SPACE(sizeof(int) * 64)];
  iovec iov{data, sizeof(data)};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  // poll reported the socket readable, so n <= 0 means a closed peer or an error; MSG_CMSG_CLOEXEC
  // keeps received descriptors out of programs the tests start.
  const ssize_t n = recvmsg(s.from, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n <= 0) return false;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) s.fds.push_back(word(reinterpret_cast<const char*>(CMSG_DATA(c)) + 4 * i));
    }
  s.partial.append(data, size_t(n));
  std::string out;
  size_t at = 0;
  while (s.partial.size() - at >= 8) {
    const char* m = s.partial.data() + at;
    // Word 0 is the object id; word 1 holds the size in bytes (upper 16 bits) and the opcode
    // (lower 16). For example 0x000c0001 is a 12-byte message with opcode 1.
    const uint32_t size = word(m + 4) >> 16, opcode = word(m + 4) & 0xffff;
    // A size below 8 would never advance `at`; a message not yet whole waits in `partial` for the
    // next read.
    if (size < 8 || s.partial.size() - at < size) break;
    filter(word(m), opcode, m, size, out);
    at += size;
  }
  s.partial.erase(0, at);
  // Descriptors go with the first bytes after them (a message's never
  // after its bytes); with no bytes to carry them they wait.
  return out.empty() || send_all(s.to, out, s.fds);
}

}  // namespace

// The stale socket file is unlinked first so that bind does not fail on a path left by an earlier
// run.
WaylandCaptureRefusal::WaylandCaptureRefusal(const WaylandSession& session)
    : path_(session.runtime_dir() + "/wayland-refusing"), upstream_(session.socket()) {
  ::unlink(path_.c_str());
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listener_, 16) != 0) {
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("cannot listen on " + path_);
  }
  wake_ = eventfd(0, EFD_CLOEXEC);
  // The thread starts last, so run() sees listener_ and wake_ already set.
  thread_ = std::thread([this] { run(); });
}

WaylandCaptureRefusal::~WaylandCaptureRefusal() {
  const uint64_t one = 1;
  // If the wake-up cannot be written, the poll never returns and join would hang, so the process
  // ends instead.
  if (write(wake_, &one, sizeof(one)) != sizeof(one)) std::terminate();
  thread_.join();
  close(wake_);
  close(listener_);
  ::unlink(path_.c_str());
}

void WaylandCaptureRefusal::run() {
  // A std::list, so the Connection reference that the filters capture stays valid while other
  // connections are added or erased.
  std::list<Connection> connections;
  // Closing the two sockets ends both streams, because each socket serves one stream as `from` and
  // the other as `to`.
  const auto close_connection = [](Connection& c) {
    for (int fd : c.up.fds) close(fd);
    for (int fd : c.down.fds) close(fd);
    close(c.up.from);
    close(c.up.to);
  };
  for (;;) {
    // Rebuilt on every pass: slot 0 is the eventfd, slot 1 the listener, then two slots per
    // connection in list order.
    std::vector<pollfd> fds{{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
    for (Connection& c : connections) {
      fds.push_back({c.up.from, POLLIN, 0});
      fds.push_back({c.down.from, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // Without an upstream connection the client is closed at once, so it sees the compositor as
      // gone.
      const int server = client >= 0 ? connect_to(upstream_) : -1;
      if (server >= 0) {
        Connection& c = connections.emplace_back();
        c.up.from = c.down.to = client;
        c.up.to = c.down.from = server;
      } else if (client >= 0) {
        close(client);
      }
    }
    size_t i = 2;
    // The `i < fds.size()` bound stops before a connection accepted in this pass, which has no
    // pollfd slots yet.
    for (auto it = connections.begin(); it != connections.end() && i < fds.size(); i += 2) {
      Connection& c = *it;
      const auto requests = [&](uint32_t id, uint32_t opcode, const char* m, uint32_t size, std::string& out) {
        if (id == kDisplayId && opcode == kGetRegistry && size >= 12) {
          c.registries.insert(word(m + 8));
        } else if (c.registries.count(id) && opcode == kBind && size >= 16) {
          // The bind arguments are the name (m+8), the interface string (its length with the NUL
          // at m+12, its bytes from m+16, padded to 4), the version and the new id. For the
          // 26-character screencopy name, length 27 pads to 28, so the id sits at m+48 and the
          // size must be at least 52.
          const uint32_t length = word(m + 12);
          const uint32_t padded = (length + 3) & ~3u;
          if (length > 0 && 16 + padded + 8 <= size &&
              std::string_view(m + 16, length - 1) == kScreencopyManager)
            c.managers.insert(word(m + 16 + padded + 4));
        } else if (c.managers.count(id) && (opcode == kCaptureOutput || opcode == kCaptureOutputRegion) &&
                   size >= 12 && refusing_) {
          // The new frame id is the first argument of both capture requests, and refusing_ is read
          // per request, so refuse(false) spares only frames asked for later. The request is still
          // passed on, so the compositor creates the frame and object ids stay in step.
          c.frames[word(m + 8)] = false;
        }
        out.append(m, size);
      };
      const auto events = [&](uint32_t id, uint32_t opcode, const char* m, uint32_t size, std::string& out) {
        if (id == kDisplayId && opcode == kDeleteId && size >= 12) {
          const uint32_t gone = word(m + 8);
          // Ids are reused after delete_id; erasing the id from all three sets keeps a new object
          // with that id from being taken for the old one.
          c.frames.erase(gone), c.registries.erase(gone), c.managers.erase(gone);
        } else if (auto frame = c.frames.find(id); frame != c.frames.end()) {
          // The compositor's answers to a refused frame become one "failed".
          if (!frame->second) {
            put_word(out, id);
            // "failed" has no arguments, so the message is 8 bytes: 8u << 16 | 3 = 0x00080003.
            put_word(out, 8u << 16 | kFrameFailed);
            frame->second = true;
          }
          return;
        }
        out.append(m, size);
      };
      bool open = true;
      // The client's requests are pumped before the compositor's events; when either side has
      // gone, the whole connection is closed.
      if (fds[i].revents) open = pump(c.up, requests);
      if (open && fds[i + 1].revents) open = pump(c.down, events);
      if (open) {
        ++it;
      } else {
        close_connection(c);
        it = connections.erase(it);
      }
    }
  }
  for (Connection& c : connections) close_connection(c);
}

}  // namespace kv::testing
