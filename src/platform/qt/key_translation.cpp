#include "platform/qt/key_translation.h"

#include <QKeyEvent>
#include <QWheelEvent>

namespace kv {

uint64_t modifier_flags_from_qt(Qt::KeyboardModifiers mods) {
  uint64_t f = 0;
  if (mods & Qt::ShiftModifier) f |= kModifierShift;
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
    default: return kKeyOther;
  }
}

// The key's own character, lower case, whatever modifiers are held.
std::string own_character(const QKeyEvent& e) {
  const int key = e.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return std::string(1, static_cast<char>('a' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return std::string(1, static_cast<char>('0' + (key - Qt::Key_0)));
  if (key >= 0x20 && key < 0x7F) return QString(QChar(key)).toLower().toStdString();
  QString t = e.text();
  if (!t.isEmpty() && t.at(0).isPrint()) return t.toLower().toStdString();
  return {};
}

}  // namespace

KeyEvent key_event_from_qt(const QKeyEvent& e) {
  KeyEvent k;
  k.key_code = key_code_of(e.key());
  k.modifier_flags = modifier_flags_from_qt(e.modifiers());
  k.characters = e.text().toStdString();
  k.characters_ignoring_modifiers = own_character(e);
  k.is_repeat = e.isAutoRepeat();
  return k;
}

MouseEvent mouse_event_from_qt(const QSinglePointEvent& e) {
  MouseEvent m;
  m.location = {e.position().x(), e.position().y()};
  m.modifier_flags = modifier_flags_from_qt(e.modifiers());
  return m;
}

ScrollEvent scroll_event_from_qt(const QWheelEvent& e, double delta_y) {
  ScrollEvent s;
  s.location = {e.position().x(), e.position().y()};
  s.modifier_flags = modifier_flags_from_qt(e.modifiers());
  s.scrolling_delta_y = delta_y;
  return s;
}

}  // namespace kv
