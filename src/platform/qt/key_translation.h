// Qt's input events as the program's input records.
#pragma once

#include <Qt>

#include "platform/events.h"

class QKeyEvent;
class QSinglePointEvent;
class QWheelEvent;

namespace kv {

// Shift → Shift; Control → Control and Command; Super (Meta) → Command;
// Alt → Option.
uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers mods);
KeyEvent key_event_from_qt(const QKeyEvent& e);
// A modifier or lock key pressed on its own (Shift, Control, Super, Alt,
// Caps Lock, ...): it changes the modifiers of the next key and is no key
// press for the views.
bool is_modifier_key(const QKeyEvent& e);
// The event's point in the receiving view's coordinates (points, top-left).
MouseEvent mouse_event_from_qt(const QSinglePointEvent& e);
// The wheel event's point and modifiers, with `delta_y` whole notches.
ScrollEvent scroll_event_from_qt(const QWheelEvent& e, double delta_y);

}  // namespace kv
