/*
 * Creates the save folder from a settings snapshot, then saves the image there as a new file under
 * the default name.
 */
#include "image/quick_save.h"

#include "base/files.h"
#include "image/file_names.h"
#include "image/image_file.h"
#include "settings/settings.h"

namespace kv {

SaveOutcome quick_save_image(const ImageRef& image) {
  const Settings settings = settings_snapshot();
  // Any nonzero result fails the save before anything is written.
  if (const int err = create_folders(settings.save_dir, 0777))
    return SaveOutcome::failed(folder_failure_text(settings.save_dir, err));
  return save_image_as_new_file(image, settings.save_dir, default_file_name(settings.format == "jpg"));
}

}  // namespace kv
