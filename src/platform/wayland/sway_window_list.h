// The window list from sway's IPC (the socket in SWAYSOCK): its tree, read
// afresh for each capture. Without sway there is no list, and the overlay
// picks no windows.
#pragma once

#include <string>

#include "platform/window_list.h"

namespace kv {

class SwayWindowList final : public WindowList {
 public:
  // `socket`: sway's IPC socket; empty when sway does not run.
  explicit SwayWindowList(std::string socket) : socket_(std::move(socket)) {}

  // None without sway, or when it does not answer within a fraction of a
  // second (a capture never waits on it for long).
  std::optional<std::vector<WindowListEntry>> on_screen_windows() const override;

 private:
  std::string socket_;
};

}  // namespace kv
