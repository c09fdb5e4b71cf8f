#include "image/bitmap_context.h"

#include <QImage>
#include <QPainter>
#include <cstring>
#include <limits>

namespace kv {
namespace {

// QImage addresses rows and sizes with int.
bool size_fits(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return false;
  const uint64_t row = uint64_t{width} * 4;
  return width <= static_cast<uint32_t>(std::numeric_limits<int>::max() / 4) &&
         height <= static_cast<uint32_t>(std::numeric_limits<int>::max()) &&
         row * height <= static_cast<uint64_t>(std::numeric_limits<qsizetype>::max());
}

}  // namespace

BitmapContext::BitmapContext(std::unique_ptr<QImage> image) : image_(std::move(image)) {}

BitmapContext::~BitmapContext() {
  painter_.reset();  // a painter must end before its image goes
}

uint32_t BitmapContext::width() const { return static_cast<uint32_t>(image_->width()); }
uint32_t BitmapContext::height() const { return static_cast<uint32_t>(image_->height()); }
size_t BitmapContext::bytes_per_row() const { return static_cast<size_t>(image_->bytesPerLine()); }
uint8_t* BitmapContext::data() { return image_->bits(); }

QPainter& BitmapContext::painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(image_.get());
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform);
  }
  return *painter_;
}

ImageRef BitmapContext::make_image() {
  // Drawing reaches the bits only once the paint engine has flushed.
  if (painter_) {
    painter_->end();
    painter_.reset();
  }
  const size_t row = bytes_per_row();
  const size_t length = row * height();
  std::shared_ptr<uint8_t[]> copy(new uint8_t[length]);
  std::memcpy(copy.get(), image_->constBits(), length);
  return Image::make_bgra(width(), height(), row, std::move(copy), length);
}

std::unique_ptr<BitmapContext> create_bitmap_context(uint32_t width, uint32_t height) {
  if (!size_fits(width, height)) return nullptr;
  auto image = std::make_unique<QImage>(static_cast<int>(width), static_cast<int>(height),
                                        QImage::Format_ARGB32_Premultiplied);
  if (image->isNull()) return nullptr;  // the memory could not be had
  image->fill(0);
  return std::unique_ptr<BitmapContext>(new BitmapContext(std::move(image)));
}

std::unique_ptr<BitmapContext> create_bitmap_context_with_buffer(uint8_t* buffer, uint32_t width, uint32_t height) {
  if (!buffer || !size_fits(width, height)) return nullptr;
  auto image = std::make_unique<QImage>(buffer, static_cast<int>(width), static_cast<int>(height),
                                        static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32_Premultiplied);
  if (image->isNull()) return nullptr;
  return std::unique_ptr<BitmapContext>(new BitmapContext(std::move(image)));
}

}  // namespace kv
