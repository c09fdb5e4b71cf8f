// A screen full of dense text for the text-recognition benchmarks: lines
// of dark 13 px Inter on a light page, 17 pixels apart, each as many
// words as fit in the width (a document or a log viewer at scale 1).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <string>
#include <vector>

namespace kv::bench {

struct DenseTextPage {
  QImage image;                    // RGB32
  std::vector<std::string> lines;  // what a perfect reading gives, in order
};

inline DenseTextPage dense_text_page(int width, int height) {
  static const char* const kWords[] = {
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
  constexpr int kCount = sizeof(kWords) / sizeof(*kWords);
  DenseTextPage page;
  page.image = QImage(width, height, QImage::Format_RGB32);
  page.image.fill(QColor(250, 250, 250));
  QPainter p(&page.image);
  QFont font("Inter");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(25, 25, 25));
  const QFontMetricsF m(font);
  uint32_t seed = 12345;
  const int margin = 20;
  for (int y = margin + 13; y + 4 < height - margin / 2; y += 17) {
    QString line;
    for (;;) {
      seed = seed * 1103515245u + 12345u;
      const QString next = (line.isEmpty() ? QString() : line + " ") + kWords[(seed >> 16) % kCount];
      if (m.horizontalAdvance(next) > width - 2 * margin) break;
      line = next;
    }
    p.drawText(margin, y, line);
    page.lines.push_back(line.toStdString());
  }
  return page;
}

// How many of the expected lines the text holds exactly, in their order
// (each line of the text matched with the next expected line equal to it).
inline int lines_read(const std::string& text, const std::vector<std::string>& want) {
  int n = 0;
  size_t j = 0, start = 0;
  while (start <= text.size() && j < want.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    const std::string got = text.substr(start, nl - start);
    for (size_t k = j; k < want.size(); ++k)
      if (want[k] == got) {
        ++n;
        j = k + 1;
        break;
      }
    start = nl + 1;
  }
  return n;
}

}  // namespace kv::bench
