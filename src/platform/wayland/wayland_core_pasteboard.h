// The clipboard of a desktop without the data-control protocol (GNOME):
// the core wl_data_device, which takes a selection only from the client
// that holds the keyboard, with the serial of an input event it got. Set
// from our own surfaces (an overlay closing on Ctrl+C still holds the
// keyboard), else from Qt's windows (a pin) through Qt's clipboard, and
// refused when neither has the keyboard. Each paste is written from a
// thread of its own, for as long as Kestrovin runs.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/pasteboard.h"

struct wl_data_device;
struct wl_data_offer;
struct wl_data_source;

namespace kv {

class WaylandDisplay;
class WaylandSeat;

class WaylandCorePasteboard : public Pasteboard {
 public:
  // None when the compositor offers no data devices or there is no seat.
  // `qt` (Qt's clipboard) serves while a Qt window has the keyboard.
  static std::unique_ptr<WaylandCorePasteboard> make(WaylandDisplay& display, WaylandSeat& seat, Pasteboard* qt);
  ~WaylandCorePasteboard() override;

  bool set_text(const std::string& text) override;
  bool set_png(std::string png) override;

  struct Source;

 private:
  WaylandCorePasteboard(WaylandDisplay& display, WaylandSeat& seat, Pasteboard* qt, wl_data_device* device);
  bool set(const std::vector<const char*>& types, std::string bytes);
  friend struct CorePasteboardEvents;

  WaylandDisplay& display_;
  WaylandSeat& seat_;
  Pasteboard* qt_;
  wl_data_device* device_;
  std::unique_ptr<Source> source_;  // ours while it is the selection
  // Offers the compositor made (selections, drags over our surfaces); each
  // goes when a newer one replaces it.
  std::set<wl_data_offer*> offers_;
  wl_data_offer* selection_ = nullptr;
  wl_data_offer* dragged_ = nullptr;
};

}  // namespace kv
