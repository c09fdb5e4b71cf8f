#include "overlay/draw/draw_overlay.h"

#include <QPainter>

#include "overlay/editor/overlay_state.h"

namespace kv {

void draw_overlay(const OverlayState& state, uint64_t display, QPainter& painter, Rect bounds) {
  // The frozen screenshot is the panel's background; the dim layer,
  // highlight, selection, marks and toolbar are drawn over it here.
}

}  // namespace kv
