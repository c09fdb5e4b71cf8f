/*
 * Wraps another save dialog so that the program's surfaces give up the keyboard for as long as it
 * is up.
 */
#include "platform/wayland/wayland_save_panel.h"

#include "platform/wayland/wayland_seat.h"

namespace kv {

std::optional<std::string> WaylandSavePanel::choose_save_path(const std::string& folder,
                                                              const std::string& proposed_name) {
  // Set before the dialog opens and cleared only once it returns, whatever it chose.
  seat_.modal_dialog(true);
  std::optional<std::string> chosen = dialog_.choose_save_path(folder, proposed_name);
  seat_.modal_dialog(false);
  return chosen;
}

}  // namespace kv
