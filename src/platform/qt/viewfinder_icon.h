// The tray icon: a viewfinder (four corner brackets around a dot) in the
// application icon's colours, white brackets and a red dot with a deep
// violet outline, so that it reads on light and dark panels alike.
#pragma once

#include <QIcon>
#include <QImage>

#include <array>

namespace kv {

// The pixel sides drawn: the usual tray sizes (16, 22, 24, 32) at scale 1
// and 2, and 64 for the About box.
inline constexpr std::array<int, 7> kViewfinderIconSides{16, 22, 24, 32, 44, 48, 64};

// The icon at every side above, each drawn afresh on whole pixels.
QIcon viewfinder_icon();
// The icon drawn `side` pixels square (an even side): every edge on a
// whole pixel, each pixel fully opaque or fully transparent.
QImage viewfinder_icon_image(int side);

}  // namespace kv
