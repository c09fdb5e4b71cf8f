#include "hotkey/hotkey.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/capture_coordinator.h"
#include "base/service.h"
#include "base/slot.h"
#include "scroll/scroll_session.h"
#include "hotkey/hotkey_choice.h"
#include "platform/modal_windows.h"
#include "scroll/scroll_session_slot.h"
#include "settings/settings.h"
#include "ui/toast.h"

namespace kv {

namespace {

struct HotkeyRegistration {
  HotKeyRef reference = 0;
  uint32_t id = 0;
  void (*action)() = nullptr;
};

Slot<std::vector<HotkeyRegistration>>& registration_slot() {
  static Slot<std::vector<HotkeyRegistration>> slot;
  return slot;
}

// Whether the press handler is installed: set by the first register_hotkey
// of the process, before it installs the handler, so installing is tried
// once only.
Slot<bool>& handler_installed_slot() {
  static Slot<bool> slot;
  return slot;
}

int handle_event(const HotKeyEvent& event) { return on_hotkey_event(event); }

}  // namespace

void register_hotkey() {
  const HotkeyChoice choice = hotkey_choice_for_id(settings_snapshot().hotkey);
  KeyGrab& grab = Service<KeyGrab>::get();
  bool install = false;
  {
    auto installed = handler_installed_slot().borrow_mut("shortcut handler flag");
    install = !installed.value().value_or(false);
    installed.value() = true;
  }
  if (install) grab.install_handler(handle_event);

  std::vector<HotKeyRef> to_unregister;
  {
    auto list = registration_slot().borrow_mut("shortcut registration");
    if (!list.value()) list.value().emplace();
    auto it = std::find_if(list->begin(), list->end(), [](const HotkeyRegistration& r) { return r.id == kHotkeyId; });
    if (it != list->end()) {
      to_unregister.push_back(it->reference);
      list->erase(it);
    }
  }
  for (HotKeyRef ref : to_unregister) grab.unregister_hot_key(ref);

  HotKeyRef ref = 0;
  const KeyGrabStatus status =
      grab.register_hot_key(choice.key_code, choice.modifiers, {kHotkeySignature, kHotkeyId}, &ref);
  if (status != KeyGrabStatus::ok) {
    show_toast("Shortcut " + std::string(choice.label) + " is taken by another app");
    return;
  }
  auto list = registration_slot().borrow_mut("shortcut registration");
  list->push_back({ref, kHotkeyId, hotkey_action});
}

int on_hotkey_event(const HotKeyEvent& event) {
  if (!event.hot_key_id) return kHotKeyEventParameterNotFound;
  if (event.hot_key_id->signature != kHotkeySignature) return kHotKeyHandled;
  void (*action)() = nullptr;
  {
    auto list = registration_slot().borrow("shortcut registration");
    if (list.value()) {
      for (const HotkeyRegistration& r : *list) {
        if (r.id == event.hot_key_id->id) {
          action = r.action;
          break;
        }
      }
    }
  }
  // Run with the list released: the action may register again.
  if (action) action();
  return kHotKeyHandled;
}

void hotkey_action() {
  // While an alert or a folder chooser waits for the user, the shortcut
  // must not start a capture on top of it.
  if (const ModalWindows* modal = Service<ModalWindows>::get_if(); modal && modal->modal_window_open()) return;
  if (scroll_session_exists()) {
    finish_scroll_capture();
    return;
  }
  start_capture(CaptureIntent::Area);
}

size_t hotkey_registration_count() {
  auto list = registration_slot().borrow("shortcut registration");
  return list.value() ? list->size() : 0;
}

void reset_hotkey_for_testing() {
  auto list = registration_slot().borrow_mut("shortcut registration");
  list.value().reset();
  list.release();
  auto installed = handler_installed_slot().borrow_mut("shortcut handler flag");
  installed.value().reset();
}

}  // namespace kv
