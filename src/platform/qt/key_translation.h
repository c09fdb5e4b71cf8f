// Qt's input events as the program's input records.
#pragma once

#include <Qt>

#include "platform/events.h"

class QKeyEvent;
class QSinglePointEvent;
class QWheelEvent;
class QWidget;

namespace kv {

// Shift → Shift; Control → Control and Command; Super (Meta) → Command;
// Alt → Option.
uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers mods);
KeyEvent key_event_from_qt(const QKeyEvent& e);
// A modifier or lock key pressed on its own (Shift, Control, Super, Alt,
// Caps Lock, ...): it changes the modifiers of the next key and is no key
// press for the views.
bool is_modifier_key(const QKeyEvent& e);
// The point of an event `receiver` got, in its coordinates (points,
// top-left), with the fractions of a point its window saw
// (precise_pointer.h).
MouseEvent mouse_event_from_qt(const QSinglePointEvent& e, const QWidget& receiver);
// The wheel event's point and modifiers, with `delta_y` whole notches.
ScrollEvent scroll_event_from_qt(const QWheelEvent& e, double delta_y, const QWidget& receiver);

}  // namespace kv
