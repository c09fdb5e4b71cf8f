#include "overlay/draw/symbol_images.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

#include "overlay/draw/primitives.h"
#include "platform/qt/fonts.h"

namespace kv {
namespace {

// Every symbol is drawn in a box of this many points.
constexpr double kBox = 20;
// The icon font's glyphs fill their em square with a margin; this em size
// makes them as large as the interface's 15-point symbols.
constexpr double kGlyphSize = 20;
constexpr double kStroke = 1.8;

using ShapeFn = void (*)(QPainter&);

struct SymbolSource {
  const char* name;
  const char* glyph;  // the icon font's ligature name, or null
  ShapeFn shape;      // drawn in white in a kBox x kBox box, or null
};

QPen symbol_pen() { return make_pen(kWhite, kStroke, Qt::RoundCap, Qt::RoundJoin); }

void diagonal_line(QPainter& p) {
  p.setPen(symbol_pen());
  p.drawLine(QPointF(4.5, 15.5), QPointF(15.5, 4.5));
}

void rectangle(QPainter& p) {
  p.setPen(symbol_pen());
  p.drawPath(rounded_rect_path({2.5, 5, 15, 10}, 2));
}

void circle(QPainter& p) {
  p.setPen(symbol_pen());
  p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
}

void numbered_circle(QPainter& p) {
  p.setPen(symbol_pen());
  p.drawEllipse(QPointF(10, 10), 8, 8);
  const Size t = measure_text("1", 11);
  draw_text(p, "1", kWhite, 10 - t.width / 2, 10 - t.height / 2, 11);
}

// A framed checkerboard: the pixelate tool.
void checkerboard(QPainter& p) {
  const Rect frame{2.5, 4.5, 15, 11};
  p.setPen(symbol_pen());
  p.drawPath(rounded_rect_path(frame, 2));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double cell = 3.75;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col)
      if ((row + col) % 2 == 0) p.drawRect(QRectF(frame.x + col * cell, frame.y + 0.5 + row * cell * 0.9, cell, cell * 0.9));
}

constexpr std::array<SymbolSource, 18> kSymbols = {{
    {"pencil.tip", "edit", nullptr},
    {"line.diagonal", nullptr, diagonal_line},
    {"arrow.up.right", "north_east", nullptr},
    {"rectangle", nullptr, rectangle},
    {"circle", nullptr, circle},
    {"highlighter", "border_color", nullptr},
    {"textformat", "text_fields", nullptr},
    {"checkerboard.rectangle", nullptr, checkerboard},
    {"1.circle", nullptr, numbered_circle},
    {"arrow.uturn.backward", "undo", nullptr},
    {"power", "power_settings_new", nullptr},
    {"ruler", "straighten", nullptr},
    {"text.viewfinder", "document_scanner", nullptr},
    {"pin", "push_pin", nullptr},
    {"scroll", "receipt_long", nullptr},
    {"square.and.arrow.down", "save_alt", nullptr},
    {"doc.on.doc", "content_copy", nullptr},
    {"xmark", "close", nullptr},
}};

const SymbolSource* source_for(std::string_view name) {
  for (const SymbolSource& s : kSymbols)
    if (name == s.name) return &s;
  return nullptr;
}

// One glyph of the icon font, centred in the box by its outline.
void draw_glyph(QPainter& p, const char* glyph) {
  QPainterPath path;
  path.addText(0, 0, symbol_font(kGlyphSize), QString::fromLatin1(glyph));
  const QRectF b = path.boundingRect();
  p.translate(kBox / 2 - b.center().x(), kBox / 2 - b.center().y());
  p.fillPath(path, Qt::white);
}

QImage render(const SymbolSource& s, int scale) {
  QImage img(static_cast<int>(kBox) * scale, static_cast<int>(kBox) * scale, QImage::Format_ARGB32_Premultiplied);
  img.fill(0);
  img.setDevicePixelRatio(scale);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (s.glyph)
    draw_glyph(p, s.glyph);
  else
    s.shape(p);
  return img;
}

}  // namespace

Slot<SymbolImageCache>& symbol_image_cache() {
  static Slot<SymbolImageCache> slot;
  return slot;
}

bool is_known_symbol(std::string_view name) {
  const SymbolSource* s = source_for(name);
  // A glyph needs the icon font; without it the ligature would draw letters.
  return s && (s->shape || symbol_font_loaded());
}

std::optional<SymbolImage> symbol_image(std::string_view name) {
  auto cache = symbol_image_cache().borrow_mut("symbol image cache");
  if (!cache.value()) cache.value().emplace();
  if (auto it = cache->find(name); it != cache->end()) return it->second;
  std::optional<SymbolImage> made;
  if (is_known_symbol(name)) {
    const SymbolSource& s = *source_for(name);
    made = SymbolImage{{kBox, kBox}, render(s, 1), render(s, 2)};
  }
  cache->emplace(std::string(name), made);
  return made;
}

void draw_symbol(QPainter& painter, const SymbolImage& image, Rect rect, double opacity) {
  const double device_scale = std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12());
  const QImage& pick = device_scale > 1.25 ? image.at_scale_2 : image.at_scale_1;
  painter.save();
  painter.setOpacity(painter.opacity() * opacity);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  draw_image_flipped(painter, rect, pick);
  painter.restore();
}

}  // namespace kv
