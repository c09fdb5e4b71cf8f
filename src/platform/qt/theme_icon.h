// Icons of the desktop's icon theme, by name.
#pragma once

#include <string>

#include "platform/image.h"

namespace kv {

// The theme's icon named `name`, else the one named by its lower-case
// spelling, rendered `pixel_size` pixels high (premultiplied B,G,R,A); none
// when the theme has neither.
ImageRef theme_icon(const std::string& name, int pixel_size);

}  // namespace kv
