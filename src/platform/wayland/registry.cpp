/*
 * Binds the Wayland globals the program uses and keeps what each output says about itself. The
 * registry listener's global binds the first of each interface at the lower of the offered and
 * wanted versions, recording some versions. It gives each wl_output an Output and attaches an
 * xdg-output to it, whichever of output and manager comes first. Output events fill Output's
 * fields, and done marks it complete and calls outputs_changed_. outputs() lists only complete
 * outputs with a current mode, through described(). complete() runs the round trips that bring all
 * of this in, and the destructor releases every bound object.
 */
#include "platform/wayland/registry.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "viewporter-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "platform/wayland/layer_shell_protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace kv {

// One wl_output: what its events said so far, and what its last done made
// current.
struct WaylandRegistry::Output {
  // Lets the event handlers reach the registry's outputs_changed_.
  WaylandRegistry* owner = nullptr;
  // The registry name, matched by global_remove and output_proxy.
  uint32_t global = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  std::string name;
  // Position and transform come from geometry, width and height from the current mode, and scale
  // is the integer factor.
  int32_t x = 0, y = 0, transform = 0, mode_width = 0, mode_height = 0, scale = 1;
  // Set by the first xdg-output position or size event.
  bool has_logical = false;
  double logical_x = 0, logical_y = 0, logical_width = 0, logical_height = 0;
  bool done = false;

  WaylandOutput described() const {
    WaylandOutput o;
    o.global = global;
    o.name = name;
    // Odd transform values swap width and height. Mode 3840x2160 with transform 1 gives pixels of
    // 2160x3840; at scale 2 with no xdg-output that is logical 1080x1920 at (x,y).
    const bool turned = transform & 1;  // 90 and 270 degrees, flipped or not
    o.pixel_width = turned ? mode_height : mode_width;
    o.pixel_height = turned ? mode_width : mode_height;
    if (has_logical && logical_width > 0 && logical_height > 0) {
      o.logical = {logical_x, logical_y, logical_width, logical_height};
    } else {
      // A scale of 0 or less is taken as 1.
      const double s = scale > 0 ? scale : 1;
      o.logical = {double(x), double(y), o.pixel_width / s, o.pixel_height / s};
    }
    return o;
  }
};

namespace {

void output_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                     int32_t transform) {
  auto* o = static_cast<WaylandRegistry::Output*>(data);
  o->x = x, o->y = y, o->transform = transform;
}

void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* o = static_cast<WaylandRegistry::Output*>(data);
  // Only the current mode is recorded; other advertised modes are ignored.
  if (flags & WL_OUTPUT_MODE_CURRENT) o->mode_width = width, o->mode_height = height;
}

void output_scale(void* data, wl_output*, int32_t factor) { static_cast<WaylandRegistry::Output*>(data)->scale = factor; }

void output_name(void* data, wl_output*, const char* name) {
  // A null name is stored as empty.
  static_cast<WaylandRegistry::Output*>(data)->name = name ? name : "";
}

void output_description(void*, wl_output*, const char*) {}

void xdg_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* o = static_cast<WaylandRegistry::Output*>(data);
  o->logical_x = x, o->logical_y = y, o->has_logical = true;
}

void xdg_size(void* data, zxdg_output_v1*, int32_t w, int32_t h) {
  auto* o = static_cast<WaylandRegistry::Output*>(data);
  o->logical_width = w, o->logical_height = h, o->has_logical = true;
}

void xdg_name(void* data, zxdg_output_v1*, const char* name) {
  auto* o = static_cast<WaylandRegistry::Output*>(data);
  // Fills the name only when wl_output gave none.
  if (o->name.empty() && name) o->name = name;
}

void xdg_description(void*, zxdg_output_v1*, const char*) {}

}  // namespace

struct SeatCapabilities {
  static void capabilities(void* data, wl_seat*, uint32_t caps) {
    auto* r = static_cast<WaylandRegistry*>(data);
    // Stored before the callback runs, so seat_capabilities() already returns the new bits inside
    // it.
    r->seat_capabilities_ = caps;
    if (r->seat_capabilities_changed_) r->seat_capabilities_changed_(caps);
  }
  static void name(void*, wl_seat*, const char*) {}
};

