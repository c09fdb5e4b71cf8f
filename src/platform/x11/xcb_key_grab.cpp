#include "platform/x11/xcb_key_grab.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/key_codes.h"

namespace kv {
namespace {

// XKB's own event kinds that tell of a new keyboard mapping.
constexpr uint8_t kXkbNewKeyboardNotify = 0;
constexpr uint8_t kXkbMapNotify = 1;

}  // namespace

XcbKeyGrab::XcbKeyGrab(xcb_connection_t* connection, xcb_window_t root, Post post)
    : connection_(connection), root_(root), post_(std::move(post)) {
  if (xcb_connection_has_error(connection_)) return;
  symbols_ = xcb_key_symbols_alloc(connection_);
  static const char kXkb[] = "XKEYBOARD";
  xcb_query_extension_reply_t* xkb =
      xcb_query_extension_reply(connection_, xcb_query_extension(connection_, sizeof kXkb - 1, kXkb), nullptr);
  if (xkb) {
    if (xkb->present) xkb_first_event_ = xkb->first_event;
    std::free(xkb);
  }
  read_modifier_bits();
}

XcbKeyGrab::~XcbKeyGrab() {
  *alive_ = false;
  alive_.reset();
  if (!xcb_connection_has_error(connection_)) {
    for (const Registration& r : registrations_) ungrab(r.keycodes, r.x_modifiers);
    xcb_flush(connection_);
  }
  if (symbols_) xcb_key_symbols_free(symbols_);
}

bool XcbKeyGrab::install_handler(std::function<int(const HotKeyEvent&)> handler) {
  handler_ = std::move(handler);
  return true;
}

KeyGrabStatus XcbKeyGrab::register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) {
  if (!symbols_ || xcb_connection_has_error(connection_)) return KeyGrabStatus::unavailable;
  Registration r;
  r.key_code = key_code;
  r.modifiers = modifiers;
  r.id = id;
  r.keycodes = keycodes_for(key_code);
  r.x_modifiers = x_modifiers_for(modifiers);
  const KeyGrabStatus status = grab(r.keycodes, r.x_modifiers);
  if (status != KeyGrabStatus::ok) return status;
  r.ref = next_ref_++;
  if (ref) *ref = r.ref;
  registrations_.push_back(std::move(r));
  return KeyGrabStatus::ok;
}

bool XcbKeyGrab::unregister_hot_key(HotKeyRef ref) {
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [ref](const Registration& r) { return r.ref == ref; });
  if (it == registrations_.end()) return false;
  if (!xcb_connection_has_error(connection_)) {
    ungrab(it->keycodes, it->x_modifiers);
    xcb_flush(connection_);
  }
  registrations_.erase(it);
  return true;
}

bool XcbKeyGrab::handle_event(const xcb_generic_event_t* event) {
  const uint8_t type = event->response_type & 0x7f;
  switch (type) {
    case XCB_KEY_PRESS: {
      const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (!grabbed_keycode(e->detail)) return false;
      // Presses that reach the program's own windows (its overlay took the
      // keyboard while the key is held) still tell that the key is held.
      const bool fresh = repeats_.press(e->detail, e->time, e->event == root_);
      if (e->event != root_) return false;
      const Registration* r = match_press(e);
      if (r && fresh && handler_) {
        std::weak_ptr<bool> alive = alive_;
        const HotKeyId id = r->id;
        post_([this, alive, id] {
          if (alive.expired()) return;
          // A copy: the handler may register again, which may replace it.
          auto handler = handler_;
          if (handler) handler(HotKeyEvent{id});
        });
      }
      return true;
    }
    case XCB_KEY_RELEASE: {
      const auto* e = reinterpret_cast<const xcb_key_release_event_t*>(event);
      if (!grabbed_keycode(e->detail)) return false;
      repeats_.release(e->detail, e->time);
      return e->event == root_;
    }
    case XCB_FOCUS_IN: {
      // One of our windows took the keyboard with a grab of its own (the
      // overlay): a held key's passive grab ended with it, and the key's
      // release may never come back here.
      const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      if (e->mode == XCB_NOTIFY_MODE_GRAB && e->event != root_) repeats_.keyboard_taken();
      return false;
    }
    case XCB_MAPPING_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
      if (e->request != XCB_MAPPING_POINTER) schedule_refresh();
      return false;
    }
    default:
      // A client that speaks XKB (Qt's connection does) hears of a new
      // mapping through XKB's own events instead of MappingNotify.
      if (xkb_first_event_ && type == *xkb_first_event_) {
        const uint8_t xkb_type = reinterpret_cast<const uint8_t*>(event)[1];
        if (xkb_type == kXkbNewKeyboardNotify || xkb_type == kXkbMapNotify) schedule_refresh();
      }
      return false;
  }
}

std::vector<xcb_keycode_t> XcbKeyGrab::keycodes_for(uint32_t key_code) const {
  std::vector<xcb_keycode_t> out;
  for (xcb_keysym_t sym : keysyms_for_key_code(static_cast<uint16_t>(key_code))) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
    if (!codes) continue;
    for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c)
      if (std::find(out.begin(), out.end(), *c) == out.end()) out.push_back(*c);
    std::free(codes);
  }
  return out;
}

