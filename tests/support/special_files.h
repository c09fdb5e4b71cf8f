// Files that are not regular files, for tests: a named pipe (FIFO) read on
// a thread of its own, as another program would while a write into it
// runs, and a bound socket.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace kv::testing {

class PipeReader {
 public:
  // Opens the pipe at `path` and reads it to its end, or only its first
  // `limit` bytes (it then closes it, as a reader that goes away).
  explicit PipeReader(const std::string& path, size_t limit = SIZE_MAX)
      : path_(path), thread_([this, limit] {
          const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
          char buf[65536];
          for (ssize_t n; bytes_.size() < limit && (n = read(fd, buf, sizeof buf)) > 0;)
            bytes_.append(buf, static_cast<size_t>(n));
          close(fd);
          done_ = true;
        }) {}
  ~PipeReader() { bytes(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // What it read, once the writer has gone; a reader still waiting for a
  // writer (nothing wrote) is let go with nothing.
  std::string bytes() {
    while (!done_) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable()) thread_.join();
    return bytes_;
  }

 private:
  std::string path_, bytes_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A Unix socket bound at a path for as long as it lives (the path stays).
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ok_ = path.size() < sizeof addr.sun_path;
    if (ok_) path.copy(addr.sun_path, path.size());
    ok_ = ok_ && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~BoundSocket() { close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  // Whether it was bound.
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace kv::testing
