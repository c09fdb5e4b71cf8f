// Saving a finished image straight into the save folder.
#pragma once

#include "image/save_outcome.h"
#include "platform/image.h"

namespace kv {

// Makes the save folder of the settings (with every missing parent; when
// that fails, the message says what is in the way), then saves the image
// there under the default name for the format setting
// ("jpg" exactly: JPEG), or the next free "(n)" name, never over another
// file. Main thread only.
SaveOutcome quick_save_image(const ImageRef& image);

}  // namespace kv
