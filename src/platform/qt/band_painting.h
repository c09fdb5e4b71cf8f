// Painting areas of a window in bands: each band is drawn into a small
// block of memory and handed on, so that filling a whole 4K window needs
// one block, not a buffer of the window's size.
//
// The bands lie on a fixed grid: full rows of the window, at multiples of
// the band height. A pixel is therefore always drawn in the same band, with
// the same transform (points scaled by the device pixel ratio, shifted by
// the band's top), and painting any area of a frame gives exactly the
// pixels that painting all of it gives. Against one painting of the whole
// window without bands the pixels are the same but for the last bit or two
// of some antialiased edges at scale 1, where Qt rounds edges after the
// shift.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <functional>

class QPainter;

namespace kv {

// Where the bands go: memory for each, then the parts of it to show.
class BandTarget {
 public:
  virtual ~BandTarget() = default;
  // The most rows of `width` pixels one block holds.
  virtual uint32_t rows_per_block(uint32_t width) const = 0;
  // Memory for `rows` rows of `width` premultiplied B,G,R,A pixels, width * 4
  // bytes a row; its contents are undefined.
  virtual uint8_t* next_block(uint32_t width, uint32_t rows) = 0;
  // The part `part` (pixels within the block) of the block just drawn goes
  // to (x, y) of the window, in device pixels. Called once or more a block.
  virtual void put_block(const QRect& part, int32_t x, int32_t y) = 0;
};

// Bands are at most this many rows. Qt's raster engine hands a fill of 96
// spans or more (a row gives one span, or a few about an edge) to its thread
// pool, whose hand-offs cost more than they save; small bands keep nearly
// every fill below that, and a band's pixels in the cache.
constexpr uint32_t kMaxBandRows = 32;

// Paints `area` (points) of a window of `device_size` pixels at `ratio`
// device pixels per point: `background` (an image of the window's pixel
// size is copied as it is, whatever its own ratio; another size is scaled to
// fill the window as panels' images are; a null one leaves black), then
// `draw`, which gets a painter in points with the window's top-left corner
// at (0, 0).
void paint_in_bands(const QRegion& area, double ratio, QSize device_size, BandTarget& target, const QImage& background,
                    const std::function<void(QPainter&)>& draw);

// The device pixels a rectangle of points covers, cut to the window.
QRect device_rect(const QRect& points, double ratio, QSize device_size);

}  // namespace kv
