// A picture like a desktop screenshot, drawn with QPainter into a
// premultiplied B,G,R,A image: a wallpaper gradient, a window with a title
// bar, a sidebar list, paragraphs and code in several sizes, buttons, a
// photograph-like area (smooth colour fields with sensor-like noise) and a
// task bar. The same size always gives the same pixels.
#pragma once

#include <QImage>

namespace kv::testing {

QImage screenshot_picture(int width, int height);

}  // namespace kv::testing
