// Saving a finished image where the user chooses.
#pragma once

#include <optional>

#include "image/save_outcome.h"
#include "platform/active_window.h"
#include "platform/image.h"

namespace kv {

// Runs the save dialog at the save folder (when it is missing, at the
// nearest folder above it that exists, else at the home folder) with the
// default name for the format setting, gives the keyboard back to the window that had it
// before, remembers the chosen folder as the save folder (also when the
// write then fails), and writes the image there in the format its
// extension asks for. Main thread only.
SaveOutcome save_image_with_panel(const ImageRef& image);

// The same, giving the keyboard back afterwards to `return_to` (none: to no
// window), which the caller noted before anything of ours took it.
SaveOutcome save_image_with_panel(const ImageRef& image, std::optional<ActiveWindow::Id> return_to);

}  // namespace kv
