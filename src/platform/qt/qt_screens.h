// Displays and the pointer from Qt, converted to screen coordinates
// (origin at the bottom-left corner of the first screen, y up). Qt works in
// logical points with the origin at the top-left of the virtual desktop.
#pragma once

#include <QPointF>
#include <QRectF>
#include <vector>

#include "platform/screens.h"

class QScreen;

namespace kv {

// Qt's screens with the primary screen first.
std::vector<QScreen*> ordered_qt_screens();

// Conversions against the first screen's geometry.
Point screen_point_from_qt(QPointF p);
QPointF qt_point_from_screen(Point p);
QRectF qt_rect_from_screen(Rect r);
Rect screen_rect_from_qt(QRectF r);

class QtScreens : public Screens {
 public:
  std::vector<ScreenInfo> screens() const override;
  std::optional<ScreenInfo> main_screen() const override;
  Point mouse_location() const override;
};

}  // namespace kv
