// Asking the user where to save a file.
#pragma once

#include <optional>
#include <string>

namespace kv {

class SavePanel {
 public:
  virtual ~SavePanel() = default;
  // Runs a modal save dialog in front of every window, with the keyboard,
  // that starts in `folder` with `proposed_name` in its name field and lets
  // the user create folders. Its file-type list offers PNG and JPEG, the
  // type of the proposed name's extension chosen; choosing the other type
  // changes the name's extension to it. Answers the chosen path as UTF-8
  // text, or none when the user cancelled.
  virtual std::optional<std::string> choose_save_path(const std::string& folder,
                                                      const std::string& proposed_name) = 0;
};

}  // namespace kv
