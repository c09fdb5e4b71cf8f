/*
 * Turns Qt key, pointer and wheel events into the program's records. A key's code comes from a
 * table of named keys, else from the X keyboard mapping, else from its Qt key value; modifiers map
 * through one function shared by all three.
 */
#include "platform/qt/key_translation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include "platform/qt/precise_pointer.h"
#include "platform/qt/qt_screens.h"
#include "platform/x11/key_codes.h"
#include "platform/x11/x11_key_codes.h"

namespace kv {

uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers mods) {
  uint64_t f = 0;
  if (mods & Qt::ShiftModifier) f |= kModifierShift;
  // Control sets Command as well, so Control+Shift gives Shift, Control and Command.
  if (mods & Qt::ControlModifier) f |= kModifierControl | kModifierCommand;
  if (mods & Qt::MetaModifier) f |= kModifierCommand;
  if (mods & Qt::AltModifier) f |= kModifierOption;
  return f;
}

namespace {

uint16_t key_code_of(int key) {
  switch (key) {
    case Qt::Key_Return: return kKeyReturn;
    case Qt::Key_Enter: return kKeyKeypadEnter;
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Up: return kKeyUp;
    // Every other key goes to x_key_code_of.
    default: return kKeyOther;
  }
}

// The code of a key that has none of its own in Qt's key names: the X
// key's, from the keyboard mapping (Shift+2 arrives as Qt's "@"). Without
// an X key (a synthesized event) the Qt key stands for its symbol.
uint16_t x_key_code_of(const QKeyEvent& e) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  // A nonzero native scan code is taken as the X key code and looked up in the server's mapping.
  if (x11 && e.nativeScanCode() != 0)
    return key_code_of_x_key(x11->connection(), static_cast<xcb_keycode_t>(e.nativeScanCode()));
  const int key = e.key();
  if (key >= 0x20 && key < 0x7F) return key_code_for_keysym(static_cast<uint32_t>(key));  // Latin-1 keysyms
  // Print and Tools count as F13 too.
  if (key == Qt::Key_F13 || key == Qt::Key_Print || key == Qt::Key_Tools) return kKeyF13;
  return kKeyOther;
}

// The key's own character, lower case, whatever modifiers are held.
std::string own_character(const QKeyEvent& e) {
  const int key = e.key();
  // Letters and digits are fixed whatever Shift did: Qt's Key_A gives "a".
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  // Other printable ASCII keys are lower-cased as they come, so a shifted symbol stays that
  // symbol.
  if (key >= 0x20 && key < 0x7F) return QString(QChar(key)).toLower().toStdString();
  QString t = e.text();
  // Else the first character of the typed text decides; a control character or no text gives an
  // empty string.
  if (!t.isEmpty() && t.at(0).isPrint()) return t.toLower().toStdString();
  return {};
}

}  // namespace

KeyEvent key_event_from_qt(const QKeyEvent& e) {
  KeyEvent k;
  k.key_code = key_code_of(e.key());
  // Named keys first; only kKeyOther falls through to the X mapping.
  if (k.key_code == kKeyOther) k.key_code = x_key_code_of(e);
  k.modifier_flags = modifier_flags_from_qt(e.modifiers());
  // The text as typed, with modifiers applied, unlike the next field.
  k.characters = e.text().toStdString();
  k.characters_ignoring_modifiers = own_character(e);
  k.is_repeat = e.isAutoRepeat();
  return k;
}

bool is_modifier_key(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      return false;
  }
}

MouseEvent mouse_event_from_qt(const QSinglePointEvent& e, const QWidget& receiver) {
  // Both records take their position from precise_point, in receiver's coordinates; only the mouse
  // record gets a screen location.
  const PrecisePoint p = precise_point(e, receiver);
  MouseEvent m;
  m.location = {p.position.x(), p.position.y()};
  m.modifier_flags = modifier_flags_from_qt(e.modifiers());
  m.screen_location = screen_point_from_qt(p.global_position);
  return m;
}

ScrollEvent scroll_event_from_qt(const QWheelEvent& e, double delta_y, const QWidget& receiver) {
  const PrecisePoint p = precise_point(e, receiver);
  ScrollEvent s;
  s.location = {p.position.x(), p.position.y()};
  s.modifier_flags = modifier_flags_from_qt(e.modifiers());
  s.scrolling_delta_y = delta_y;
  return s;
}

}  // namespace kv
