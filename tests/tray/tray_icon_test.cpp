// The tray icon on a white and on a near-black panel, at the tray's usual
// sizes and at scale 2: sharp, centred, and standing out from both. The
// renders are written to $KV_DRAW_DUMP, or to the test's renders folder, to
// look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/qt/viewfinder_icon.h"
#include "support/draw_scenes.h"

namespace kv {
namespace {

struct PanelColor {
  const char* name;
  QColor color;
};
const PanelColor kPanels[] = {{"white", QColor(255, 255, 255)}, {"near_black", QColor(0x20, 0x20, 0x20)}};

// WCAG 2 relative luminance and contrast ratio.
double channel(int c) {
  const double s = c / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}
double luminance(QColor c) { return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue()); }
double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage on_panel(const QImage& icon, QColor panel) {
  QImage out(icon.size(), QImage::Format_RGB32);
  out.fill(panel);
  QPainter p(&out);
  p.drawImage(0, 0, icon);
  return out;
}

QString renders_folder() {
  const char* dump = std::getenv("KV_DRAW_DUMP");
  const QString dir = dump && *dump ? QString::fromUtf8(dump) : QStringLiteral(KV_TRAY_RENDERS);
  QDir().mkpath(dir);
  return dir;
}

// The pixels within `r` that contrast 3:1 or more with the panel.
int standing_out(const QImage& shown, QColor panel, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += contrast(shown.pixelColor(x, y), panel) >= 3.0;
  return n;
}

TEST(TrayIcon, SharpCentredAndStandingOutOnLightAndDarkPanelsAtEveryTraySizeAndScale) {
  testing::ensure_gui_application();
  const QIcon icon = viewfinder_icon();
  const QString folder = renders_folder();
  // Every render side by side, eight times enlarged, on each panel.
  std::vector<QImage> sheets;
  for (const PanelColor& panel : kPanels) {
    QImage sheet(8 * (16 + 22 + 24 + 32) * 3 + 8 * 9, 8 * 64 + 16, QImage::Format_RGB32);
    sheet.fill(panel.color);
    sheets.push_back(sheet);
  }
  int sheet_x = 8;
  for (int scale : {1, 2}) {
    for (int size : {16, 22, 24, 32}) {
      const std::string what = std::to_string(size) + "@" + std::to_string(scale) + "x";
      SCOPED_TRACE(what);
      const QPixmap pixmap = icon.pixmap(QSize(size, size), scale);
      const int side = size * scale;
      ASSERT_EQ(pixmap.width(), side);
      ASSERT_EQ(pixmap.height(), side);
      QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
      image.setDevicePixelRatio(1);  // probed and shown pixel for pixel

      // Drawn for this very size: a glyph scaled from another size, or drawn
      // off the pixel grid, has pixels only partly covered.
      int partial = 0;
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          const int a = image.pixelColor(x, y).alpha();
          partial += a != 0 && a != 255;
        }
      EXPECT_EQ(partial, 0) << "pixels neither opaque nor clear";
      // Centred on the pixel grid: the same mirrored both ways.
      EXPECT_EQ(image.mirrored(true, false), image) << "not centred left to right";
      EXPECT_EQ(image.mirrored(false, true), image) << "not centred top to bottom";

      for (size_t k = 0; k < std::size(kPanels); ++k) {
        const PanelColor& panel = kPanels[k];
        SCOPED_TRACE(panel.name);
        const QImage shown = on_panel(image, panel.color);
        shown.save(folder + QStringLiteral("/tray_icon_%1_%2.png").arg(panel.name).arg(QString::fromStdString(what)));
        {
          QPainter p(&sheets[k]);
          p.drawImage(QRect(sheet_x, 8, side * 8, side * 8), shown);  // nearest pixel
        }
        // Each corner's bracket stands out, by at least half the icon's side
        // in pixels (a bracket's stroke is longer than that), and so does
        // the dot in the middle.
        const int half = side / 2;
        for (const QRect& corner : {QRect(0, 0, half, half), QRect(half, 0, half, half), QRect(0, half, half, half),
                                    QRect(half, half, half, half)})
          EXPECT_GE(standing_out(shown, panel.color, corner), half)
              << "a bracket fades into the panel near " << corner.x() << ", " << corner.y();
        const int quarter = side / 4;
        const int eighth = std::max(1, side / 8);
        EXPECT_GE(standing_out(shown, panel.color, QRect(half - quarter / 2, half - quarter / 2, quarter, quarter)),
                  eighth * eighth)
            << "the dot fades into the panel";
      }
      sheet_x += side * 8 + 8;
    }
  }
  for (size_t k = 0; k < std::size(kPanels); ++k)
    sheets[k].save(folder + QStringLiteral("/tray_icon_%1_sheet.png").arg(kPanels[k].name));
}

}  // namespace
}  // namespace kv