struct OutputEvents {
  static void done(void* data, wl_output*) { mark_done(static_cast<WaylandRegistry::Output*>(data)); }
  // Before version 3 of xdg-output its own done ends a change of the
  // logical place.
  static void xdg_done(void* data, zxdg_output_v1*) { mark_done(static_cast<WaylandRegistry::Output*>(data)); }
  static void mark_done(WaylandRegistry::Output* o) {
    o->done = true;
    // Every done notifies, including repeats for an output already complete.
    if (o->owner->outputs_changed_) o->owner->outputs_changed_();
  }
};

namespace {

// Listener members are positional and must follow the protocol's event order.
const wl_output_listener kOutputListener = {output_geometry, output_mode, OutputEvents::done, output_scale,
                                            output_name,     output_description};
const zxdg_output_v1_listener kXdgOutputListener = {xdg_position, xdg_size, OutputEvents::xdg_done, xdg_name,
                                                    xdg_description};

// KESTROVIN_NO_LAYER_SHELL=1: behave as on a desktop without the wlroots
// protocols, whatever the compositor offers.
bool wlroots_protocols_refused() {
  const char* v = std::getenv("KESTROVIN_NO_LAYER_SHELL");
  // Only exactly "1" refuses; any other value binds as usual.
  return v && std::string_view(v) == "1";
}

// The compositor's ping must be answered with a pong carrying the same serial.
void wm_base_ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }

template <typename T>
T* bind(wl_registry* r, uint32_t name, const wl_interface* iface, uint32_t offered, uint32_t wanted, uint32_t* got = nullptr) {
  // Offered 5 and wanted 4 binds version 4, which is also written to *got.
  const uint32_t v = std::min(offered, wanted);
  if (got) *got = v;
  return static_cast<T*>(wl_registry_bind(r, name, iface, v));
}

}  // namespace

WaylandRegistry::WaylandRegistry(wl_display* display) : display_(display) {
  // Events arrive only when the display is dispatched, such as by complete().
  static const wl_registry_listener listener = {&WaylandRegistry::global, &WaylandRegistry::global_remove};
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &listener, this);
}

