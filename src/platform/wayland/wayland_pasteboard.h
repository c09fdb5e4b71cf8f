// The clipboard of a Wayland session through the data-control protocol:
// the program owns the selection without a focused surface, so what it
// copies stays available after the overlay closes, as long as Kestrovin
// runs. Each paste is written from a thread of its own.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/pasteboard.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace kv {

class WaylandDisplay;

class WaylandPasteboard : public Pasteboard {
 public:
  // None when the compositor offers no data control, or there is no seat.
  static std::unique_ptr<WaylandPasteboard> make(WaylandDisplay& display);
  ~WaylandPasteboard() override;

  bool set_text(const std::string& text) override;
  bool set_png(std::string png) override;

  struct Source;

 private:
  WaylandPasteboard(WaylandDisplay& display, zwlr_data_control_device_v1* device);
  bool set(const std::vector<const char*>& types, std::string bytes);
  friend struct PasteboardEvents;

  WaylandDisplay& display_;
  zwlr_data_control_device_v1* device_;
  std::unique_ptr<Source> source_;  // ours while it is the selection
  // Offers the compositor introduced (of anyone's selection); each goes
  // when a newer one replaces it.
  std::set<zwlr_data_control_offer_v1*> offers_;
  zwlr_data_control_offer_v1* selection_ = nullptr;
  zwlr_data_control_offer_v1* primary_ = nullptr;
};

}  // namespace kv
