/*
 * Sets the clipboard through wlr data control. set() creates a source offering the given MIME
 * types, makes it the selection and keeps it in source_. Each send event from the compositor
 * writes the source's shared bytes to the given descriptor through write_paste. A cancel drops the
 * source if it is still the current one. Offers of others' selections are listened to only so that
 * they can be destroyed once replaced, and offers_ keeps every one still held for the destructor.
 */
#include "platform/wayland/wayland_pasteboard.h"

#include <wayland-client.h>

#include "platform/wayland/paste_writer.h"
#include "platform/wayland/wayland_display.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace kv {

struct WaylandPasteboard::Source {
  WaylandPasteboard* owner = nullptr;
  zwlr_data_control_source_v1* source = nullptr;
  // Shared, so each write_paste gets its own reference to the bytes.
  std::shared_ptr<const std::string> bytes;
  ~Source() {
    if (source) zwlr_data_control_source_v1_destroy(source);
  }
};

struct PasteboardEvents {
  static void send(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd) {
    write_paste(fd, static_cast<WaylandPasteboard::Source*>(data)->bytes);
  }
  static void cancelled(void* data, zwlr_data_control_source_v1*) {
    auto* s = static_cast<WaylandPasteboard::Source*>(data);
    WaylandPasteboard* owner = s->owner;
    // Only the current source is dropped; a cancel for any other source leaves source_ as it is.
    if (owner->source_.get() == s) owner->source_.reset();
  }
  static void data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    // The MIME types an offer announces are ignored: offers are kept only to be destroyed later.
    static const zwlr_data_control_offer_v1_listener listener = {[](void*, zwlr_data_control_offer_v1*, const char*) {}};
    zwlr_data_control_offer_v1_add_listener(offer, &listener, nullptr);
    static_cast<WaylandPasteboard*>(data)->offers_.insert(offer);
  }
  static void replace(WaylandPasteboard* p, zwlr_data_control_offer_v1*& slot, zwlr_data_control_offer_v1* offer) {
    zwlr_data_control_offer_v1* old = slot;
    slot = offer;
    // The replaced offer is destroyed unless it still fills either slot: when one offer is both
    // selection and primary, replacing the selection keeps it until the primary moves on too. A
    // null offer just empties the slot.
    if (old && old != p->selection_ && old != p->primary_) {
      p->offers_.erase(old);
      zwlr_data_control_offer_v1_destroy(old);
    }
  }
  static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* p = static_cast<WaylandPasteboard*>(data);
    replace(p, p->selection_, offer);
  }
  static void finished(void*, zwlr_data_control_device_v1*) {}
  static void primary_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    auto* p = static_cast<WaylandPasteboard*>(data);
    replace(p, p->primary_, offer);
  }
};

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::make(WaylandDisplay& display) {
  const WaylandRegistry& g = display.globals();
  if (!g.data_control() || !g.seat()) return nullptr;
  zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(g.data_control(), g.seat());
  return std::unique_ptr<WaylandPasteboard>(new WaylandPasteboard(display, device));
}

WaylandPasteboard::WaylandPasteboard(WaylandDisplay& display, zwlr_data_control_device_v1* device)
    : display_(display), device_(device) {
  static const zwlr_data_control_device_v1_listener listener = {PasteboardEvents::data_offer, PasteboardEvents::selection,
                                                                PasteboardEvents::finished,
                                                                PasteboardEvents::primary_selection};
  zwlr_data_control_device_v1_add_listener(device_, &listener, this);
}

WaylandPasteboard::~WaylandPasteboard() {
  source_.reset();
  for (zwlr_data_control_offer_v1* o : offers_) zwlr_data_control_offer_v1_destroy(o);
  zwlr_data_control_device_v1_destroy(device_);
  display_.flush();
}

bool WaylandPasteboard::set(const std::vector<const char*>& types, std::string bytes) {
  static const zwlr_data_control_source_v1_listener listener = {PasteboardEvents::send, PasteboardEvents::cancelled};
  auto s = std::make_unique<Source>();
  s->owner = this;
  s->bytes = std::make_shared<const std::string>(std::move(bytes));
  s->source = zwlr_data_control_manager_v1_create_data_source(display_.globals().data_control());
  for (const char* t : types) zwlr_data_control_source_v1_offer(s->source, t);
  zwlr_data_control_source_v1_add_listener(s->source, &listener, s.get());
  zwlr_data_control_device_v1_set_selection(device_, s->source);
  // The old source is cancelled by the compositor; it goes now.
  source_ = std::move(s);
  display_.flush();
  // True unless the connection holds a protocol error after the flush.
  return wl_display_get_error(display_.display()) == 0;
}

bool WaylandPasteboard::set_text(const std::string& text) {
  return set(text_mime_types(), text);
}

bool WaylandPasteboard::set_png(std::string png) { return set({"image/png"}, std::move(png)); }

}  // namespace kv
