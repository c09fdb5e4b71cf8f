/*
 * Hands clipboard bytes to a pasting program over a pipe on a detached thread, so the caller never
 * waits on the reader; also lists the MIME types text is offered as.
 */
#include "platform/wayland/paste_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

namespace kv {

void write_paste(int fd, std::shared_ptr<const std::string> bytes) {
  try {
    // The thread holds its own shared_ptr, so the bytes live until writing ends.
    std::thread([fd, bytes] {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      // SIGPIPE is blocked in this thread only, so a reader that has gone turns write into an
      // error, which ends the loop.
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const int flags = fcntl(fd, F_GETFL);
      // Blocking writes wait for a slow reader instead of failing with EAGAIN.
      if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      size_t done = 0;
      while (done < bytes->size()) {
        const ssize_t n = write(fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
      }
      close(fd);
    }).detach();
  } catch (const std::system_error&) {
    // If the thread cannot start, the fd is still closed, so the reader sees end of data.
    close(fd);
  }
}

const std::vector<const char*>& text_mime_types() {
  static const std::vector<const char*> types = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT",
                                                 "STRING"};
  return types;
}

}  // namespace kv