uint16_t XcbKeyGrab::x_modifiers_for(uint32_t modifiers) const {
  uint16_t out = 0;
  if (modifiers & kKeyGrabCommand) out |= bits_.super;
  if (modifiers & kKeyGrabShift) out |= XCB_MOD_MASK_SHIFT;
  if (modifiers & kKeyGrabOption) out |= bits_.alt;
  if (modifiers & kKeyGrabControl) out |= XCB_MOD_MASK_CONTROL;
  return out;
}

std::vector<uint16_t> XcbKeyGrab::lock_variants() const {
  std::vector<uint16_t> out{0, XCB_MOD_MASK_LOCK};
  if (bits_.num_lock) {
    out.push_back(bits_.num_lock);
    out.push_back(static_cast<uint16_t>(XCB_MOD_MASK_LOCK | bits_.num_lock));
  }
  return out;
}

KeyGrabStatus XcbKeyGrab::grab(const std::vector<xcb_keycode_t>& keycodes, uint16_t x_modifiers) {
  std::vector<xcb_void_cookie_t> cookies;
  for (xcb_keycode_t code : keycodes)
    for (uint16_t lock : lock_variants())
      // Not owner_events: a press goes to the root window even while one of
      // the program's own windows (a pin) has the focus.
      cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, static_cast<uint16_t>(x_modifiers | lock), code,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  bool refused = false;
  for (xcb_void_cookie_t cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      // BadAccess (another client holds the grab) is the usual refusal;
      // any other leaves the key unusable as well.
      refused = true;
      std::free(error);
    }
  }
  if (xcb_connection_has_error(connection_)) return KeyGrabStatus::unavailable;
  if (refused) {
    // Only this client's grabs go; those of the client that holds the
    // combination stay.
    ungrab(keycodes, x_modifiers);
    xcb_flush(connection_);
    return KeyGrabStatus::taken;
  }
  return KeyGrabStatus::ok;
}

void XcbKeyGrab::ungrab(const std::vector<xcb_keycode_t>& keycodes, uint16_t x_modifiers) {
  for (xcb_keycode_t code : keycodes)
    for (uint16_t lock : lock_variants())
      xcb_ungrab_key(connection_, code, root_, static_cast<uint16_t>(x_modifiers | lock));
}

void XcbKeyGrab::read_modifier_bits() {
  ModifierBits found{0, 0, 0};
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
  if (reply) {
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int per = reply->keycodes_per_modifier;
    // Shift, Lock and Control are fixed; Mod1 to Mod5 carry what the
    // mapping puts there.
    for (int mod = 3; mod < 8; ++mod) {
      const auto bit = static_cast<uint16_t>(1u << mod);
      for (int i = 0; i < per; ++i) {
        const xcb_keycode_t code = codes[mod * per + i];
        if (code == 0) continue;
        for (int col = 0; col < 4; ++col) {
          const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols_, code, col);
          if ((sym == XK_Alt_L || sym == XK_Alt_R) && !found.alt) found.alt = bit;
          if ((sym == XK_Super_L || sym == XK_Super_R) && !found.super) found.super = bit;
          if (sym == XK_Num_Lock && !found.num_lock) found.num_lock = bit;
        }
      }
    }
    std::free(reply);
  }
  const ModifierBits usual;
  bits_.alt = found.alt ? found.alt : usual.alt;
  bits_.super = found.super ? found.super : usual.super;
  // No Num Lock in the mapping: no Num Lock bit to allow for.
  bits_.num_lock = reply ? found.num_lock : usual.num_lock;
}

void XcbKeyGrab::schedule_refresh() {
  if (refresh_pending_) return;
  refresh_pending_ = true;
  std::weak_ptr<bool> alive = alive_;
  post_([this, alive] {
    if (alive.expired()) return;
    refresh_pending_ = false;
    refresh_mapping();
  });
}

void XcbKeyGrab::refresh_mapping() {
  if (!symbols_ || xcb_connection_has_error(connection_)) return;
  // The old grabs go with the old keycodes and lock bits.
  for (const Registration& r : registrations_) ungrab(r.keycodes, r.x_modifiers);
  xcb_key_symbols_free(symbols_);
  symbols_ = xcb_key_symbols_alloc(connection_);
  read_modifier_bits();
  repeats_.clear();
  for (Registration& r : registrations_) {
    r.keycodes = keycodes_for(r.key_code);
    r.x_modifiers = x_modifiers_for(r.modifiers);
    // A combination another client took meanwhile stays without a grab
    // until the next registration.
    grab(r.keycodes, r.x_modifiers);
  }
  xcb_flush(connection_);
}

const XcbKeyGrab::Registration* XcbKeyGrab::match_press(const xcb_key_press_event_t* e) const {
  const uint16_t ignored = static_cast<uint16_t>(XCB_MOD_MASK_LOCK | bits_.num_lock);
  const uint16_t state = static_cast<uint16_t>(e->state & 0xff & ~ignored);
  for (const Registration& r : registrations_)
    if (state == r.x_modifiers && std::find(r.keycodes.begin(), r.keycodes.end(), e->detail) != r.keycodes.end())
      return &r;
  return nullptr;
}

bool XcbKeyGrab::grabbed_keycode(xcb_keycode_t keycode) const {
  for (const Registration& r : registrations_)
    if (std::find(r.keycodes.begin(), r.keycodes.end(), keycode) != r.keycodes.end()) return true;
  return false;
}

}  // namespace kv
