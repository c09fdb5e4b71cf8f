// Qt key events as the views receive them. These are made by hand, without
// an X key behind them; the keys of a real keyboard are tested against an X
// server (tests/x11) and end to end.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/qt/key_translation.h"

namespace kv {
namespace {

TEST(KeyTranslation, CodesAndModifiers) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    uint16_t code;
    uint64_t flags;
  } cases[] = {
      {"Alt+Shift+S", Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier, 1, kModifierOption | kModifierShift},
      {"Super+2", Qt::Key_2, Qt::MetaModifier, 19, kModifierCommand},
      {"Control+4", Qt::Key_4, Qt::ControlModifier, 21, kModifierControl | kModifierCommand},
      {"F13", Qt::Key_F13, Qt::NoModifier, kKeyF13, 0},
      {"Print", Qt::Key_Print, Qt::NoModifier, kKeyF13, 0},
      {"XF86Tools", Qt::Key_Tools, Qt::NoModifier, kKeyF13, 0},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, kKeyEscape, 0},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, kKeyOther, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
    const KeyEvent k = key_event_from_qt(e);
    EXPECT_EQ(k.key_code, c.code);
    EXPECT_EQ(k.modifier_flags, c.flags);
  }
}

TEST(KeyTranslation, ModifierKeysAloneAreNoKeyPresses) {
  for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta, Qt::Key_Super_L, Qt::Key_Super_R, Qt::Key_Alt,
                  Qt::Key_AltGr, Qt::Key_CapsLock, Qt::Key_NumLock})
    EXPECT_TRUE(is_modifier_key(QKeyEvent(QEvent::KeyPress, key, Qt::MetaModifier))) << key;
  for (int key : {Qt::Key_S, Qt::Key_2, Qt::Key_Escape, Qt::Key_Print})
    EXPECT_FALSE(is_modifier_key(QKeyEvent(QEvent::KeyPress, key, Qt::MetaModifier))) << key;
}

}  // namespace
}  // namespace kv
