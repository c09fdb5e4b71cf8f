// Global shortcuts through the desktop's portal (GlobalShortcuts, version 1)
// where the desktop offers it (KDE Plasma, GNOME 48 and later, Hyprland):
// the chosen combination is offered as the preferred trigger of one
// shortcut, "capture", in a session of ours; the desktop binds it (perhaps
// after asking the user, who may choose another key) and tells each press
// (Activated).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_grab.h"

namespace kv {

class PortalBus;

// The shortcut's id and the description the desktop shows for it.
inline constexpr const char* kPortalShortcutId = "capture";
inline constexpr const char* kPortalShortcutDescription = "Capture Area";

class PortalGlobalShortcuts : public KeyGrab {
 public:
  // Asks the desktop's portal whether it has GlobalShortcuts (an answer
  // within `wait`, or it has none) without waiting for the answer. Until
  // it has said so, and where it has none, no key is grabbed (as where no
  // program can grab keys). `bus` outlives it.
  static std::unique_ptr<PortalGlobalShortcuts> make(PortalBus& bus, std::chrono::milliseconds wait);
  ~PortalGlobalShortcuts() override;

  // Presses reach the handler on the main thread (through the installed
  // Dispatch).
  bool install_handler(std::function<int(const HotKeyEvent&)> handler) override;
  // Offers the combination to the desktop in a new session (the session of
  // an earlier registration is closed), as soon as the portal is known to
  // have GlobalShortcuts: ok at once, the desktop answers later;
  // unavailable for a key the portal has no name for.
  KeyGrabStatus register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) override;
  bool unregister_hot_key(HotKeyRef ref) override;
  // Whether the desktop binds keys for us: once its portal has said it has
  // GlobalShortcuts.
  bool grabs_keys() const override;
  // The portal's answer; none until it came. Main thread.
  std::optional<bool> offered() const;

  struct BusSide;
  struct MainSide;

 private:
  PortalGlobalShortcuts(PortalBus& bus, std::chrono::milliseconds wait);

  PortalBus& bus_;
  std::shared_ptr<BusSide> bus_side_;    // touched on the bus thread only
  std::shared_ptr<MainSide> main_side_;  // touched on the main thread only
  HotKeyRef next_ref_ = 1;
  std::optional<HotKeyRef> current_;
};

}  // namespace kv
