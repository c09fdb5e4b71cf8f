// The program's own connection to the Wayland compositor, read and written
// from Qt's event loop on the main thread (beside Qt's own connection, which
// its windows use). The overlays, toasts, input and clipboard live on it.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/wayland/output_layout.h"
#include "platform/wayland/registry.h"

class QSocketNotifier;
struct wl_display;

namespace kv {

class WaylandDisplay {
 public:
  // Connects to $WAYLAND_DISPLAY (or `name`) and learns the globals and
  // outputs; none when there is no compositor. Needs a Qt application.
  static std::unique_ptr<WaylandDisplay> connect(const char* name = nullptr);
  ~WaylandDisplay();
  WaylandDisplay(const WaylandDisplay&) = delete;
  WaylandDisplay& operator=(const WaylandDisplay&) = delete;

  wl_display* display() const { return display_; }
  const WaylandRegistry& globals() const { return *registry_; }

  // The outputs now; from any thread.
  std::vector<WaylandOutput> outputs() const;
  // Runs on the main thread after the outputs changed.
  void on_outputs_changed(std::function<void()> fn) { outputs_changed_.push_back(std::move(fn)); }

  // Who is told when the seat's capabilities change.
  void set_seat_capabilities_changed(std::function<void(uint32_t)> fn) {
    registry_->set_seat_capabilities_changed(std::move(fn));
  }
  // Sends what is queued now, not only before the loop sleeps next.
  void flush();
  // Round trip: every request so far has been handled and its events
  // dispatched. False when the connection broke.
  bool roundtrip();

 private:
  explicit WaylandDisplay(wl_display* display);
  void read_events();
  void before_sleep();
  void refresh_outputs();

  wl_display* display_;
  std::unique_ptr<WaylandRegistry> registry_;
  QObject context_;
  std::unique_ptr<QSocketNotifier> notifier_;
  mutable std::mutex mu_;
  std::vector<WaylandOutput> outputs_;
  std::vector<std::function<void()>> outputs_changed_;
  bool broken_ = false;
};

}  // namespace kv
