// Whether a modal dialog of the program is up, as Qt knows it.
#pragma once

#include "platform/modal_windows.h"

namespace kv {

class QtModalWindows : public ModalWindows {
 public:
  // Whether a modal window (an alert, the folder chooser) is up.
  bool modal_window_open() const override;
};

}  // namespace kv
