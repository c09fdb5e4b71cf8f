// How a panel with a shadow (a pin) shows where it ends over content of its
// own colour, white on white or black on black. Where a compositing manager
// runs, a soft shadow lies in a translucent margin around the panel; where
// none runs (a translucent window would show black there), a hairline of a
// dark tone lies just inside the panel's border, which is white at a
// quarter and so lost over white.
#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace kv {

// The hairline: one device pixel of black at this opacity.
inline constexpr double kEdgeHairlineAlpha = 0.5;

// The shadow: black of at most kShadowAlpha, the panel's rectangle blurred
// by a Gaussian of kShadowSigma points and lowered by kShadowOffsetY
// points, in a margin of kShadowMargin points on every side.
inline constexpr double kShadowMargin = 16;
inline constexpr double kShadowSigma = 5;
inline constexpr double kShadowOffsetY = 4;
inline constexpr double kShadowAlpha = 0.5;

// Draws the hairline along the inside of `area`'s border, `border_width`
// points from its edge.
void draw_edge_hairline(QPainter& painter, const QRectF& area, double border_width);

// Draws the shadow of `panel` (the painter's points) over a window of
// `window` points that starts out clear, everywhere but over the panel
// itself. Each device pixel is worked out on its own, so the shadow is
// exact at any size and scale.
void draw_panel_shadow(QPainter& painter, const QSizeF& window, const QRectF& panel);

}  // namespace kv
