/*
 * Asks the user where to save through the platform save panel, then writes the image there; the
 * one-argument form notes the active window itself and forwards to the two-argument form.
 */
#include "image/save_with_panel.h"

#include "base/files.h"
#include "base/service.h"
#include "base/text.h"
#include "image/file_names.h"
#include "image/image_file.h"
#include "platform/save_panel.h"
#include "settings/settings.h"

namespace kv {

SaveOutcome save_image_with_panel(const ImageRef& image) {
  return save_image_with_panel(image, Service<ActiveWindow>::get().active_window());
}

SaveOutcome save_image_with_panel(const ImageRef& image, std::optional<ActiveWindow::Id> return_to) {
  const Settings settings = settings_snapshot();
  // A dialog asked for a missing folder would open in the working folder,
  // wherever the program was started.
  const std::string start = nearest_existing_folder(settings.save_dir).value_or(home_folder());
  const std::optional<std::string> path =
      Service<SavePanel>::get().choose_save_path(start, default_file_name(settings.format == "jpg"));
  // Done before the cancel check, so the keyboard comes back whether or not a path was chosen.
  if (return_to) Service<ActiveWindow>::get().activate_window(*return_to);
  if (!path || path->empty()) return SaveOutcome::cancelled();

  // Stored before the write, so a failed write still moves the save folder.
  if (std::optional<std::string> folder = path_parent(*path); folder && !folder->empty())
    update_settings([&](Settings& s) { s.save_dir = std::move(*folder); });
  const WriteResult written = write_image_file(image, *path);
  return written.ok() ? SaveOutcome::saved(*path) : SaveOutcome::failed(*written.error);
}

}  // namespace kv
