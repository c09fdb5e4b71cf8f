// Lines of everyday words, as wide as a column, for the pages that text
// recognition is tested and measured on. The same seed gives the same
// lines.
#pragma once

#include <QFontMetricsF>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::testing {

// The next line: as many words as fit in `width` pixels of `metrics`'
// font, one space apart; `seed` moves on.
std::string next_word_line(uint32_t& seed, const QFontMetricsF& metrics, double width);

// Dark lines of DejaVu Sans at `pixel_size` on white, two sizes apart, in
// a `width` x `height` picture. Needs a QGuiApplication.
QImage text_lines_picture(int width, int height, const std::vector<std::string>& lines, int pixel_size);

}  // namespace kv::testing
