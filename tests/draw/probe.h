// A small offscreen canvas for drawing tests: white (or a given colour),
// drawn in points at a scale, read back per point.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "support/draw_scenes.h"

namespace kv::testing {

class Canvas {
 public:
  Canvas(double width, double height, double scale, QColor fill = Qt::white)
      : scale_(scale),
        image_(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)),
               QImage::Format_ARGB32_Premultiplied) {
    ensure_gui_application();
    image_.fill(fill);
    painter_ = std::make_unique<QPainter>(&image_);
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->scale(scale, scale);
  }
  QPainter& painter() { return *painter_; }
  // Ends drawing; the image as drawn.
  const QImage& image() {
    if (painter_) painter_.reset();
    return image_;
  }
  // The pixel under the point (x, y).
  QColor at(double x, double y) {
    image();
    return image_.pixelColor(static_cast<int>(std::floor(x * scale_)), static_cast<int>(std::floor(y * scale_)));
  }
  double scale() const { return scale_; }

 private:
  double scale_;
  QImage image_;
  std::unique_ptr<QPainter> painter_;
};

// Colour channels within `tolerance` of (r, g, b).
inline ::testing::AssertionResult near_rgb(QColor c, double r, double g, double b, int tolerance = 2) {
  if (std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
      std::abs(c.blue() - b) <= tolerance)
    return ::testing::AssertionSuccess() << "colour " << c.red() << "," << c.green() << "," << c.blue();
  return ::testing::AssertionFailure() << "colour " << c.red() << "," << c.green() << "," << c.blue() << " not within "
                                       << tolerance << " of " << r << "," << g << "," << b;
}
inline bool is_white(QColor c) { return near_rgb(c, 255, 255, 255); }

}  // namespace kv::testing
