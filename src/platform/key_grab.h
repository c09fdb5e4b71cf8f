// Global hot keys: a key combination that reaches the program whichever
// application is in front.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kv {

// Names a hot key in its press events: a four-character signature of the
// program's own and a number.
struct HotKeyId {
  uint32_t signature = 0;
  uint32_t id = 0;
  friend bool operator==(const HotKeyId&, const HotKeyId&) = default;
};

// One press of a registered hot key. The id is missing when the event
// does not carry one that can be read.
struct HotKeyEvent {
  std::optional<HotKeyId> hot_key_id;
};

// Modifier bits of a hot key: Command (the Super key here), Shift, Option
// (Alt) and Control.
constexpr uint32_t kKeyGrabCommand = 0x100;
constexpr uint32_t kKeyGrabShift = 0x200;
constexpr uint32_t kKeyGrabOption = 0x800;
constexpr uint32_t kKeyGrabControl = 0x1000;

// Identifies one registration, for unregistering it.
using HotKeyRef = uint64_t;

enum class KeyGrabStatus {
  ok,
  taken,        // another application holds the combination
  unavailable,  // no connection to the window system
};

// Answers of a hot-key event handler.
constexpr int kHotKeyHandled = 0;
constexpr int kHotKeyEventParameterNotFound = -9870;

class KeyGrab {
 public:
  virtual ~KeyGrab() = default;
  // Installs the handler that every hot-key press goes to. It runs on the
  // main thread from the event loop, never inside a call to this interface.
  // One handler per process; installing again replaces it.
  virtual bool install_handler(std::function<int(const HotKeyEvent&)> handler) = 0;
  // Grabs `key_code` (shortcut-table key codes: 1 S, 19 2, 21 4, 105 F13)
  // with exactly `modifiers` (kKeyGrab* bits), whatever the state of
  // Num Lock and Caps Lock. On success *ref names the registration; on any
  // other answer nothing stays grabbed.
  virtual KeyGrabStatus register_hot_key(uint32_t key_code, uint32_t modifiers, HotKeyId id, HotKeyRef* ref) = 0;
  // Releases a registration; false when `ref` names none.
  virtual bool unregister_hot_key(HotKeyRef ref) = 0;
  // Whether registrations grab their keys; false where the window system
  // lets no program do that (a Wayland session), and the desktop's own
  // keyboard settings start captures instead (`kestrovin --capture`).
  virtual bool grabs_keys() const { return true; }
};

}  // namespace kv
