// Asking the user for a folder.
#pragma once

#include <optional>
#include <string>

namespace kv {

class FolderChooser {
 public:
  virtual ~FolderChooser() = default;
  // Runs a modal folder chooser that starts in `start_folder` and lets the
  // user create folders. Answers the chosen folder's path as UTF-8 text,
  // or none when the user cancelled.
  virtual std::optional<std::string> choose_folder(const std::string& start_folder) = 0;
};

}  // namespace kv
