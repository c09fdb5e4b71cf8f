// Whether one of the program's modal dialogs (an alert, a folder chooser)
// is up. The About panel is not modal.
#pragma once

namespace kv {

class ModalWindows {
 public:
  virtual ~ModalWindows() = default;
  virtual bool modal_window_open() const = 0;
};

}  // namespace kv
