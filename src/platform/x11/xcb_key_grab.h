// Global hot keys over xcb: passive key grabs on the root window.
//
// Each registration grabs every keycode of its key (the F13 choice also
// Print and XF86Tools, where PC keyboards and keymaps put that key), with
// its modifiers under every Num Lock / Caps Lock combination, by checked
// requests: a grab the server refuses (another client holds it) makes the
// whole registration "taken". Keycodes and modifier bits follow the
// keyboard mapping, which is read again when it changes.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/key_grab.h"
#include "platform/x11/key_repeat_filter.h"

struct _XCBKeySymbols;

namespace kv {

class XcbKeyGrab : public KeyGrab {
 public:
  // Runs `fn` later on the main thread, from the event loop.
  using Post = std::function<void(std::function<void()> fn)>;

  // Grabs on `root` over `connection`, whose events must all be handed to
  // handle_event(). The connection stays the caller's and must outlive
  // this object.
  XcbKeyGrab(xcb_connection_t* connection, xcb_window_t root, Post post);
  ~XcbKeyGrab() override;
  XcbKeyGrab(const XcbKeyGrab&) = delete;
  XcbKeyGrab& operator=(const XcbKeyGrab&) = delete;

  bool install_handler(std::function<int(const HotKeyEvent&)> handler) override;
  KeyGrabStatus register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) override;
  bool unregister_hot_key(HotKeyRef ref) override;

  // Looks at one event of the connection. Answers true for a key event of
  // a grab, which is this object's alone; other events pass on.
  bool handle_event(const xcb_generic_event_t* event);

  // The modifier bits the keyboard mapping gives Alt, Super and Num Lock.
  struct ModifierBits {
    uint16_t alt = XCB_MOD_MASK_1;
    uint16_t super = XCB_MOD_MASK_4;
    uint16_t num_lock = XCB_MOD_MASK_2;
  };

 private:
  struct Registration {
    HotKeyRef ref = 0;
    uint32_t key_code = 0;
    uint32_t modifiers = 0;
    HotKeyId id;
    std::vector<xcb_keycode_t> keycodes;  // as grabbed now
    uint16_t x_modifiers = 0;
  };

  std::vector<xcb_keycode_t> keycodes_for(uint32_t key_code) const;
  uint16_t x_modifiers_for(uint32_t modifiers) const;
  std::vector<uint16_t> lock_variants() const;
  // Grabs every keycode x lock variant; on any refusal undoes them all.
  KeyGrabStatus grab(const std::vector<xcb_keycode_t>& keycodes, uint16_t x_modifiers);
  void ungrab(const std::vector<xcb_keycode_t>& keycodes, uint16_t x_modifiers);
  void read_modifier_bits();
  // After a keyboard mapping change: new keycodes and bits, grabs made again.
  void refresh_mapping();
  void schedule_refresh();
  const Registration* match_press(const xcb_key_press_event_t* e) const;
  bool grabbed_keycode(xcb_keycode_t keycode) const;

  xcb_connection_t* connection_;
  xcb_window_t root_;
  Post post_;
  _XCBKeySymbols* symbols_ = nullptr;
  ModifierBits bits_;
  std::optional<uint8_t> xkb_first_event_;
  std::function<int(const HotKeyEvent&)> handler_;
  std::vector<Registration> registrations_;
  HotKeyRef next_ref_ = 1;
  KeyRepeatFilter repeats_;
  bool refresh_pending_ = false;
  // Cleared on destruction, so that work posted earlier finds nothing to do.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv
