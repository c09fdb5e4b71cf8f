/*
 * Encodes an image in the format its name's extension asks for and hands the bytes to the file
 * layer, turning error numbers into text.
 */
#include "image/image_file.h"

#include "base/files.h"
#include "image/encode_image.h"
#include "image/file_names.h"

namespace kv {

WriteResult write_image_file(const ImageRef& image, const std::string& path) {
  const std::optional<std::string> data = encode_image(image, path_wants_jpeg(path));
  if (!data) return {kEncodeFailedMessage};
  if (const int err = write_file(path, *data)) return {os_error_text(err)};
  return {};
}

SaveOutcome save_image_as_new_file(const ImageRef& image, const std::string& folder, const std::string& name) {
  const std::optional<std::string> data = encode_image(image, path_wants_jpeg(name));
  if (!data) return SaveOutcome::failed(kEncodeFailedMessage);
  std::string path;
  const int err = save_new_file(
      folder, [&name](unsigned n) { return n == 1 ? name : numbered_file_name(name, n); }, *data, &path);
  return err ? SaveOutcome::failed(os_error_text(err)) : SaveOutcome::saved(path);
}

}  // namespace kv
