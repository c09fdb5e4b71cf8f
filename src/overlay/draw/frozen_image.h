// A display's frozen screenshot as a QImage for drawing.
#pragma once

#include <QImage>

#include "overlay/editor/overlay_state.h"

namespace kv {

// Over the image's own bytes when they are premultiplied B,G,R,A (no copy);
// other layouts are converted once and kept while the image lives.
QImage frozen_image(const DisplayCapture& display);

}  // namespace kv
