// Whether a modal dialog of the program is up, as Qt knows it.
#pragma once

#include "platform/modal_windows.h"

namespace kv {

class QtModalWindows : public ModalWindows {
 public:
  // A modal widget, or any visible dialog (the About box is one).
  bool modal_window_open() const override;
};

}  // namespace kv
