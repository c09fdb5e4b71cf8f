// A top-level window's place in root-window pixels, read and set through
// the X server: Qt's own geometry of a window is in whole points, so at
// scale 2 it could only lie on even device pixels and have an even size.
#pragma once

#include <QRect>
#include <optional>

class QWidget;

namespace kv {

// Where the window's own area (without a window manager's frame) lies on
// the root window now; none without an X display or a native window.
std::optional<QRect> native_window_geometry(const QWidget& window);

// Asks for the window's own area to lie at `root_pixels` (through the
// window manager, if it manages the window); false without an X display or
// a native window.
bool set_native_window_geometry(const QWidget& window, const QRect& root_pixels);

// Qt asks the window manager to size a window in steps of its scale (even
// pixels at scale 2); this takes the steps out of the window's size hints,
// so that any size of device pixels is allowed. Qt writes its hints anew
// when it maps the window: call it after showing the window.
void allow_any_pixel_size(const QWidget& window);

}  // namespace kv
