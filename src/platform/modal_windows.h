// Whether one of the program's modal dialogs (an alert, a folder chooser,
// the About box) is up.
#pragma once

namespace kv {

class ModalWindows {
 public:
  virtual ~ModalWindows() = default;
  virtual bool modal_window_open() const = 0;
};

}  // namespace kv
