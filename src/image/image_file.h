// Writing a finished image to a file of its own.
#pragma once

#include <optional>
#include <string>

#include "image/save_outcome.h"
#include "platform/image.h"

namespace kv {

inline constexpr const char* kEncodeFailedMessage = "couldn't encode image";

// Answers success (no message) or the failure's message.
struct WriteResult {
  std::optional<std::string> error;
  bool ok() const { return !error; }
};

// Writes the image to `path`: JPEG when the path's extension is exactly
// "jpg" or "jpeg", PNG otherwise. No folder is made. The file is written
// beside the path and renamed over it once complete, so an existing file
// is replaced whole or, on any failure, left as it was; an existing
// character device or pipe (/dev/null, /dev/stdout, a FIFO) is written
// into (see write_file). Failures: "couldn't encode image", or the
// system's error text such as "No such file or directory (os error 2)".
WriteResult write_image_file(const ImageRef& image, const std::string& path);

// Saves the image into `folder` as `name`, or when that is taken (by any
// file, a dangling symbolic link included) as the first free
// "{stem} ({n}).{extension}" for n = 2, 3, ...; the complete file gets
// its name in one step, so no file under such a name is ever partial (a
// kill half way leaves only a temporary file, which the next save into the
// folder removes) and no other file is ever overwritten, also when saves
// race for the same name. The format follows the name's extension.
SaveOutcome save_image_as_new_file(const ImageRef& image, const std::string& folder, const std::string& name);

}  // namespace kv
