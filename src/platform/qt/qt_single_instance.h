// Kestrovin runs once per user and display (X11's DISPLAY, or a Wayland
// session's WAYLAND_DISPLAY). An exclusive lock on a file in the user's
// runtime folder (open_runtime_folder: XDG_RUNTIME_DIR, else a checked
// folder of the user's own in /tmp), held for the life of the process,
// decides which launch runs; that one listens on a local socket beside the
// lock, where later launches ask it to pop its menu up (a line "reopen"),
// or to start a capture as the shortcut does ("capture", from
// `kestrovin --capture`), before they exit. It answers "ok".
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/xdg/runtime_folder.h"

class QLocalServer;

namespace kv {

class SingleInstance {
 public:
  // Names the lock and the socket; takes nothing yet.
  SingleInstance();
  // Releases the lock.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // What a later launch asks of the running one.
  enum class Request { reopen, capture };

  enum class Claim {
    ours,         // this launch is the one instance: the lock is held
    handed_over,  // the running instance answered and does what was asked
    unanswered,   // another instance holds the lock but never answered
    refused,      // the runtime folder or the lock is not what it must be
  };
  // Takes the lock, or else asks the instance that holds it for `request`.
  // While the holder is still starting (not listening yet), asks again for
  // a few seconds; takes the lock if the holder ends meanwhile. When the
  // lock file cannot be made at all, the launch runs. When something else
  // is in the place of the runtime folder or the lock (a planted link, a
  // folder, another user's file), the launch must not run: problem() says
  // what is wrong.
  Claim claim(Request request = Request::reopen);
  const std::string& problem() const { return problem_; }

  // Listens for later launches (after claim() answered `ours`); `on_reopen`
  // or `on_capture` runs on the main thread for each. Whatever lies at the
  // socket's path is left over, since its owner would hold the lock: it is
  // replaced. False when the socket cannot be made (the launch still runs,
  // and later launches find nobody to answer them).
  bool listen(std::function<void()> on_reopen, std::function<void()> on_capture = {});

 private:
  bool try_lock();
  bool hand_over(Request request);

  RuntimeFolder folder_;
  QString socket_name_;
  std::string problem_;
  int lock_fd_ = -1;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace kv
