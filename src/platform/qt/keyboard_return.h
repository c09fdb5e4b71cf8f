// Where the keyboard goes when a window of the program that took it (a pin)
// closes: back to the window that had it before, whichever program's, else
// to the window of the program that had it last. Without this the window
// manager may leave the keyboard with no window at all.
#pragma once

#include <QPointer>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace kv {

class KeyboardReturn {
 public:
  // `window` (a top-level widget the window manager focuses) is about to
  // take the keyboard: the window that has it now is remembered.
  void taking(QWidget* window);
  // `window` got the keyboard, by the program or by the user's click.
  void got(QWidget* window);
  // `window` is about to be hidden; if it has the keyboard, the keyboard
  // goes back. Windows that would give it back to `window` give it where
  // `window` would have.
  void closing(QWidget* window);

 private:
  struct Entry {
    QPointer<QWidget> window;
    std::optional<uint64_t> return_to;  // an X window
  };
  Entry& entry(QWidget* window);

  std::vector<Entry> entries_;  // in the order they last had the keyboard
};

}  // namespace kv
