// The toolbar's symbol images by symbol name: white monochrome symbols of
// the interface's icon size, drawn from the icon font or as shapes. Each
// name is made once; an unknown name is remembered as having no image.
#pragma once

#include <QImage>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "base/slot.h"

class QPainter;

namespace kv {

struct SymbolImage {
  Size size;          // natural size, points
  QImage at_scale_1;  // one pixel per point
  QImage at_scale_2;  // two pixels per point
};

using SymbolImageCache = std::map<std::string, std::optional<SymbolImage>, std::less<>>;

// The main-thread slot of the cache.
Slot<SymbolImageCache>& symbol_image_cache();

// The image of symbol `name`, from the cache or made and stored; none for a
// name the program has no symbol for.
std::optional<SymbolImage> symbol_image(std::string_view name);

// Every symbol name there is an image for.
bool is_known_symbol(std::string_view name);

// Draws `image` into `rect` at `opacity`, from the rendering that suits the
// painter's device scale.
void draw_symbol(QPainter& painter, const SymbolImage& image, Rect rect, double opacity);

}  // namespace kv
