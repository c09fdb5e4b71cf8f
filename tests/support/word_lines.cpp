/*
 * Produces repeatable text for recognition tests: next_word_line draws words from a fixed list
 * with a seeded step until the next word would overflow a pixel width, and text_lines_picture
 * paints such lines in dark DejaVu Sans on white. The seed, passed by reference, is the only
 * state, so the same starting seed and metrics give the same lines.
 */
#include "support/word_lines.h"

#include <QFont>
#include <QPainter>
#include <QString>

namespace kv::testing {
namespace {

const char* const kWords[] = {
    "the",      "screen",  "capture", "window",  "folder",   "reads",   "every",   "line",    "of",     "text",
    "and",      "copies",  "it",      "to",      "clipboard", "after",  "selection", "shows", "user",   "settings",
    "file",     "format",  "image",   "saved",   "under",    "name",    "with",    "date",    "time",   "pinned",
    "above",    "other",   "windows", "scrolling", "stitches", "frames", "into",   "one",     "tall",   "picture",
    "display",  "scale",   "points",  "pixels",  "menu",     "tray",    "icon",    "shortcut", "keyboard", "pointer",
    "moves",    "across",  "quiet",   "morning", "coffee",   "green",   "parrots", "home",    "report", "revenue",
    "grew",     "by",      "percent", "quarter", "budget",   "meeting", "notes",   "project", "review", "build",
    "tests",    "pass",    "release", "version", "update",   "check",   "network", "server",  "client", "request",
    "answer",   "small",   "large",   "bright",  "dark",     "panel",   "button",  "label",   "value",  "column",
    "row",      "table",   "page",    "document", "chapter", "section", "paragraph", "author", "editor", "draft",
    "final"};
// 101 words; indices come from the seed's bits 16 and up, modulo this count.
constexpr uint32_t kCount = sizeof(kWords) / sizeof(*kWords);

}  // namespace

std::string next_word_line(uint32_t& seed, const QFontMetricsF& metrics, double width) {
  std::string line;
  for (;;) {
    // The seed moves on before use: seed 0 becomes 12345, whose bits above 16 are 0, so the first
    // word is "the".
    seed = seed * 1103515245u + 12345u;
    const std::string next = (line.empty() ? "" : line + " ") + kWords[(seed >> 16) % kCount];
    // The word that would overflow is dropped, though the seed has already moved past it; a single
    // word wider than width gives an empty line.
    if (metrics.horizontalAdvance(QString::fromStdString(next)) > width) return line;
    line = next;
  }
}

QImage text_lines_picture(int width, int height, const std::vector<std::string>& lines, int pixel_size) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixel_size);
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  // Baselines start at twice the pixel size and step by it, with a left margin of one pixel size.
  int y = pixel_size * 2;
  for (const std::string& line : lines) {
    painter.drawText(pixel_size, y, QString::fromStdString(line));
    y += pixel_size * 2;
  }
  painter.end();
  return image;
}

}  // namespace kv::testing
