// The globals of one Wayland connection that the program uses, bound at the
// versions it speaks, and the outputs with their logical place and pixels.
// Single-threaded: used on the thread that dispatches the connection.
// With KESTROVIN_NO_LAYER_SHELL=1 the wlroots protocols (layer shell,
// screen copy, data control) are left unbound, as on a desktop without them
// (GNOME).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/wayland/output_layout.h"

struct wl_compositor;
struct wl_data_device_manager;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wp_viewporter;
struct xdg_wm_base;
struct zwlr_data_control_manager_v1;
struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace kv {

class WaylandRegistry {
 public:
  // Starts listening; the globals and outputs are known after two round
  // trips (complete() makes them).
  explicit WaylandRegistry(wl_display* display);
  ~WaylandRegistry();
  WaylandRegistry(const WaylandRegistry&) = delete;
  WaylandRegistry& operator=(const WaylandRegistry&) = delete;

  // Round trips until the globals and every output's description are in;
  // false when the connection broke.
  bool complete();

  wl_compositor* compositor() const { return compositor_; }
  uint32_t compositor_version() const { return compositor_version_; }
  wl_shm* shm() const { return shm_; }
  wl_seat* seat() const { return seat_; }
  // The seat's capabilities (wl_seat.capability bits) as last announced,
  // and who is told when they change; the first announcement comes with
  // the globals, before anyone else could listen.
  uint32_t seat_capabilities() const { return seat_capabilities_; }
  void set_seat_capabilities_changed(std::function<void(uint32_t)> fn) { seat_capabilities_changed_ = std::move(fn); }
  uint32_t seat_version() const { return seat_version_; }
  zwlr_layer_shell_v1* layer_shell() const { return layer_shell_; }
  zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
  uint32_t screencopy_version() const { return screencopy_version_; }
  wp_viewporter* viewporter() const { return viewporter_; }
  zwlr_data_control_manager_v1* data_control() const { return data_control_; }
  // The core clipboard and ordinary windows (answering the compositor's
  // pings as it binds).
  wl_data_device_manager* data_device_manager() const { return data_device_manager_; }
  xdg_wm_base* wm_base() const { return wm_base_; }

  // The outputs fully described so far, in the order the compositor
  // announced them.
  std::vector<WaylandOutput> outputs() const;
  // The wl_output of the output with this registry name; none when gone.
  wl_output* output_proxy(uint32_t global) const;
  // Runs after an output came, went or changed.
  void set_outputs_changed(std::function<void()> fn) { outputs_changed_ = std::move(fn); }

  struct Output;

 private:
  static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  static void global_remove(void* data, wl_registry* registry, uint32_t name);
  void add_output(uint32_t name, uint32_t version);
  void watch_xdg(Output& o);
  friend struct OutputEvents;
  friend struct SeatCapabilities;

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  uint32_t compositor_version_ = 0;
  wl_shm* shm_ = nullptr;
  wl_seat* seat_ = nullptr;
  uint32_t seat_version_ = 0;
  uint32_t seat_capabilities_ = 0;
  std::function<void(uint32_t)> seat_capabilities_changed_;
  zwlr_layer_shell_v1* layer_shell_ = nullptr;
  zwlr_screencopy_manager_v1* screencopy_ = nullptr;
  uint32_t screencopy_version_ = 0;
  wp_viewporter* viewporter_ = nullptr;
  zwlr_data_control_manager_v1* data_control_ = nullptr;
  wl_data_device_manager* data_device_manager_ = nullptr;
  xdg_wm_base* wm_base_ = nullptr;
  zxdg_output_manager_v1* xdg_outputs_ = nullptr;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::function<void()> outputs_changed_;
};

}  // namespace kv
