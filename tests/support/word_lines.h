// Lines of everyday words, as wide as a column, for the pages that text
// recognition is tested and measured on. The same seed gives the same
// lines.
#pragma once

#include <QFontMetricsF>
#include <cstdint>
#include <string>

namespace kv::testing {

// The next line: as many words as fit in `width` pixels of `metrics`'
// font, one space apart; `seed` moves on.
std::string next_word_line(uint32_t& seed, const QFontMetricsF& metrics, double width);

}  // namespace kv::testing
