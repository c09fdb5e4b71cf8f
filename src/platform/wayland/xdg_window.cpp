/*
 * Gives a wl_surface the xdg_toplevel role and turns the compositor's configure events into sizes
 * for the caller. The toplevel's configure only records the proposed width and height. The
 * xdg_surface configure that ends each sequence acknowledges the serial and reports one size, so
 * the caller sees a single size per sequence. Both listeners get `this` as their data, so the
 * object must outlive its protocol objects, which the destructor destroys.
 */
#include "platform/wayland/xdg_window.h"

#include <wayland-client.h>

#include <cmath>

#include "xdg-shell-client-protocol.h"

namespace kv {

XdgWindow::XdgWindow(xdg_wm_base* wm_base, wl_surface* surface, wl_output* output, Size natural_points,
                     bool fixed_size, std::function<void(uint32_t, uint32_t)> configured, std::function<void()> closed)
    : natural_points_(natural_points),
      fixed_size_(fixed_size),
      configured_(std::move(configured)),
      closed_(std::move(closed)) {
  // Static tables are shared by every window. The entries must follow the protocol's event order:
  // configure, close, configure_bounds, wm_capabilities.
  static const xdg_surface_listener surface_listener = {&XdgWindow::on_surface_configure};
  static const xdg_toplevel_listener toplevel_listener = {&XdgWindow::on_configure,
                                                          &XdgWindow::on_close,
                                                          &XdgWindow::on_bounds,
                                                          &XdgWindow::on_capabilities};
  xdg_surface_ = xdg_wm_base_get_xdg_surface(wm_base, surface);
  xdg_surface_add_listener(xdg_surface_, &surface_listener, this);
  toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
  xdg_toplevel_add_listener(toplevel_, &toplevel_listener, this);
  xdg_toplevel_set_app_id(toplevel_, "kestrovin");
  xdg_toplevel_set_title(toplevel_, "Kestrovin");
  // Equal min and max sizes pin the window; points are rounded, so 320.4 × 80.6 becomes 320 × 81.
  if (fixed_size_) {
    const int32_t w = int32_t(std::lround(natural_points_.width)), h = int32_t(std::lround(natural_points_.height));
    xdg_toplevel_set_min_size(toplevel_, w, h);
    xdg_toplevel_set_max_size(toplevel_, w, h);
  } else {
    xdg_toplevel_set_fullscreen(toplevel_, output);
  }
}

XdgWindow::~XdgWindow() {
  // The toplevel goes before the xdg_surface it was made from, as the protocol requires.
  xdg_toplevel_destroy(toplevel_);
  xdg_surface_destroy(xdg_surface_);
}

void XdgWindow::on_configure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto* self = static_cast<XdgWindow*>(data);
  self->width_ = width, self->height_ = height;
}

void XdgWindow::on_surface_configure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* self = static_cast<XdgWindow*>(data);
  // The ack comes before the callback, so a commit the callback makes applies to the acknowledged
  // configure.
  xdg_surface_ack_configure(surface, serial);
  // Zero: the size is ours to choose. A window of a fixed size keeps it
  // whatever is proposed.
  const Size n = self->natural_points_;
  // An overlay proposed 0 × 0 gets natural_points, one proposed 1920 × 1080 gets exactly that, and
  // a fixed-size window always gets natural_points.
  const bool ours = self->fixed_size_ || self->width_ <= 0 || self->height_ <= 0;
  const uint32_t w = ours ? uint32_t(std::lround(n.width)) : uint32_t(self->width_);
  const uint32_t h = ours ? uint32_t(std::lround(n.height)) : uint32_t(self->height_);
  if (self->configured_) self->configured_(w, h);
}

void XdgWindow::on_close(void* data, xdg_toplevel*) {
  auto* self = static_cast<XdgWindow*>(data);
  if (self->closed_) self->closed_();
}

}  // namespace kv
