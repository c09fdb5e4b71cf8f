// The save dialog over Qt's file dialog.
#pragma once

#include "platform/save_panel.h"

namespace kv {

class QtSavePanel : public SavePanel {
 public:
  std::optional<std::string> choose_save_path(const std::string& folder, const std::string& proposed_name) override;
};

}  // namespace kv
