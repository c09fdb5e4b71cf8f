// Global hot keys on Qt's own X connection: its events reach the grab
// through a native event filter, and presses are handled from Qt's event
// loop on the main thread. Being the same X client as the program's
// windows lets the overlay take the keyboard while the shortcut is held.
#pragma once

#include <memory>

#include "platform/key_grab.h"

namespace kv {

class XcbKeyGrab;

class QtX11KeyGrab : public KeyGrab {
 public:
  // Needs a QGuiApplication on the xcb platform; without one every
  // registration answers `unavailable`.
  QtX11KeyGrab();
  ~QtX11KeyGrab() override;

  bool install_handler(std::function<int(const HotKeyEvent&)> handler) override;
  KeyGrabStatus register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) override;
  bool unregister_hot_key(HotKeyRef ref) override;

 private:
  class Filter;
  std::unique_ptr<XcbKeyGrab> grab_;
  std::unique_ptr<Filter> filter_;
};

}  // namespace kv
