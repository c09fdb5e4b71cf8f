// The save dialog in a Wayland session: Qt's, with our surfaces letting go
// of the keyboard while it is up (a layer surface holding the keyboard
// would keep it from the dialog).
#pragma once

#include "platform/save_panel.h"

namespace kv {

class WaylandSeat;

class WaylandSavePanel : public SavePanel {
 public:
  WaylandSavePanel(SavePanel& dialog, WaylandSeat& seat) : dialog_(dialog), seat_(seat) {}
  std::optional<std::string> choose_save_path(const std::string& folder, const std::string& proposed_name) override;

 private:
  SavePanel& dialog_;
  WaylandSeat& seat_;
};

}  // namespace kv
