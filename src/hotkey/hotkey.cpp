#include "hotkey/hotkey.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_coordinator.h"
#include "base/service.h"
#include "base/slot.h"
#include "scroll/scroll_session.h"
#include "hotkey/hotkey_choice.h"
#include "hotkey/hotkey_status.h"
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
  // The combination, to register it again when a new one is refused.
  uint32_t key_code = 0;
  uint32_t modifiers = 0;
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

// Registers one combination under the program's hot-key id and lists it.
bool grab_and_list(KeyGrab& grab, uint32_t key_code, uint32_t modifiers) {
  HotKeyRef ref = 0;
  if (grab.register_hot_key(key_code, modifiers, {kHotkeySignature, kHotkeyId}, &ref) != KeyGrabStatus::ok)
    return false;
  auto list = registration_slot().borrow_mut("shortcut registration");
  if (!list.value()) list.value().emplace();
  list->push_back({ref, kHotkeyId, hotkey_action, key_code, modifiers});
  return true;
}

}  // namespace

bool register_hotkey(const HotkeyChoice& choice) {
  KeyGrab& grab = Service<KeyGrab>::get();
  bool install = false;
  {
    auto installed = handler_installed_slot().borrow_mut("shortcut handler flag");
    install = !installed.value().value_or(false);
    installed.value() = true;
  }
  if (install) grab.install_handler(handle_event);

  // The registration in place goes first: choosing the combination that is
  // registered now registers it afresh.
  std::optional<HotkeyRegistration> previous;
  {
    auto list = registration_slot().borrow_mut("shortcut registration");
    if (!list.value()) list.value().emplace();
    auto it = std::find_if(list->begin(), list->end(), [](const HotkeyRegistration& r) { return r.id == kHotkeyId; });
    if (it != list->end()) {
      previous = *it;
      list->erase(it);
    }
  }
  if (previous) grab.unregister_hot_key(previous->reference);

  if (grab_and_list(grab, choice.key_code, choice.modifiers)) {
    set_hotkey_unavailable(false);
    return true;
  }
  // Taken: the shortcut that worked before keeps working, so the user is
  // never left without one by choosing another.
  const bool kept = previous && grab_and_list(grab, previous->key_code, previous->modifiers);
  set_hotkey_unavailable(!kept);
  show_toast(hotkey_taken_message(choice));
  return false;
}

bool register_hotkey() { return register_hotkey(hotkey_choice_for_id(settings_snapshot().hotkey)); }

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
  installed.release();
  set_hotkey_unavailable(false);
}

}  // namespace kv
