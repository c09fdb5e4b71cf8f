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

#include "support/word_lines.h"

namespace kv::bench {

struct DenseTextPage {
  QImage image;                    // RGB32
  std::vector<std::string> lines;  // what a perfect reading gives, in order
};

inline DenseTextPage dense_text_page(int width, int height) {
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
    const std::string line = kv::testing::next_word_line(seed, m, width - 2 * margin);
    p.drawText(margin, y, QString::fromStdString(line));
    page.lines.push_back(line);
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
