/*
 * Drives the program's own Wayland connection from Qt's main loop. A socket notifier reads and
 * dispatches events when the compositor's socket becomes readable, and just before the loop
 * blocks, events already queued are dispatched and requests flushed. After a failed read the
 * connection counts as broken, and reads, flushes and round trips do nothing from then on. Outputs
 * are copied from the registry under a mutex, so outputs() can be read from any thread; each copy
 * is followed by the listeners, in the order they were added.
 */
#include "platform/wayland/wayland_display.h"

#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {

std::unique_ptr<WaylandDisplay> WaylandDisplay::connect(const char* name) {
  wl_display* d = wl_display_connect(name);
  if (!d) return nullptr;
  std::unique_ptr<WaylandDisplay> self(new WaylandDisplay(d));
  if (!self->registry_->complete()) return nullptr;
  self->refresh_outputs();
  return self;
}

WaylandDisplay::WaylandDisplay(wl_display* display)
    : display_(display), registry_(std::make_unique<WaylandRegistry>(display)) {
  registry_->set_outputs_changed([this] { refresh_outputs(); });
  notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { read_events(); });
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] { before_sleep(); });
}

WaylandDisplay::~WaylandDisplay() {
  // The notifier goes before the disconnect, so no read can be triggered on a connection that is
  // closing, and the flush sends what was still queued.
  notifier_.reset();
  registry_.reset();
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

void WaylandDisplay::read_events() {
  if (broken_) return;
  if (wl_display_dispatch(display_) < 0) {
    broken_ = true;
    notifier_->setEnabled(false);
    std::fprintf(stderr, "kestrovin: the connection to the Wayland compositor broke: %s\n", std::strerror(errno));
  }
}

void WaylandDisplay::before_sleep() {
  if (broken_) return;
  wl_display_dispatch_pending(display_);
  wl_display_flush(display_);
}

void WaylandDisplay::flush() {
  if (!broken_) wl_display_flush(display_);
}

bool WaylandDisplay::roundtrip() { return !broken_ && wl_display_roundtrip(display_) >= 0; }

void WaylandDisplay::refresh_outputs() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    outputs_ = registry_->outputs();
  }
  for (auto& fn : outputs_changed_) fn();
}

std::vector<WaylandOutput> WaylandDisplay::outputs() const {
  std::lock_guard<std::mutex> lock(mu_);
  return outputs_;
}

}  // namespace kv
