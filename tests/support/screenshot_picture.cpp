/*
 * Draws a deterministic desktop-like test picture. QPainter lays out a wallpaper and a window with
 * a sidebar, text, code and buttons; the photograph area is then written pixel by pixel, and a
 * second painter adds the task bar on top. One std::mt19937 with a constant seed feeds every word
 * choice and the photo's noise, so equal sizes give equal pixels. Each draw shifts all later ones,
 * so adding or reordering a draw changes the rest of the picture.
 */
#include "support/screenshot_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <random>

namespace kv::testing {
namespace {

const char* const kWords[] = {"the",     "capture", "window",  "selection", "folder",  "saved",   "copy",
                              "pixels",  "display", "settings", "annotate", "recent",  "project", "report",
                              "meeting", "notes",   "budget",  "review",    "draft",   "image",   "update"};

// Picks each of `words` words by rng() modulo the list size, separated by single spaces; zero
// words gives an empty string.
QString sentence(std::mt19937& rng, int words) {
  QString s;
  for (int i = 0; i < words; ++i) {
    if (i) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

// Smooth colour fields with per-pixel noise, like a photograph.
void draw_photo(QImage& img, QRect area, std::mt19937& rng) {
  std::normal_distribution<double> noise(0, 5);
  // Clipping to the image keeps the scanLine writes below in bounds for any requested area.
  area = area.intersected(img.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      // u and v are the offsets from the area's corner divided down, so the sines change slowly
      // from pixel to pixel and form smooth fields; the noise, drawn per channel per pixel, adds
      // the grain.
      const double u = (x - area.left()) / 173.0, v = (y - area.top()) / 131.0;
      const double r = 120 + 70 * std::sin(u) * std::cos(v * 0.7) + 30 * std::sin(u * 0.31 + v * 0.53);
      const double g = 110 + 60 * std::sin(u * 0.6 + 1.3) + 40 * std::cos(v * 1.1 + u * 0.2);
      const double b = 100 + 80 * std::cos(u * 0.4 - v * 0.9) + 20 * std::sin(v * 2.1);
      auto c = [&](double value) { return static_cast<uint32_t>(std::clamp(value + noise(rng), 0.0, 255.0)); };
      // The format stores each pixel as one 32-bit 0xAARRGGBB word. With alpha at 255,
      // premultiplied and straight values coincide, so the channels go in as computed.
      row[x] = 0xff000000u | c(r) << 16 | c(g) << 8 | c(b);
    }
  }
}

}  // namespace

QImage screenshot_picture(int width, int height) {
  QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 rng(7);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient wallpaper(0, 0, width, height);
  wallpaper.setColorAt(0, QColor(38, 70, 120));
  wallpaper.setColorAt(1, QColor(150, 90, 140));
  p.fillRect(img.rect(), wallpaper);

  // px scales a length from a 1920-wide layout: at width 1280, s is 2/3, so px(60) = 40 and px(40)
  // = round(26.67) = 27.
  const double s = width / 1920.0;  // the layout is made for 1920 wide
  auto px = [&](double v) { return static_cast<int>(std::lround(v * s)); };
  const QRect window(px(60), px(40), width - px(120), height - px(120));
  QPainterPath frame;
  frame.addRoundedRect(window, px(10), px(10));
  p.fillPath(frame, QColor(250, 250, 250));
  p.fillRect(QRect(window.left(), window.top(), window.width(), px(36)), QColor(232, 232, 236));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(i == 0 ? 0xff5f57 : i == 1 ? 0xfebc2e : 0x28c840));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(window.left() + px(20 + 20 * i), window.top() + px(18)), px(6), px(6));
  }

  QFont ui("DejaVu Sans");
  ui.setPixelSize(px(13));
  QFont title = ui;
  title.setBold(true);
  title.setPixelSize(px(20));
  QFont mono("DejaVu Sans Mono");
  mono.setPixelSize(px(12));

  p.setFont(ui);
  p.setPen(QColor(60, 60, 60));
  p.drawText(QRect(window.left(), window.top(), window.width(), px(36)), Qt::AlignCenter, "Kestrovin Notes");

  // Sidebar with a list of names.
  const QRect side(window.left(), window.top() + px(36), px(260), window.height() - px(36));
  p.fillRect(side, QColor(240, 240, 243));
  // Rows 28 scaled pixels apart are added while the next row's offset stays below the sidebar
  // height less 40; row 3 is drawn as the selected one.
  for (int i = 0; i * px(28) < side.height() - px(40); ++i) {
    const QRect item(side.left() + px(12), side.top() + px(12) + i * px(28), side.width() - px(24), px(24));
    if (i == 3) p.fillRect(item, QColor(10, 132, 255));
    p.setPen(i == 3 ? Qt::white : QColor(40, 40, 40));
    p.drawText(item.adjusted(px(8), 0, 0, 0), Qt::AlignVCenter, sentence(rng, 2));
  }

  // Document: a heading, paragraphs, code, buttons.
  int x = side.right() + px(40), y = side.top() + px(40);
  const int right = window.right() - px(40);
  // The text column takes the left 55% of the space between x and right; the photograph later
  // fills the rest, starting 40 scaled pixels past text_right.
  const int text_right = x + (right - x) * 55 / 100;
  p.setFont(title);
  p.setPen(QColor(20, 20, 20));
  p.drawText(x, y, "Weekly report: captures and notes");
  y += px(40);
  p.setFont(ui);
  p.setPen(QColor(50, 50, 50));
  for (int para = 0; para < 4; ++para) {
    for (int line = 0; line < 6; ++line, y += px(20)) p.drawText(x, y, sentence(rng, 14 + rng() % 4));
    y += px(14);
  }
  p.setFont(mono);
  const QRect code(x, y, text_right - x, px(18) * 10 + px(20));
  p.fillRect(code, QColor(40, 44, 52));
  const QColor syntax[] = {QColor(198, 120, 221), QColor(97, 175, 239), QColor(152, 195, 121), QColor(220, 223, 228)};
  for (int line = 0; line < 10; ++line) {
    p.setPen(syntax[rng() % 4]);
    p.drawText(code.left() + px(12), code.top() + px(24) + line * px(18),
               QString(static_cast<int>(rng() % 4) * 2, ' ') + sentence(rng, 3 + rng() % 5) + "();");
  }
  y = code.bottom() + px(30);
  for (int b = 0; b < 4; ++b) {
    QPainterPath button;
    const QRect r(x + b * px(130), y, px(116), px(32));
    button.addRoundedRect(r, px(6), px(6));
    p.fillPath(button, b == 0 ? QColor(10, 132, 255) : QColor(228, 228, 232));
    p.setPen(b == 0 ? Qt::white : QColor(30, 30, 30));
    p.drawText(r, Qt::AlignCenter, kWords[b + 4]);
  }
  // The painter is ended before draw_photo writes scan lines directly, and a new painter is opened
  // afterwards so the task bar is drawn over the photograph.
  p.end();

  // The photograph beside the text.
  draw_photo(img, QRect(text_right + px(40), side.top() + px(60), right - text_right - px(40), px(560)), rng);

  QPainter q(&img);
  q.fillRect(QRect(0, height - px(48), width, px(48)), QColor(30, 30, 34, 235));
  for (int i = 0; i < 9; ++i) {
    QPainterPath icon;
    icon.addRoundedRect(QRect(width / 2 - px(230) + i * px(52), height - px(42), px(36), px(36)), px(8), px(8));
    q.fillPath(icon, QColor::fromHsv(i * 40, 160, 220));
  }
  return img;
}

}  // namespace kv::testing