WaylandRegistry::~WaylandRegistry() {
  for (auto& o : outputs_) {
    // The xdg-output goes before the wl_output it describes.
    if (o->xdg) zxdg_output_v1_destroy(o->xdg);
    // The release request exists only from a certain version; older proxies are only destroyed on
    // the client side.
    if (wl_output_get_version(o->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(o->output);
    else
      wl_output_destroy(o->output);
  }
  if (xdg_outputs_) zxdg_output_manager_v1_destroy(xdg_outputs_);
  if (data_control_) zwlr_data_control_manager_v1_destroy(data_control_);
  if (data_device_manager_) wl_data_device_manager_destroy(data_device_manager_);
  if (wm_base_) xdg_wm_base_destroy(wm_base_);
  if (viewporter_) wp_viewporter_destroy(viewporter_);
  if (screencopy_) zwlr_screencopy_manager_v1_destroy(screencopy_);
  if (layer_shell_) {
    if (zwlr_layer_shell_v1_get_version(layer_shell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
      zwlr_layer_shell_v1_destroy(layer_shell_);
    else
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell_));
  }
  if (seat_) {
    if (seat_version_ >= WL_SEAT_RELEASE_SINCE_VERSION)
      wl_seat_release(seat_);
    else
      wl_seat_destroy(seat_);
  }
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
}

bool WaylandRegistry::complete() {
  // The globals, then the outputs' first descriptions (and the xdg outputs
  // asked for meanwhile), then theirs.
  for (int i = 0; i < 3; ++i)
    if (wl_display_roundtrip(display_) < 0) return false;
  return true;
}

void WaylandRegistry::global(void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t version) {
  auto* self = static_cast<WaylandRegistry*>(data);
  const std::string_view i = interface;
  // The first global of each kind is bound and later ones are ignored. Every wl_output is kept.
  if (i == wl_compositor_interface.name && !self->compositor_) {
    self->compositor_ = bind<wl_compositor>(r, name, &wl_compositor_interface, version, 4, &self->compositor_version_);
  } else if (i == wl_shm_interface.name && !self->shm_) {
    self->shm_ = bind<wl_shm>(r, name, &wl_shm_interface, version, 1);
  } else if (i == wl_seat_interface.name && !self->seat_) {
    self->seat_ = bind<wl_seat>(r, name, &wl_seat_interface, version, 7, &self->seat_version_);
    static const wl_seat_listener listener = {SeatCapabilities::capabilities, SeatCapabilities::name};
    wl_seat_add_listener(self->seat_, &listener, self);
  } else if (i == wl_output_interface.name) {
    self->add_output(name, version);
  } else if (i == zxdg_output_manager_v1_interface.name && !self->xdg_outputs_) {
    self->xdg_outputs_ = bind<zxdg_output_manager_v1>(r, name, &zxdg_output_manager_v1_interface, version, 3);
    // Outputs announced before the manager get their xdg-output now.
    for (auto& o : self->outputs_) self->watch_xdg(*o);
  } else if (i == wl_data_device_manager_interface.name && !self->data_device_manager_) {
    self->data_device_manager_ =
        bind<wl_data_device_manager>(r, name, &wl_data_device_manager_interface, version, 3);
  } else if (i == xdg_wm_base_interface.name && !self->wm_base_) {
    self->wm_base_ = bind<xdg_wm_base>(r, name, &xdg_wm_base_interface, version, 2);
    static const xdg_wm_base_listener listener = {wm_base_ping};
    xdg_wm_base_add_listener(self->wm_base_, &listener, self);
  } else if (wlroots_protocols_refused() && (i == zwlr_layer_shell_v1_interface.name ||
                                              i == zwlr_screencopy_manager_v1_interface.name ||
                                              i == zwlr_data_control_manager_v1_interface.name)) {
    // Left unbound.
  } else if (i == zwlr_layer_shell_v1_interface.name && !self->layer_shell_) {
    // Reached only when the wlroots protocols are not refused, since the branch above catches
    // these names first.
    self->layer_shell_ = bind<zwlr_layer_shell_v1>(r, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (i == zwlr_screencopy_manager_v1_interface.name && !self->screencopy_) {
    self->screencopy_ = bind<zwlr_screencopy_manager_v1>(r, name, &zwlr_screencopy_manager_v1_interface, version, 3,
                                                         &self->screencopy_version_);
  } else if (i == wp_viewporter_interface.name && !self->viewporter_) {
    self->viewporter_ = bind<wp_viewporter>(r, name, &wp_viewporter_interface, version, 1);
  } else if (i == zwlr_data_control_manager_v1_interface.name && !self->data_control_) {
    self->data_control_ =
        bind<zwlr_data_control_manager_v1>(r, name, &zwlr_data_control_manager_v1_interface, version, 2);
  }
}

void WaylandRegistry::add_output(uint32_t name, uint32_t version) {
  auto o = std::make_unique<Output>();
  o->owner = this;
  o->global = name;
  o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 4);
  wl_output_add_listener(o->output, &kOutputListener, o.get());
  // An output of version 1 never says it is done: what its first events
  // said is all there is.
  if (version < WL_OUTPUT_DONE_SINCE_VERSION) o->done = true;
  // Attaches an xdg-output now if the manager is bound; otherwise the manager's arrival does it.
  watch_xdg(*o);
  outputs_.push_back(std::move(o));
}

void WaylandRegistry::watch_xdg(Output& o) {
  // Does nothing without a manager or when the output already has an xdg-output, so none is
  // attached twice.
  if (!xdg_outputs_ || o.xdg) return;
  o.xdg = zxdg_output_manager_v1_get_xdg_output(xdg_outputs_, o.output);
  zxdg_output_v1_add_listener(o.xdg, &kXdgOutputListener, &o);
}

void WaylandRegistry::global_remove(void* data, wl_registry*, uint32_t name) {
  auto* self = static_cast<WaylandRegistry*>(data);
  // Only outputs are tracked; removal of any other global is ignored.
  auto it = std::find_if(self->outputs_.begin(), self->outputs_.end(), [&](auto& o) { return o->global == name; });
  if (it == self->outputs_.end()) return;
  Output& o = **it;
  if (o.xdg) zxdg_output_v1_destroy(o.xdg);
  wl_output_destroy(o.output);
  self->outputs_.erase(it);
  if (self->outputs_changed_) self->outputs_changed_();
}

std::vector<WaylandOutput> WaylandRegistry::outputs() const {
  std::vector<WaylandOutput> out;
  for (const auto& o : outputs_)
    if (o->done && o->mode_width > 0 && o->mode_height > 0) out.push_back(o->described());
  return out;
}

wl_output* WaylandRegistry::output_proxy(uint32_t global) const {
  // A linear search; an output that was removed gives null.
  for (const auto& o : outputs_)
    if (o->global == global) return o->output;
  return nullptr;
}

}  // namespace kv
