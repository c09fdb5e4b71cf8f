// The folder chooser over Qt's file dialog.
#pragma once

#include "platform/folder_chooser.h"

namespace kv {

class QtFolderChooser : public FolderChooser {
 public:
  std::optional<std::string> choose_folder(const std::string& start_folder) override;
};

}  // namespace kv
