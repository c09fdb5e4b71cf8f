#include "image/image_file.h"

#include <cerrno>

#include "base/files.h"
#include "base/text.h"
#include "image/encode_image.h"
#include "image/file_names.h"

namespace kv {

WriteResult write_image_file(const ImageRef& image, const std::string& path) {
  const std::optional<std::string> data = encode_image(image, path_wants_jpeg(path));
  if (!data) return {kEncodeFailedMessage};
  if (const int err = replace_file(path, *data)) return {os_error_text(err)};
  return {};
}

SaveOutcome save_image_as_new_file(const ImageRef& image, const std::string& folder, const std::string& name) {
  const std::optional<std::string> data = encode_image(image, path_wants_jpeg(name));
  if (!data) return SaveOutcome::failed(kEncodeFailedMessage);
  std::string path = join_path(folder, name);
  for (unsigned n = 2;; ++n) {
    const int err = create_file_exclusive(path, *data);
    if (err == 0) return SaveOutcome::saved(path);
    if (err != EEXIST) return SaveOutcome::failed(os_error_text(err));
    path = join_path(folder, numbered_file_name(name, n));
  }
}

}  // namespace kv
