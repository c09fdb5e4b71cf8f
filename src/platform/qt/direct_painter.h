// Painting a panel's view straight into its own X window, for the
// full-screen overlays: each one shows a new frozen image, and a backing
// store of the screen's size (33 MB at 4K, its pages faulted in one by one,
// painted whole before the first frame shows, and unmapped again when the
// overlay goes) would cost more than the drawing itself. Here the image and
// the view's drawing go to the window in bands through a few small buffers
// kept for the next overlay.
//
// Only what needs it is painted: the whole view at first, the areas the
// program asks for, and what the X server reports lost (an exposure). Qt
// also repaints such a view whole on its own account (when its window or
// the panel's appears, when the panel becomes active); those repaints find
// nothing to do.
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>

#include "platform/panel.h"

class QWidget;

namespace kv {

class WindowPixelWriter;
class WindowExposures;

class DirectPainter {
 public:
  // Whether a panel of this description is painted here: an overlay with
  // its image and a view, on an X server whose windows take 32-bit
  // B,G,R,x pixels.
  static bool suits(const PanelDescription& description, const QImage& background);

  // `background` fills the panel (see paint_in_bands).
  explicit DirectPainter(QImage background);
  ~DirectPainter();
  DirectPainter(const DirectPainter&) = delete;
  DirectPainter& operator=(const DirectPainter&) = delete;

  // The program asks for `area` (points) to be painted again.
  void need(const QRect& area);
  // Paints what `area` (points) holds of what needs painting, into `view`,
  // a native window of its own: the background, then the hooks' drawing,
  // every piece at one moment.
  void paint(QWidget* view, const QRegion& area, ViewHooks& hooks);

 private:
  bool ready(QWidget* view);

  QImage background_;
  std::unique_ptr<WindowPixelWriter> writer_;
  std::unique_ptr<WindowExposures> exposures_;
  QRegion needed_;
  bool painted_ = false;  // the whole view once
  QSize size_;            // the view's size when it was painted whole
};

}  // namespace kv
