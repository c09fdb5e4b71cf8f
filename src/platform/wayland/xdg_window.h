// What a surface of ours is where the compositor has no layer shell
// (GNOME): an ordinary window (xdg_toplevel), either fullscreen on one
// output (an overlay) or of one fixed size (a toast), which the compositor
// places as it likes and tiling ones keep floating.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/geometry.h"

struct wl_array;
struct wl_output;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace kv {

class XdgWindow {
 public:
  // Gives `surface` the role: fullscreen on `output` without
  // `fixed_points`, else a window of exactly that size. `configured` gets
  // each size the compositor settles on (points; `natural_points` where it
  // leaves the size to us), after it has been acknowledged; `closed` runs
  // when the compositor asks the window to close. The caller commits the
  // surface.
  XdgWindow(xdg_wm_base* wm_base, wl_surface* surface, wl_output* output, Size natural_points,
            bool fixed_size, std::function<void(uint32_t width, uint32_t height)> configured,
            std::function<void()> closed);
  ~XdgWindow();
  XdgWindow(const XdgWindow&) = delete;
  XdgWindow& operator=(const XdgWindow&) = delete;

 private:
  static void on_surface_configure(void* data, xdg_surface* surface, uint32_t serial);
  static void on_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*);
  static void on_close(void* data, xdg_toplevel*);
  static void on_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
  static void on_capabilities(void*, xdg_toplevel*, wl_array*) {}

  Size natural_points_;
  bool fixed_size_;
  std::function<void(uint32_t, uint32_t)> configured_;
  std::function<void()> closed_;
  xdg_surface* xdg_surface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  int32_t width_ = 0, height_ = 0;  // as last proposed
};

}  // namespace kv
