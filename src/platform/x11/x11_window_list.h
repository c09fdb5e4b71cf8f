// The on-screen windows of the X display, front-most first, read on a
// connection of the window list's own.
//
// With an EWMH window manager: its stacking list (_NET_CLIENT_LIST_STACKING)
// reversed, less windows that are unmapped, hidden (_NET_WM_STATE_HIDDEN),
// on another desktop, or desktop elements. Bounds include the manager's
// frame (_NET_FRAME_EXTENTS): the area the user sees as the window.
// Without one: the mapped top-level children of the root in stacking order;
// override-redirect windows get a layer other than 0.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window_list.h"
#include "platform/x11/screen_map.h"

namespace kv {

class XConnection;

class X11WindowList final : public WindowList {
 public:
  // `screen_map` is called on the calling thread at every listing; window
  // bounds go from root pixels to points through the screen that holds the
  // window's top-left corner.
  explicit X11WindowList(ScreenMapProvider screen_map, std::string display = {},
                         std::chrono::milliseconds reply_timeout = std::chrono::milliseconds(2000));
  ~X11WindowList() override;
  X11WindowList(const X11WindowList&) = delete;
  X11WindowList& operator=(const X11WindowList&) = delete;

  // None when there is no X connection or the server does not answer in
  // time. Fields: layer (0 for application windows), owner_pid
  // (_NET_WM_PID), alpha (_NET_WM_WINDOW_OPACITY), bounds (capture
  // coordinates), owner_name (class of WM_CLASS), title (_NET_WM_NAME, else
  // WM_NAME); each is absent when the window does not say.
  std::optional<std::vector<WindowListEntry>> on_screen_windows() const override;

 private:
  ScreenMapProvider screen_map_;
  std::string display_;
  std::chrono::milliseconds timeout_;
  mutable std::mutex mu_;
  mutable std::unique_ptr<XConnection> conn_;
};

}  // namespace kv
