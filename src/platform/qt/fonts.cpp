/*
 * Loads the program's two font files into Qt's application font database once, on first use, and
 * builds pixel-sized fonts from the families they register.
 */
#include "platform/qt/fonts.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kv {
namespace {

constexpr const char* kBoldFontFile = "/usr/share/fonts/opentype/inter/Inter-Bold.otf";
constexpr const char* kSymbolFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The bold family keeps a name of its own when its file fails, for system matching; an empty
// symbol family means that font is not loaded.
struct LoadedFonts {
  QString bold_family = QStringLiteral("Inter");
  QString symbol_family;
};

QString family_of_file(const char* path) {
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

const LoadedFonts& fonts() {
  // A function-local static: the files are added once, on the first call from any function here.
  static const LoadedFonts loaded = [] {
    LoadedFonts f;
    if (QString family = family_of_file(kBoldFontFile); !family.isEmpty()) f.bold_family = family;
    f.symbol_family = family_of_file(kSymbolFontFile);
    return f;
  }();
  return loaded;
}

QFont sized(const QString& family, double size, QFont::Weight weight) {
  QFont f(family);
  // Whole pixels: a QImage's font resolution would make point sizes a third
  // too large.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  f.setWeight(weight);
  f.setHintingPreference(QFont::PreferNoHinting);
  // Glyphs the family lacks are not taken from other fonts.
  f.setStyleStrategy(QFont::NoFontMerging);
  return f;
}

}  // namespace

void load_program_fonts() { fonts(); }

QFont bold_font(double size) { return sized(fonts().bold_family, size, QFont::Bold); }

QFont symbol_font(double size) {
  return sized(fonts().symbol_family.isEmpty() ? QStringLiteral("sans") : fonts().symbol_family, size,
               QFont::Normal);
}

bool symbol_font_loaded() { return !fonts().symbol_family.isEmpty(); }

}  // namespace kv
