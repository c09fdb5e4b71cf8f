/*
 * Sets the clipboard through the core wl_data_device protocol, or through Qt's pasteboard when the
 * seat lacks the keyboard but a Qt window has focus. CorePasteboardEvents holds the C listener
 * callbacks. Data-device events track the offers the compositor announces, keeping only the
 * current selection and drag offer alive; data-source events answer paste requests from the stored
 * bytes. set builds a new Source, offers its types, claims the selection with the seat's last
 * input serial and replaces the previous source.
 */
#include "platform/wayland/wayland_core_pasteboard.h"

#include <wayland-client.h>

#include <QGuiApplication>

#include "platform/wayland/paste_writer.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_seat.h"

namespace kv {

// Owns one data source and the bytes it serves; destroying it destroys the wl_data_source.
struct WaylandCorePasteboard::Source {
  WaylandCorePasteboard* owner = nullptr;
  wl_data_source* source = nullptr;
  std::shared_ptr<const std::string> bytes;
  ~Source() {
    if (source) wl_data_source_destroy(source);
  }
};

struct CorePasteboardEvents {
  static void target(void*, wl_data_source*, const char*) {}
  static void send(void* data, wl_data_source*, const char*, int32_t fd) {
    write_paste(fd, static_cast<WaylandCorePasteboard::Source*>(data)->bytes);
  }
  static void cancelled(void* data, wl_data_source*) {
    auto* s = static_cast<WaylandCorePasteboard::Source*>(data);
    WaylandCorePasteboard* owner = s->owner;
    // The source is reset only when it is still the current one; the reset destroys s.
    if (owner->source_.get() == s) owner->source_.reset();
  }
  static void drop_performed(void*, wl_data_source*) {}
  static void dnd_finished(void*, wl_data_source*) {}
  static void action(void*, wl_data_source*, uint32_t) {}

  static void offer_type(void*, wl_data_offer*, const char*) {}
  static void offer_actions(void*, wl_data_offer*, uint32_t) {}
  static void offer_action(void*, wl_data_offer*, uint32_t) {}

  static void forget(WaylandCorePasteboard* p, wl_data_offer* offer) {
    // An offer still in use as the selection or the drag is kept, and a null offer is ignored.
    if (!offer || offer == p->selection_ || offer == p->dragged_) return;
    // An offer is destroyed only when it was in offers_, so none is destroyed twice.
    if (p->offers_.erase(offer)) wl_data_offer_destroy(offer);
  }
  static void data_offer(void* data, wl_data_device*, wl_data_offer* offer) {
    // The offer's mime types and actions are ignored; only its lifetime is tracked.
    static const wl_data_offer_listener listener = {offer_type, offer_actions, offer_action};
    wl_data_offer_add_listener(offer, &listener, nullptr);
    static_cast<WaylandCorePasteboard*>(data)->offers_.insert(offer);
  }
  static void enter(void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t, wl_data_offer* offer) {
    auto* p = static_cast<WaylandCorePasteboard*>(data);
    // The new drag offer replaces the old one, which is freed unless it is also the selection.
    wl_data_offer* old = std::exchange(p->dragged_, offer);
    forget(p, old);
  }
  static void leave(void* data, wl_data_device*) {
    auto* p = static_cast<WaylandCorePasteboard*>(data);
    forget(p, std::exchange(p->dragged_, nullptr));
  }
  static void motion(void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {}
  // A drop ends the drag the same way leave does, freeing the drag offer.
  static void drop(void* data, wl_data_device* device) { leave(data, device); }
  static void selection(void* data, wl_data_device*, wl_data_offer* offer) {
    auto* p = static_cast<WaylandCorePasteboard*>(data);
    // The exchange comes before forget, so the old offer is no longer selection_ and can be freed.
    // The same offer arriving again is still the selection, so it is kept.
    forget(p, std::exchange(p->selection_, offer));
  }
};

std::unique_ptr<WaylandCorePasteboard> WaylandCorePasteboard::make(WaylandDisplay& display, WaylandSeat& seat,
                                                                   Pasteboard* qt) {
  const WaylandRegistry& g = display.globals();
  // Without a data device manager or a seat there is no core clipboard, and none is returned.
  if (!g.data_device_manager() || !g.seat()) return nullptr;
  wl_data_device* device = wl_data_device_manager_get_data_device(g.data_device_manager(), g.seat());
  return std::unique_ptr<WaylandCorePasteboard>(new WaylandCorePasteboard(display, seat, qt, device));
}

WaylandCorePasteboard::WaylandCorePasteboard(WaylandDisplay& display, WaylandSeat& seat, Pasteboard* qt,
                                             wl_data_device* device)
    : display_(display), seat_(seat), qt_(qt), device_(device) {
  // The listener is static because libwayland keeps a pointer to it; this object is passed as the
  // user data.
  static const wl_data_device_listener listener = {CorePasteboardEvents::data_offer, CorePasteboardEvents::enter,
                                                   CorePasteboardEvents::leave,      CorePasteboardEvents::motion,
                                                   CorePasteboardEvents::drop,       CorePasteboardEvents::selection};
  wl_data_device_add_listener(device_, &listener, this);
}

WaylandCorePasteboard::~WaylandCorePasteboard() {
  // The source goes first, then the remaining offers, then the device.
  source_.reset();
  for (wl_data_offer* o : offers_) wl_data_offer_destroy(o);
  // release is used when the device's version has it; otherwise only the proxy is destroyed.
  if (wl_data_device_get_version(device_) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION)
    wl_data_device_release(device_);
  else
    wl_data_device_destroy(device_);
  // Flushed so these requests reach the compositor during teardown.
  display_.flush();
}

bool WaylandCorePasteboard::set(const std::vector<const char*>& types, std::string bytes) {
  static const wl_data_source_listener listener = {
      CorePasteboardEvents::target,         CorePasteboardEvents::send,         CorePasteboardEvents::cancelled,
      CorePasteboardEvents::drop_performed, CorePasteboardEvents::dnd_finished, CorePasteboardEvents::action};
  auto s = std::make_unique<Source>();
  s->owner = this;
  s->bytes = std::make_shared<const std::string>(std::move(bytes));
  s->source = wl_data_device_manager_create_data_source(display_.globals().data_device_manager());
  for (const char* t : types) wl_data_source_offer(s->source, t);
  wl_data_source_add_listener(s->source, &listener, s.get());
  // Claims the selection with the serial of the seat's last input event.
  wl_data_device_set_selection(device_, s->source, seat_.last_input_serial());
  // The old source is cancelled by the compositor; it goes now.
  source_ = std::move(s);
  display_.flush();
  // Success means the display shows no protocol error after the flush.
  return wl_display_get_error(display_.display()) == 0;
}

bool WaylandCorePasteboard::set_text(const std::string& text) {
  // The core protocol is used only while the seat holds the keyboard. Otherwise Qt is used if one
  // of its windows has focus; failing both, nothing is set and the call returns false.
  if (seat_.holds_keyboard()) return set(text_mime_types(), text);
  if (qt_ && QGuiApplication::focusWindow()) return qt_->set_text(text);
  return false;
}

bool WaylandCorePasteboard::set_png(std::string png) {
  if (seat_.holds_keyboard()) return set({"image/png"}, std::move(png));
  if (qt_ && QGuiApplication::focusWindow()) return qt_->set_png(std::move(png));
  return false;
}

}  // namespace kv
