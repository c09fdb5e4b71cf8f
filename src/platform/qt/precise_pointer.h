// Pointer positions to the device pixel. Qt hands a widget's mouse events
// positions rounded to whole points, so at scale 2 only every other device
// pixel could be pointed at; the window the widget lies in gets the same
// events with their fractions first. The last such event is kept here, and
// a widget's event takes its positions from it.
#pragma once

#include <QPointF>

class QSinglePointEvent;
class QWidget;

namespace kv {

// Starts keeping the windows' pointer events (once per application; later
// calls do nothing).
void keep_precise_pointer_events();

struct PrecisePoint {
  QPointF position;         // in the receiving widget, points
  QPointF global_position;  // Qt's logical desktop coordinates
};

// The positions of `e`, which `receiver` got, with the fractions its window
// saw; the event's own when its window's event is not at hand (an event
// made by the program, a widget in a native window of its own below
// another).
PrecisePoint precise_point(const QSinglePointEvent& e, const QWidget& receiver);

}  // namespace kv
